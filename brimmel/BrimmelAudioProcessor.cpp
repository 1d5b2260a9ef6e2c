/*
 * Connects the granular delay to the shared frame processor, which owns the parameter store and
 * presets. On each block, MIDI note messages are first turned into parameter writes, and then the
 * grain engine runs over the buffer. The engine reads the store from entry 0 onward, along with
 * the host tempo and the sample rate. The tail length is computed from that same store at the
 * current sample rate.
 */
#include "brimmel/BrimmelAudioProcessor.h"

#include "brimmel/BrimmelAudioProcessorEditor.h"
#include "brimmel/BrimmelPresets.h"
#include "brimmel/GrainTail.h"
#include "brimmel/Identity.h"

namespace brimmel
{
BrimmelAudioProcessor::BrimmelAudioProcessor()
    : zt::FrameProcessor (kIdentity, kParameters, 1, brimmel::factoryPresets())
{
    engine.populateRecordingsOnceWritten();
}

BrimmelAudioProcessor::~BrimmelAudioProcessor() = default;

void BrimmelAudioProcessor::prepareToPlay (double, int)
{
    // The sample rate and block size are ignored here, because the rate reaches the engine with
    // every block, so only the engine's state is reset.
    engine.reset();
}

void BrimmelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;

    // Both channel counts are clamped to what the buffer really holds, so the engine never reads
    // past its pointer array.
    const auto numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto numOutputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    clearOutputsFrom (buffer, numInputs);

    // Notes switch scale steps and set the octave before any audio, wherever they lie in the block.
    for (const auto metadata : midiMessages)
    {
        // Messages with fewer than three bytes are skipped, which keeps the read of data[2] inside
        // the message.
        if (metadata.numBytes < 3)
            continue;
        const MidiEvent event { metadata.data[0], metadata.data[1], metadata.data[2] };
        for (const auto& write : midiWrites (event))
            setParameterNotifyingHostFromAudioThread (write.index, write.value);
    }

    // The store is handed over as one span from entry 0, of kNumParameters entries, so the entries
    // must lie next to each other in index order.
    engine.process ({ buffer.getArrayOfWritePointers(), numInputs, numOutputs, buffer.getNumSamples() },
                    GrainEngine::Store (&storeEntry (0), kNumParameters), { hostTempo(), getSampleRate() });
}

double BrimmelAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds (std::span<const std::atomic<float>, kNumParameters> (&storeEntry (0), kNumParameters),
                        getSampleRate());
}

juce::AudioProcessorEditor* BrimmelAudioProcessor::createEditor()
{
    return new BrimmelAudioProcessorEditor (*this);
}
} // namespace brimmel

/** The factory every format's client calls for a new instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new brimmel::BrimmelAudioProcessor();
}
