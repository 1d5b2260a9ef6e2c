#include "lagwell/DelayAudioProcessor.h"

#include "lagwell/Identity.h"

namespace lagwell
{
DelayAudioProcessor::DelayAudioProcessor()
    : zt::FrameProcessor (kIdentity, kParameters, 1)
{
}

DelayAudioProcessor::~DelayAudioProcessor() = default;

void DelayAudioProcessor::prepareToPlay (double, int) {}

void DelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    clearOutputsFrom (buffer, std::min (getTotalNumInputChannels(), buffer.getNumChannels()));
}

juce::AudioProcessorEditor* DelayAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
} // namespace lagwell

/** The factory every format's client calls for a new instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new lagwell::DelayAudioProcessor();
}
