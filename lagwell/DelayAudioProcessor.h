#pragma once

#include "frame/FrameProcessor.h"
#include "lagwell/DelayEngine.h"
#include "lagwell/DelayParameters.h"

#include <atomic>
#include <thread>

namespace lagwell
{
/** The modulated delay plug-in: the frame's parameter store and state, driving the delay engine. */
class DelayAudioProcessor final : public zt::FrameProcessor
{
public:
    DelayAudioProcessor();
    ~DelayAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using zt::FrameProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    /** Stores a normalised value. A "modshape" restored has its table read into memory first, on the
        restoring thread, so the audio thread never waits for its pages. */
    void setParameter (int index, float value) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Stores a value the panel sets, on the message thread, and tells the host; a "modshape" has its table
        read in first, there. */
    void setParameterFromPanel (int index, float value);

    /** How long the plug-in can still sound once its input is silent, at the current settings. */
    double getTailLengthSeconds() const override;

    /** The parameter's value in user units (ms, %, Hz, degrees, dB). */
    float getParameterScaled (int index) { return getScaledParameter (index); }

    /** Stores a value given in user units and tells the host and every listener. */
    void setParameterScaled (int index, float scaled) { setScaledParameter (index, scaled); }

    /** The engine, for its meters. */
    const DelayEngine& getEngine() const noexcept { return engine; }

private:
    DelayEngine engine;
    // The thread within setStateInformation, which hosts never call on the audio thread.
    std::atomic<std::thread::id> restoringThread {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayAudioProcessor)
};
} // namespace lagwell
