/*
 * Links the frame processor's parameter store to the flip engine. The engine is set at
 * construction to page in its recordings in the background, and it is cleared on every
 * prepareToPlay. Each block hands it the store, the host tempo when tempo lock is on, and the
 * sample rate. The tail length is worked out from the same store by tailSeconds.
 */
#include "tamblor/TamblorAudioProcessor.h"

#include "tamblor/FlipTail.h"
#include "tamblor/Identity.h"
#include "tamblor/TamblorAudioEditor.h"
#include "tamblor/TamblorPresets.h"

namespace tamblor
{
TamblorAudioProcessor::TamblorAudioProcessor()
    : zt::FrameProcessor (kIdentity, kParameters, 0, tamblor::factoryPresets())
{
    // Done here, off the audio thread, as the engine's own contract asks.
    engine.populateRecordingsOnceWritten();
}

TamblorAudioProcessor::~TamblorAudioProcessor() = default;

void TamblorAudioProcessor::prepareToPlay (double, int)
{
    // The sample rate and block size are not kept: process() gets the rate with every block.
    engine.reset();
}

void TamblorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // The host is asked for its tempo only while tempo lock is on.
    const auto bpm =
        storeEntry (kTempoLock).load (std::memory_order_relaxed) > 0.5f ? hostTempo() : std::nullopt;

    // Clamped to the buffer's channel count, so the engine is never told of more channels than the
    // buffer holds.
    const auto numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto numOutputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    engine.process ({ buffer.getArrayOfWritePointers(), numInputs, numOutputs, buffer.getNumSamples() },
                    FlipEngine::Store (&storeEntry (0), kNumParameters), { bpm, getSampleRate() });
    clearOutputsFrom (buffer, numInputs);
}

double TamblorAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds (std::span<const std::atomic<float>, kNumParameters> (&storeEntry (0), kNumParameters),
                        getSampleRate());
}

juce::AudioProcessorEditor* TamblorAudioProcessor::createEditor()
{
    return new TamblorAudioEditor (*this);
}
} // namespace tamblor

/** The factory every format's client calls for a new instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller owns the new processor.
    return new tamblor::TamblorAudioProcessor();
}
