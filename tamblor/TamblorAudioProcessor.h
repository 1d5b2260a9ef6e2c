#pragma once

#include "frame/FrameProcessor.h"
#include "tamblor/FlipEngine.h"
#include "tamblor/TamblorParameters.h"

namespace tamblor
{
/** The reversing plug-in: the frame's parameter store and state, driving the flip engine. */
class TamblorAudioProcessor final : public zt::FrameProcessor
{
public:
    TamblorAudioProcessor();
    ~TamblorAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using zt::FrameProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    /** How long the plug-in can still sound once its input is silent, at the current settings. */
    double getTailLengthSeconds() const override;

    /** The engine, for its meters. */
    const FlipEngine& getEngine() const noexcept { return engine; }

private:
    FlipEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamblorAudioProcessor)
};
} // namespace tamblor
