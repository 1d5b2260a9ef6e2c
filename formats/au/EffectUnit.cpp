/*
 * Adapts a FrameProcessor to the AudioUnit model. Parameters are reached by index in the
 * processor's scaled units, and the processor's change callbacks are forwarded to a fixed set of
 * listener slots. State is saved into a ClassInfo dictionary and restored from one. initialize
 * must succeed before midiEvent or render do any work; it sizes the scratch buffer and the MIDI
 * queue, which render then fills, processes and empties on each slice.
 */
#include "formats/au/EffectUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zt::au
{
namespace
{
/** The base classes' own record of the parameter values: id and value, big-endian, per parameter. */
juce::MemoryBlock parameterData (const EffectUnit& unit, FrameProcessor& processor)
{
    // Eight bytes per parameter, an int32 index then a float, so three parameters give 24 bytes.
    juce::MemoryOutputStream out;
    for (int i = 0; i < unit.getNumParameters(); ++i)
    {
        out.writeIntBigEndian (i);
        out.writeFloatBigEndian (processor.getScaledParameter (i));
    }
    return out.getMemoryBlock();
}

// False when the key is missing, holds text or bytes instead of a number, or holds a different
// number.
bool holdsNumber (const ClassInfo& info, const char* key, std::int64_t expected)
{
    const auto entry = info.find (key);
    if (entry == info.end())
        return false;
    const auto* number = std::get_if<std::int64_t> (&entry->second);
    return number != nullptr && *number == expected;
}
} // namespace

EffectUnit::EffectUnit (std::unique_ptr<FrameProcessor> processorToOwn)
    : processor (std::move (processorToOwn))
{
    // Paired with the removal in the destructor, so the processor holds this unit only while it
    // exists.
    processor->addListener (this);
}

EffectUnit::~EffectUnit()
{
    processor->removeListener (this);
}

std::uint32_t EffectUnit::getComponentType() const noexcept
{
    // saveState and restoreBase use this same type, so a state saved by the MIDI kind is refused
    // by the plain effect kind, and the other way round.
    return processor->getIdentity().receivesMidi ? kMidiEffectType : kEffectType;
}

double EffectUnit::getLatency() const
{
    const auto rate = processor->getSampleRate();
    // Latency in seconds; before a positive sample rate is known it reports 0 rather than dividing
    // by it.
    return rate > 0.0 ? processor->getLatencySamples() / rate : 0.0;
}

//==============================================================================
std::optional<ParameterInfo> EffectUnit::getParameterInfo (int parameterId) const
{
    if (parameterId < 0 || parameterId >= getNumParameters())
        return std::nullopt;

    return ParameterInfo { processor->getParameterName (parameterId),
                           processor->getParameterMin (parameterId), processor->getParameterMax (parameterId),
                           processor->getParameterDefault (parameterId), kGenericUnit };
}

std::optional<float> EffectUnit::getParameter (int parameterId) const
{
    if (parameterId < 0 || parameterId >= getNumParameters())
        return std::nullopt;
    return processor->getScaledParameter (parameterId);
}

Status EffectUnit::setParameter (int parameterId, float scaledValue)
{
    if (parameterId < 0 || parameterId >= getNumParameters())
        return Status::invalidParameter;
    processor->setScaledParameter (parameterId, scaledValue);
    return Status::ok;
}

bool EffectUnit::addListener (ParameterListener& listener)
{
    for (auto& slot : listeners)
    {
        ParameterListener* empty = nullptr;
        // The first empty slot is claimed atomically, so two listeners added at once never share a
        // slot; false once every slot is taken, and a listener added twice fills two slots.
        if (slot.compare_exchange_strong (empty, &listener, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void EffectUnit::removeListener (ParameterListener& listener)
{
    for (auto& slot : listeners)
    {
        auto* expected = &listener;
        // Clears every slot that holds this listener; slots holding other listeners fail the
        // exchange and stay as they are.
        slot.compare_exchange_strong (expected, nullptr, std::memory_order_acq_rel);
    }
}

// The new value is dropped; each listener receives only the unit and the index.
void EffectUnit::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    for (auto& slot : listeners)
        if (auto* listener = slot.load (std::memory_order_acquire))
            listener->parameterChanged (*this, parameterIndex);
}

//==============================================================================
ClassInfo EffectUnit::saveState() const
{
    const auto& identity = processor->getIdentity();
    ClassInfo info;
    // These four numbers are exactly the ones restoreBase checks.
    info[kVersionKey] = kDictionaryVersion;
    info[kTypeKey] = std::int64_t { getComponentType() };
    info[kSubtypeKey] = std::int64_t { fourCharCode (identity.pluginCode) };
    info[kManufacturerKey] = std::int64_t { fourCharCode (identity.manufacturerCode) };
    // The base classes' record is written for them, but restoreState discards it.
    info[kDataKey] = parameterData (*this, *processor);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    info[kPluginStateKey] = std::move (state);
    return info;
}

bool EffectUnit::restoreBase (const ClassInfo& info) const
{
    const auto& identity = processor->getIdentity();
    // All four must be present as numbers equal to this unit's own, so a dictionary from another
    // plug-in or component type is refused.
    return holdsNumber (info, kVersionKey, kDictionaryVersion) &&
           holdsNumber (info, kTypeKey, getComponentType()) &&
           holdsNumber (info, kSubtypeKey, fourCharCode (identity.pluginCode)) &&
           holdsNumber (info, kManufacturerKey, fourCharCode (identity.manufacturerCode));
}

Status EffectUnit::restoreState (const ClassInfo& info)
{
    // The base classes would apply their own, older parameter record over the state block.
    auto copy = info;
    // Only the copy loses the record; the caller's dictionary stays as it was.
    copy.erase (kDataKey);
    if (!restoreBase (copy))
        return Status::invalidPropertyValue;

    const auto entry = copy.find (kPluginStateKey);
    if (entry == copy.end())
        return Status::ok;

    const auto* block = std::get_if<juce::MemoryBlock> (&entry->second);
    // The block must be bytes and fit the int size that setStateInformation takes.
    if (block == nullptr || block->getSize() > static_cast<size_t> (std::numeric_limits<int>::max()))
        return Status::invalidPropertyValue;

    processor->setStateInformation (block->getData(), static_cast<int> (block->getSize()));
    return Status::ok;
}

//==============================================================================
Status EffectUnit::initialize (double sampleRate, int maxFramesPerSlice, int numInputs, int numOutputs)
{
    // NaN and the infinities fail isfinite, and a rate of zero or below is refused as well.
    if (!std::isfinite (sampleRate) || sampleRate <= 0.0)
        return Status::formatNotSupported;
    if (maxFramesPerSlice <= 0 || maxFramesPerSlice > kMaxFramesPerSlice)
        return Status::invalidPropertyValue;

    const auto configurations = getSupportedNumChannels();
    // The channel pair must match one supported configuration exactly, inputs and outputs both.
    const auto offered =
        std::any_of (configurations.begin(), configurations.end(),
                     [&] (const auto& c) { return c.inputs == numInputs && c.outputs == numOutputs; });
    if (!offered)
        return Status::formatNotSupported;

    // A refusal above leaves the previous configuration and flag untouched; from here the unit is
    // marked ready only once prepareToPlay has returned.
    initialized = false;
    inputChannels = numInputs;
    outputChannels = numOutputs;
    maxFrames = maxFramesPerSlice;
    // Room for the larger side, so a bus with 1 input and 2 outputs gets 2 channels and processes
    // in place.
    scratch.setSize (std::max (numInputs, numOutputs), maxFramesPerSlice);
    midi.ensureSize (kMidiCapacityBytes);
    midi.clear();
    midiBytes = 0;
    processor->setPlayConfigDetails (numInputs, numOutputs, sampleRate, maxFramesPerSlice);
    processor->prepareToPlay (sampleRate, maxFramesPerSlice);
    initialized = true;
    return Status::ok;
}

void EffectUnit::uninitialize()
{
    if (initialized)
        processor->releaseResources();
    initialized = false;
}

Status EffectUnit::midiEvent (int status, int data1, int data2, int offsetFrames) noexcept
{
    if (!initialized)
        return Status::uninitialized;
    // Channel messages only: note off to pitch bend.
    if (status < 0x80 || status > 0xef)
        return Status::invalidPropertyValue;

    const juce::uint8 bytes[] { static_cast<juce::uint8> (status), static_cast<juce::uint8> (data1 & 0x7f),
                                static_cast<juce::uint8> (data2 & 0x7f) };
    // The length comes from the status byte: a program change at 0xC0 gives 2, so only two bytes
    // are queued, at a cost of 8.
    const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]);
    // What the buffer stores per message: a 32-bit position, a 16-bit length and the bytes.
    const auto cost = 6 + length;
    // A note-on of 3 bytes costs 9, so the queue refuses a message once it would exceed
    // kMidiCapacityBytes within one slice.
    if (midiBytes + cost > kMidiCapacityBytes)
        return Status::midiQueueFull;

    // The offset is clamped into the slice, so a negative offset lands on frame 0.
    midi.addEvent (bytes, length, std::clamp (offsetFrames, 0, maxFrames - 1));
    midiBytes += cost;
    return Status::ok;
}

Status EffectUnit::render (std::uint32_t& actionFlags, const float* const* inputs, float* const* outputs,
                           int numFrames) noexcept
{
    // The checks sit in a lambda so every return, including a refusal, still reaches the flag
    // update below.
    const auto status = [&]
    {
        if (!initialized)
            return Status::uninitialized;
        if (numFrames < 0 || numFrames > maxFrames)
            return Status::tooManyFramesToProcess;

        for (int channel = 0; channel < scratch.getNumChannels(); ++channel)
        {
            // Channels with no input, whether the array is null or the channel lies beyond
            // inputChannels, are cleared, so the extra channels for outputs start silent.
            const auto* in = (inputs != nullptr && channel < inputChannels) ? inputs[channel] : nullptr;
            if (in != nullptr)
                scratch.copyFrom (channel, 0, in, numFrames);
            else
                scratch.clear (channel, 0, numFrames);
        }

        // Refers to the scratch channels; up to 32 channels this takes no memory.
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(),
                                        numFrames);
        processor->processBlock (block, midi);
        // Queued MIDI belongs to this slice alone, and the byte count starts over with it.
        midi.clear();
        midiBytes = 0;

        for (int channel = 0; channel < outputChannels; ++channel)
            if (auto* out = outputs != nullptr ? outputs[channel] : nullptr)
                std::copy_n (scratch.getReadPointer (channel), numFrames, out);
        return Status::ok;
    }();

    // The silence flag is cleared on every return, refusals included.
    actionFlags &= ~kOutputIsSilence;
    return status;
}

//==============================================================================
juce::String entryPointName (const PluginIdentity& identity)
{
    // The identity's export prefix with a fixed suffix; factoryName below builds its name the same
    // way.
    return juce::String (identity.auExportPrefix) + "Entry";
}

juce::String factoryName (const PluginIdentity& identity)
{
    return juce::String (identity.auExportPrefix) + "Factory";
}
} // namespace zt::au
