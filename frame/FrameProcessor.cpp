#include "frame/FrameProcessor.h"

#include "frame/StateChunk.h"

#include <mutex>
#include <vector>

namespace zt
{
namespace
{
/** The host's view of one store entry: its normalised value IS the entry, its range maps with the
    parameter's own curve so hosts that show user units show the right ones. */
class StoreParameter final : public juce::RangedAudioParameter
{
public:
    StoreParameter (FrameProcessor& ownerToUse, int indexToUse, const ParameterSpec& specToUse)
        : juce::RangedAudioParameter (juce::ParameterID { specToUse.name, 1 }, specToUse.name)
        , owner (ownerToUse)
        , index (indexToUse)
        , spec (specToUse)
        , range (
              spec.scaledMin, spec.scaledMax,
              [map = spec.toScaled] (float, float, float v) { return map (v); },
              [map = spec.toNormalised] (float, float, float x) { return map (x); })
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override { return owner.getParameter (index); }
    void setValue (float newValue) override { owner.setParameter (index, newValue); }
    float getDefaultValue() const override { return spec.normalisedDefault; }

    juce::String getText (float normalised, int maximumLength) const override
    {
        const auto text = owner.parameterText (index, normalised);
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    float getValueForText (const juce::String& text) const override
    {
        // A host's text is read as the state chunk reads numbers, never by the framework's parser.
        return spec.toNormalised (static_cast<float> (state::readNumber (text.toStdString())));
    }

private:
    FrameProcessor& owner;
    const int index;
    const ParameterSpec& spec;
    const juce::NormalisableRange<float> range;
};
/** Passes the audio thread's parameter writes on to the host for every processor alive in the process: one
    timer on the message thread visits each in turn. Processors join and leave on whatever thread the host
    creates and destroys them; leaving waits for a visit in progress, so no processor is visited after it
    has left. The hub itself goes when the framework shuts down, after its message loop has stopped, so no
    tick ever meets it half destroyed (a timer of each processor's own, destroyed on the host's thread while
    the message thread was about to call it, is what took hosts down). */
class NotificationHub final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    ~NotificationHub() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    static void join (FrameProcessor& processor)
    {
        // Without a message loop (a command-line tool, say) nobody flushes; the values are stored all the
        // same.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;
        if (auto* hub = getInstance())
        {
            const std::scoped_lock lock (hub->visiting);
            hub->members.push_back (&processor);
        }
    }

    static void leave (FrameProcessor& processor)
    {
        if (auto* hub = getInstanceWithoutCreating())
        {
            const std::scoped_lock lock (hub->visiting);
            std::erase (hub->members, &processor);
        }
    }

    JUCE_DECLARE_SINGLETON (NotificationHub, false)

private:
    NotificationHub() { startTimer (FrameProcessor::kNotificationPeriodMs); }

    void timerCallback() override
    {
        // A host may create or destroy another instance from inside a notification, on this very thread:
        // the lock lets it in, and counting (not iterating) survives the list changing.
        const std::scoped_lock lock (visiting);
        for (size_t i = 0; i < members.size(); ++i)
            members[i]->flushHostNotifications();
    }

    std::recursive_mutex visiting;
    std::vector<FrameProcessor*> members;
};

JUCE_IMPLEMENT_SINGLETON (NotificationHub)
} // namespace

juce::AudioProcessor::BusesProperties FrameProcessor::busesFor (const PluginIdentity& identity)
{
    // The last configuration (stereo in, stereo out for every plug-in of the line) is the default.
    const auto& widest = identity.channelConfigurations.back();
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (widest.inputs), true)
        .withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (widest.outputs), true);
}

FrameProcessor::FrameProcessor (const PluginIdentity& identityToUse,
                                std::span<const ParameterSpec> parameters, int programs,
                                std::span<const FactoryPreset> presets)
    : juce::AudioProcessor (busesFor (identityToUse))
    , identity (identityToUse)
    , specs (parameters)
    , presetBank (presets)
    , numParameters (static_cast<int> (parameters.size()))
    , numPrograms (programs)
    , store (std::make_unique<std::atomic<float>[]> (parameters.size()))
    , notificationDue (std::make_unique<std::atomic<bool>[]> (parameters.size()))
{
    for (int i = 0; i < numParameters; ++i)
    {
        store[static_cast<size_t> (i)].store (specs[static_cast<size_t> (i)].normalisedDefault,
                                              std::memory_order_relaxed);
        addParameter (new StoreParameter (*this, i, specs[static_cast<size_t> (i)]));
    }

    NotificationHub::join (*this);
}

FrameProcessor::~FrameProcessor()
{
    // Writes still waiting for the host are dropped: nobody is left to ask for them.
    NotificationHub::leave (*this);
}

//==============================================================================
const juce::String FrameProcessor::getName() const
{
    return identity.displayName;
}

bool FrameProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto ins = layouts.getMainInputChannels();
    const auto outs = layouts.getMainOutputChannels();
    for (const auto& config : identity.channelConfigurations)
        if (config.inputs == ins && config.outputs == outs)
            return true;
    return false;
}

const juce::String FrameProcessor::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String FrameProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

bool FrameProcessor::isInputChannelStereoPair (int) const
{
    return true;
}

bool FrameProcessor::isOutputChannelStereoPair (int) const
{
    return true;
}

bool FrameProcessor::acceptsMidi() const
{
    return identity.receivesMidi;
}

bool FrameProcessor::producesMidi() const
{
    return identity.producesMidi;
}

//==============================================================================
int FrameProcessor::getNumParameters()
{
    return numParameters;
}

float FrameProcessor::getParameter (int index)
{
    return inRange (index) ? store[static_cast<size_t> (index)].load (std::memory_order_relaxed) : 0.0f;
}

void FrameProcessor::setParameter (int index, float value)
{
    if (inRange (index))
        store[static_cast<size_t> (index)].store (value, std::memory_order_relaxed);
}

const juce::String FrameProcessor::getParameterName (int index)
{
    return inRange (index) ? juce::String (specs[static_cast<size_t> (index)].name)
                           : juce::String ("unknown");
}

const juce::String FrameProcessor::getParameterText (int index)
{
    return parameterText (index, getParameter (index));
}

juce::String FrameProcessor::parameterText (int index, float normalised) const
{
    // Out of range reads as the value 0 in the line's usual two decimals.
    if (!inRange (index))
        return juce::String (0.0, 2);

    const auto& spec = specs[static_cast<size_t> (index)];
    if (spec.textDecimals == ParameterSpec::kNoText)
        return {};
    return juce::String (static_cast<double> (spec.toScaled (normalised)), spec.textDecimals);
}

float FrameProcessor::getParameterDefaultValue (int index)
{
    return inRange (index) ? specs[static_cast<size_t> (index)].normalisedDefault : 0.0f;
}

float FrameProcessor::getScaledParameter (int index)
{
    return inRange (index) ? specs[static_cast<size_t> (index)].toScaled (getParameter (index))
                           : getParameter (index);
}

void FrameProcessor::setScaledParameter (int index, float scaled)
{
    if (!inRange (index))
        return;

    const auto& spec = specs[static_cast<size_t> (index)];
    const auto normalised = spec.toNormalised (scaled);
    if (spec.scaledSetNotifies)
        setParameterNotifyingHost (index, normalised);
    else
        setParameter (index, normalised);
}

float FrameProcessor::getParameterMin (int index)
{
    return inRange (index) ? specs[static_cast<size_t> (index)].scaledMin : 0.0f;
}

float FrameProcessor::getParameterMax (int index)
{
    return inRange (index) ? specs[static_cast<size_t> (index)].scaledMax : 1.0f;
}

float FrameProcessor::getParameterDefault (int index)
{
    return inRange (index) ? specs[static_cast<size_t> (index)].scaledDefault : 0.0f;
}

void FrameProcessor::setParameterNotifyingHost (int index, float value)
{
    if (auto* parameter = getParameters()[index])
        parameter->setValueNotifyingHost (value);
}

void FrameProcessor::setParameterNotifyingHostFromAudioThread (int index, float value) noexcept
{
    if (!inRange (index))
        return;
    setParameter (index, value);
    notificationDue[static_cast<size_t> (index)].store (true, std::memory_order_release);
    anyNotificationDue.store (true, std::memory_order_release);
}

void FrameProcessor::flushHostNotifications()
{
    if (!anyNotificationDue.exchange (false, std::memory_order_acquire))
        return;
    for (int i = 0; i < numParameters; ++i)
        if (notificationDue[static_cast<size_t> (i)].exchange (false, std::memory_order_acquire))
            getParameters()[i]->sendValueChangedMessageToListeners (
                store[static_cast<size_t> (i)].load (std::memory_order_relaxed));
}

//==============================================================================
const juce::String FrameProcessor::getProgramName (int index)
{
    return index >= 0 && index < numPrograms ? juce::String (kProgramName) : juce::String();
}

void FrameProcessor::loadFactoryPreset (const FactoryPreset& preset)
{
    const auto chunk = presetChunk (identity, specs, preset);
    setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

//==============================================================================
void FrameProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::vector<float> values (static_cast<size_t> (numParameters));
    for (int i = 0; i < numParameters; ++i)
        values[static_cast<size_t> (i)] = getParameter (i);
    state::write (destData, identity.stateRootTag, identity.stateVersion, presetName, specs, values);
}

void FrameProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto snapshot = state::read (data, sizeInBytes, identity.stateRootTag, specs);
    if (!snapshot)
        return;

    presetName = snapshot->presetName;
    for (int i = 0; i < numParameters; ++i)
        setParameter (i, snapshot->values[static_cast<size_t> (i)]);

    // Restoring is silent (no gesture, nothing recorded), but a wrapper that mirrors parameter values
    // for its host must learn the new ones; the VST3 client ignores these calls while it restores.
    for (int i = 0; i < numParameters; ++i)
        getParameters()[i]->sendValueChangedMessageToListeners (getParameter (i));
}

//==============================================================================
void FrameProcessor::clearOutputsFrom (juce::AudioBuffer<float>& buffer, int numInputs) noexcept
{
    for (int channel = std::max (numInputs, 0); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

std::optional<double> FrameProcessor::hostTempo() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;
    return std::nullopt;
}
} // namespace zt
