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
}

TamblorAudioProcessor::~TamblorAudioProcessor() = default;

void TamblorAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void TamblorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto target = [this] (ParameterIndex index)
    { return storeEntry (index).load (std::memory_order_relaxed); };
    const FlipTargets targets { target (kFlipTime), target (kOverlap), target (kInGain), target (kOutGain) };

    // The host is asked for its tempo only while tempo lock is on.
    const auto bpm = target (kTempoLock) > 0.5f ? hostTempo() : std::nullopt;

    const auto numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    engine.process (buffer.getArrayOfWritePointers(), numInputs, buffer.getNumSamples(), targets,
                    storeEntry (kTempoLock), bpm, getSampleRate());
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
    return new tamblor::TamblorAudioProcessor();
}
