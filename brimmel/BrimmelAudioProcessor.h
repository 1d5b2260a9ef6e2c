#pragma once

#include "brimmel/BrimmelParameters.h"
#include "brimmel/GrainEngine.h"
#include "frame/FrameProcessor.h"

namespace brimmel
{
/** The granular delay plug-in: the frame's parameter store and state, MIDI scale steps, driving the grain
    engine. */
class BrimmelAudioProcessor final : public zt::FrameProcessor
{
public:
    BrimmelAudioProcessor();
    ~BrimmelAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using zt::FrameProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    /** How long the plug-in can still sound once its input is silent, at the current settings. */
    double getTailLengthSeconds() const override;

    /** A parameter in user units, by the table's mapping. */
    float getParameterScaled (int index) { return getScaledParameter (index); }

    /** Stores a value given in user units and tells the host and every listener. */
    void setParameterScaled (int index, float scaled) { setScaledParameter (index, scaled); }

    /** The engine, for its meters and for seeding its grain generator. */
    GrainEngine& getEngine() noexcept { return engine; }
    const GrainEngine& getEngine() const noexcept { return engine; }

private:
    GrainEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrimmelAudioProcessor)
};
} // namespace brimmel
