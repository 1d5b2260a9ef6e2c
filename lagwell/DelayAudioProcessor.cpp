#include "lagwell/DelayAudioProcessor.h"

#include "lagwell/DelayAudioProcessorEditor.h"
#include "lagwell/DelayTail.h"
#include "lagwell/Identity.h"

namespace lagwell
{
DelayAudioProcessor::DelayAudioProcessor()
    : zt::FrameProcessor (kIdentity, kParameters, 1)
{
}

DelayAudioProcessor::~DelayAudioProcessor() = default;

void DelayAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void DelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    clearOutputsFrom (buffer, numInputs);

    const DelayEngine::Store parameters (&storeEntry (0), kNumParameters);
    engine.process (buffer.getArrayOfWritePointers(), numInputs, buffer.getNumSamples(), parameters,
                    hostTempo(), getSampleRate());
}

void DelayAudioProcessor::setParameter (int index, float value)
{
    const auto offTheAudioThread = [this]
    {
        return juce::MessageManager::existsAndIsCurrentThread() ||
               restoringThread.load (std::memory_order_relaxed) == std::this_thread::get_id();
    };
    if (index == kModShape && offTheAudioThread())
        if (const auto shape = ModulationSection::shapeFor (value))
            Waveforms::shared().pageIn (*shape);
    zt::FrameProcessor::setParameter (index, value);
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
