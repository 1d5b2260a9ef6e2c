#pragma once

#include "formats/au/ClassInfo.h"
#include "frame/FrameProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zt::au
{
/** Answers of the unit's calls, in the manner of the format's status codes. */
enum class Status
{
    ok,
    invalidParameter,
    invalidPropertyValue,
    formatNotSupported,
    uninitialized,
    tooManyFramesToProcess,
    midiQueueFull,
};

/** The render flag that says a buffer holds only silence. */
inline constexpr std::uint32_t kOutputIsSilence = 1u << 4;

/** The unit code of a plain number without units. */
inline constexpr std::uint32_t kGenericUnit = 0;

/** Component types: an effect, and an effect that also takes MIDI. */
inline constexpr std::uint32_t kEffectType = fourCharCode ("aufx");
inline constexpr std::uint32_t kMidiEffectType = fourCharCode ("aumf");

/** Room for the MIDI of one render: over 400 three-byte messages. */
inline constexpr int kMidiCapacityBytes = 4096;

/** Largest render a host may announce; far above any host's slice, small enough to allocate. */
inline constexpr int kMaxFramesPerSlice = 1 << 16;

/** One parameter as the host lists it, in user units. */
struct ParameterInfo
{
    juce::String name;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    std::uint32_t unit = kGenericUnit;
};

class EffectUnit;

/** A host's listener for parameter changes; it reads the new value back from the unit. */
class ParameterListener
{
public:
    virtual ~ParameterListener() = default;
    virtual void parameterChanged (EffectUnit& unit, int parameterId) = 0;
};

/** A processor of the line as an AudioUnit effect: parameters in user units, the class-info state, the
    channel configurations and the render call. */
class EffectUnit final : private juce::AudioProcessorListener
{
public:
    explicit EffectUnit (std::unique_ptr<FrameProcessor> processorToOwn);
    ~EffectUnit() override;

    FrameProcessor& getProcessor() noexcept { return *processor; }

    //==============================================================================
    std::uint32_t getVersion() const noexcept { return processor->getIdentity().versionCode; }
    std::uint32_t getComponentType() const noexcept;
    bool supportsTail() const noexcept { return true; }
    double getTailTime() const { return processor->getTailLengthSeconds(); }
    /** The processor's latency in seconds, as the format reports it. */
    double getLatency() const;
    std::span<const ChannelConfiguration> getSupportedNumChannels() const noexcept
    {
        return processor->getIdentity().channelConfigurations;
    }

    //==============================================================================
    int getNumParameters() const { return processor->getNumParameters(); }
    std::optional<ParameterInfo> getParameterInfo (int parameterId) const;
    std::optional<float> getParameter (int parameterId) const;
    Status setParameter (int parameterId, float scaledValue);

    /** Registers a listener; false when every slot is taken. */
    bool addListener (ParameterListener& listener);
    void removeListener (ParameterListener& listener);

    //==============================================================================
    ClassInfo saveState() const;
    /** Restores from a dictionary saved by this plug-in; another plug-in's dictionary changes nothing. */
    Status restoreState (const ClassInfo& info);

    //==============================================================================
    /** Takes the host's stream format; the channel counts must be one of the unit's configurations. */
    Status initialize (double sampleRate, int maxFramesPerSlice, int numInputs, int numOutputs);
    void uninitialize();
    bool isInitialized() const noexcept { return initialized; }

    /** Queues a channel message for the next render, at a frame offset within it; the processor reads
        the messages it takes (notes and controllers, for a plug-in that receives MIDI). */
    Status midiEvent (int status, int data1, int data2, int offsetFrames) noexcept;

    /** Processes numFrames from the inputs into the outputs (either may be the other) and clears the
        output-is-silence flag, so a host never skips the unit on silent input. */
    Status render (std::uint32_t& actionFlags, const float* const* inputs, float* const* outputs,
                   int numFrames) noexcept;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool restoreBase (const ClassInfo& info) const;

    static constexpr int kMaxListeners = 8;

    std::unique_ptr<FrameProcessor> processor;
    std::array<std::atomic<ParameterListener*>, kMaxListeners> listeners {};
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    int midiBytes = 0;
    int inputChannels = 0;
    int outputChannels = 0;
    int maxFrames = 0;
    bool initialized = false;

    JUCE_DECLARE_NON_COPYABLE (EffectUnit)
};

/** The names under which a plug-in's component entry point and factory are exported. */
juce::String entryPointName (const PluginIdentity& identity);
juce::String factoryName (const PluginIdentity& identity);
} // namespace zt::au
