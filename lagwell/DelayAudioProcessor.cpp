#include "lagwell/DelayAudioProcessor.h"

#include "lagwell/DelayAudioProcessorEditor.h"
#include "lagwell/DelayPresets.h"
#include "lagwell/DelayTail.h"
#include "lagwell/Identity.h"

namespace lagwell
{
DelayAudioProcessor::DelayAudioProcessor()
    : zt::FrameProcessor (kIdentity, kParameters, 1, lagwell::factoryPresets())
{
    engine.populateRecordingsOnceWritten();
}

DelayAudioProcessor::~DelayAudioProcessor() = default;

void DelayAudioProcessor::prepareToPlay (double, int)
{
    engine.reset();
}

void DelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto numOutputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    clearOutputsFrom (buffer, numInputs);

    engine.process ({ buffer.getArrayOfWritePointers(), numInputs, numOutputs, buffer.getNumSamples() },
                    DelayEngine::Store (&storeEntry (0), kNumParameters), { hostTempo(), getSampleRate() });
}

namespace
{
/** Reads in the table of the shape a normalised "modshape" picks: for threads other than the audio thread. */
void readInShape (float value)
{
    if (const auto shape = ModulationSection::shapeFor (value))
        Waveforms::shared().pageIn (*shape);
}
} // namespace

void DelayAudioProcessor::setParameter (int index, float value)
{
    // Any thread may set a parameter; only the one restoring a state is known not to be the audio thread.
    if (index == kModShape && restoringThread.load (std::memory_order_relaxed) == std::this_thread::get_id())
        readInShape (value);
    zt::FrameProcessor::setParameter (index, value);
}

void DelayAudioProcessor::setParameterFromPanel (int index, float value)
{
    if (index == kModShape)
        readInShape (value);
    setParameterNotifyingHost (index, value);
}

void DelayAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoringThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    zt::FrameProcessor::setStateInformation (data, sizeInBytes);
    restoringThread.store ({}, std::memory_order_relaxed);
}

double DelayAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds (std::span<const std::atomic<float>, kNumParameters> (&storeEntry (0), kNumParameters),
                        getSampleRate());
}

juce::AudioProcessorEditor* DelayAudioProcessor::createEditor()
{
    return new DelayAudioProcessorEditor (*this);
}
} // namespace lagwell

/** The factory every format's client calls for a new instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new lagwell::DelayAudioProcessor();
}
