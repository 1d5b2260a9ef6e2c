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
