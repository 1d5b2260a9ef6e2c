#pragma once

#include "frame/FactoryPresets.h"
#include "frame/ParameterSpec.h"
#include "frame/PluginIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <span>

namespace zt
{
/** The processor pattern every plug-in of the line follows: the parameter store and its index-based
    answers, channel names, programs, capabilities and the state chunk. A plug-in adds its parameter
    table, its engine and its editor. */
class FrameProcessor : public juce::AudioProcessor
{
public:
    FrameProcessor (const PluginIdentity& identity, std::span<const ParameterSpec> parameters,
                    int numPrograms, std::span<const FactoryPreset> factoryPresets = {});
    ~FrameProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;

    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override { return true; }

    //==============================================================================
    int getNumParameters() override;
    float getParameter (int index) override;
    /** Stores a normalised value as it comes, telling nobody; an index out of range is ignored. */
    void setParameter (int index, float value) override;
    const juce::String getParameterName (int index) override;
    const juce::String getParameterText (int index) override;
    float getParameterDefaultValue (int index) override;

    virtual float getScaledParameter (int index);
    virtual void setScaledParameter (int index, float scaled);
    virtual float getParameterMin (int index);
    virtual float getParameterMax (int index);
    virtual float getParameterDefault (int index);

    /** Stores a normalised value and tells the host and every listener. */
    void setParameterNotifyingHost (int index, float value);

    /** The same for the audio thread: stores at once, and the host and listeners are told from the message
        thread within kNotificationPeriodMs, since the framework's notification takes locks. */
    void setParameterNotifyingHostFromAudioThread (int index, float value) noexcept;

    /** Tells the host and listeners about values the audio thread stored since the last call (message
        thread; a timer calls it every kNotificationPeriodMs while the processor lives). It calls nothing
        virtual on the processor, so it stays sound while a derived processor is being destroyed. */
    void flushHostNotifications();

    static constexpr int kNotificationPeriodMs = 20;

    /** The host text of a parameter at any normalised value. */
    juce::String parameterText (int index, float normalised) const;

    /** The live store entry the engine reads on the audio thread. */
    const std::atomic<float>& storeEntry (int index) const noexcept
    {
        return store[static_cast<size_t> (index)];
    }

    //==============================================================================
    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** The one program of a plug-in that has one is named, so hosts that list programs show a name. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    const juce::String& getPresetName() const noexcept { return presetName; }

    const PluginIdentity& getIdentity() const noexcept { return identity; }

    /** The plug-in's factory presets, the defaults first. */
    std::span<const FactoryPreset> getFactoryPresets() const noexcept { return presetBank; }

    /** Restores the state chunk of one of them (as a host's preset browser would). */
    void loadFactoryPreset (const FactoryPreset& preset);

    /** The program's name: what hosts that list programs show for the one program. */
    static constexpr const char* kProgramName = "Default";

protected:
    /** Zeroes every output channel from numInputs on, so no host hears stale data there. */
    static void clearOutputsFrom (juce::AudioBuffer<float>& buffer, int numInputs) noexcept;

    /** The play head's tempo in beats per minute, when there is a play head that reports one. */
    std::optional<double> hostTempo() const;

private:
    static BusesProperties busesFor (const PluginIdentity& identity);
    bool inRange (int index) const noexcept { return index >= 0 && index < numParameters; }

    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;

    const PluginIdentity& identity;
    const std::span<const ParameterSpec> specs;
    const std::span<const FactoryPreset> presetBank;
    const int numParameters;
    const int numPrograms;
    std::unique_ptr<std::atomic<float>[]> store;
    std::unique_ptr<std::atomic<bool>[]> notificationDue;
    std::atomic<bool> anyNotificationDue { false };
    juce::String presetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameProcessor)
};
} // namespace zt
