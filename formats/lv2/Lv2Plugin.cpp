// The plug-in message thread below reaches the framework's X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "formats/lv2/Lv2Plugin.h"

#include "formats/common/HostPlayHead.h"
#include "formats/lv2/Lv2Features.h"
#include "formats/lv2/Lv2Ports.h"
#include "frame/FrameProcessor.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zt::lv2
{
namespace
{
/** The largest piece of a block the processor is prepared for, whatever the host offers, so a wild option
    cannot make us allocate wildly; longer blocks run through it in pieces. A host that names no limit gets
    it too: a block the processor takes whole sounds as it does in every other format at that size. */
constexpr int kLargestPiece = 65536;
constexpr int kDefaultPiece = kLargestPiece;
/** Short MIDI messages kept per block; more are dropped. */
constexpr int kMaxMidiEvents = 512;
/** Bytes of the processor's MIDI buffer: each message costs its position, its size and its bytes. */
constexpr int kMidiBytes = kMaxMidiEvents * 16;

/** The URIs the plug-in speaks, mapped once per instance. */
struct Urids
{
    LV2_URID atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong, atomChunk,
        atomString, midiEvent, timePosition, timeBeatsPerMinute, timeSpeed, maxBlockLength,
        nominalBlockLength, stateKey, earlierStateKey;

    Urids (const LV2_URID_Map& map, const std::string& uri)
    {
        const auto m = [&map] (const char* u) { return map.map (map.handle, u); };
        atomSequence = m (LV2_ATOM__Sequence);
        atomObject = m (LV2_ATOM__Object);
        atomBlank = m (LV2_ATOM__Blank);
        atomFloat = m (LV2_ATOM__Float);
        atomDouble = m (LV2_ATOM__Double);
        atomInt = m (LV2_ATOM__Int);
        atomLong = m (LV2_ATOM__Long);
        atomChunk = m (LV2_ATOM__Chunk);
        atomString = m (LV2_ATOM__String);
        midiEvent = m (LV2_MIDI__MidiEvent);
        timePosition = m (LV2_TIME__Position);
        timeBeatsPerMinute = m (LV2_TIME__beatsPerMinute);
        timeSpeed = m (LV2_TIME__speed);
        maxBlockLength = m (LV2_BUF_SIZE__maxBlockLength);
        nominalBlockLength = m (LV2_BUF_SIZE__nominalBlockLength);
        stateKey = m ((uri + kStateSuffix).c_str());
        earlierStateKey = m ((uri + kEarlierStateSuffix).c_str());
    }

    /** A numeric atom's value, whatever numeric type the host chose. */
    std::optional<double> number (const LV2_Atom* atom) const noexcept
    {
        if (atom == nullptr)
            return std::nullopt;
        const auto* body = LV2_ATOM_BODY_CONST (atom);
        if (atom->type == atomFloat && atom->size >= sizeof (float))
            return static_cast<double> (*static_cast<const float*> (body));
        if (atom->type == atomDouble && atom->size >= sizeof (double))
            return *static_cast<const double*> (body);
        if (atom->type == atomInt && atom->size >= sizeof (std::int32_t))
            return static_cast<double> (*static_cast<const std::int32_t*> (body));
        if (atom->type == atomLong && atom->size >= sizeof (std::int64_t))
            return static_cast<double> (*static_cast<const std::int64_t*> (body));
        return std::nullopt;
    }
};

/** One short MIDI message and the frame of the host's block it belongs to. */
struct MidiEvent
{
    std::uint32_t frame = 0;
    std::array<std::uint8_t, 3> bytes {};
    int size = 0;
};

/** What the layer keeps of one input control. */
struct Control
{
    /** The port value last taken into the store (or, after a restore, the one the port then held). */
    std::atomic<float> taken { 0.0f };
    /** The normalised value that port value became. */
    std::atomic<float> takenAs { 0.0f };
    /** The normalised value the last host port write put into the store. */
    std::atomic<float> lastHost { 0.0f };
};

/** A normalised value no store entry holds after a restore: nothing the host wrote stands in the store. */
constexpr float kNothingTaken = std::bit_cast<float> (0x7fc0dead);

/** One plug-in instance as an LV2 host sees it: its ports, and the processor behind them. */
class Instance final : public InstanceView
{
public:
    Instance (double rate, const Urids& uridsToUse, int maxPieceToUse)
        : urids (uridsToUse)
        , sampleRate (rate)
        , maxPiece (maxPieceToUse)
    {
        midi.ensureSize (kMidiBytes);
    }

    ~Instance() override
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        processor.reset();
    }

    bool attach (std::unique_ptr<juce::AudioProcessor> created, const char* uri)
    {
        frame = dynamic_cast<FrameProcessor*> (created.get());
        if (frame == nullptr || std::strcmp (frame->getIdentity().lv2Uri, uri) != 0)
            return false;
        processor = std::move (created);

        const auto count = static_cast<size_t> (frame->getNumParameters());
        layout.numParameters = static_cast<std::uint32_t> (count);
        ports.assign (layout.numPorts(), nullptr);
        ranges.resize (count);
        controls = std::make_unique<Control[]> (count);
        for (size_t i = 0; i < count; ++i)
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (
                processor->getParameters()[static_cast<int> (i)]);
            if (ranged == nullptr)
                return false;
            ranges[i] = &ranged->getNormalisableRange();
            const auto stored = frame->getParameter (static_cast<int> (i));
            controls[i].lastHost.store (stored, std::memory_order_relaxed);
            controls[i].taken.store (ranges[i]->convertFrom0to1 (stored), std::memory_order_relaxed);
            controls[i].takenAs.store (stored, std::memory_order_relaxed);
        }

        // Until the host tells otherwise, its transport stands still at no known tempo.
        playHead.setPlaying (false);
        processor->setPlayHead (&playHead);
        prepare();
        return true;
    }

    //==============================================================================
    FrameProcessor& frameProcessor() noexcept override { return *frame; }

    float lastHostValue (int index) const noexcept override
    {
        return controls[static_cast<size_t> (index)].lastHost.load (std::memory_order_relaxed);
    }

    //==============================================================================
    void connect (std::uint32_t port, void* data) noexcept
    {
        if (port < ports.size())
            ports[port] = data;
    }

    void prepare()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, maxPiece);
        processor->prepareToPlay (sampleRate, maxPiece);
        scratch.setSize (2, maxPiece, false, true, false);
    }

    void run (std::uint32_t frames) noexcept
    {
        readEvents (frames);
        takeControlChanges();
        processAudio (frames);
        writeControls();
    }

    //==============================================================================
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle)
    {
        // A host may save with no run() since it last wrote a control: what it shows is what it saves.
        takeControlChanges();
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        return store (handle, urids.stateKey, chunk.getData(), chunk.getSize(), urids.atomChunk,
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }

    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
    {
        size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t flags = 0;
        if (const auto* data = retrieve (handle, urids.stateKey, &size, &type, &flags))
        {
            if (type != urids.atomChunk)
                return LV2_STATE_ERR_BAD_TYPE;
            restoreChunk (data, size);
            return LV2_STATE_SUCCESS;
        }
        // Sessions saved with earlier builds hold the same chunk as base64 text under another key.
        if (const auto* text = retrieve (handle, urids.earlierStateKey, &size, &type, &flags))
        {
            if (type != urids.atomString)
                return LV2_STATE_ERR_BAD_TYPE;
            juce::MemoryBlock chunk;
            const auto length = size > 0 && static_cast<const char*> (text)[size - 1] == 0 ? size - 1 : size;
            if (chunk.fromBase64Encoding (
                    juce::String::fromUTF8 (static_cast<const char*> (text), static_cast<int> (length))))
                restoreChunk (chunk.getData(), chunk.getSize());
            return LV2_STATE_SUCCESS;
        }
        return LV2_STATE_ERR_NO_PROPERTY;
    }

private:
    void restoreChunk (const void* data, size_t size)
    {
        if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
            return;
        processor->setStateInformation (data, static_cast<int> (size));
        // The restored values win over what the host's ports hold now; a control the host writes from here
        // on applies at the next run. A port not connected yet counts as showing the restored value.
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            const auto* port = controlIn (i);
            const float value = port != nullptr && std::isfinite (*port)
                                    ? *port
                                    : ranges[i]->convertFrom0to1 (frame->getParameter (static_cast<int> (i)));
            controls[i].taken.store (value, std::memory_order_relaxed);
            controls[i].takenAs.store (kNothingTaken, std::memory_order_relaxed);
        }
    }

    const float* controlIn (size_t i) const noexcept
    {
        return static_cast<const float*> (ports[layout.controlIn (static_cast<std::uint32_t> (i))]);
    }

    static bool sameBits (float a, float b) noexcept
    {
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    }

    /** Takes every input control the host changed since it was last taken into the store. A port value
        reaches the store only when it changed, so a host that keeps sending an old value never undoes what
        the editor, MIDI or a restore set since. run() and save() both call it, and a host may save beside a
        run: both work on atomics and store the same value for the same port. */
    void takeControlChanges() noexcept
    {
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            const auto* port = controlIn (i);
            if (port == nullptr)
                continue;
            const float value = *port;
            auto& control = controls[i];
            if (!std::isfinite (value) || sameBits (value, control.taken.load (std::memory_order_relaxed)))
                continue;

            const auto index = static_cast<int> (i);
            const float stored = frame->getParameter (index);
            // The echo of a value the plug-in itself reported keeps the exact value stored.
            const float normalised =
                ranges[i]->convertFrom0to1 (stored) == value ? stored : ranges[i]->convertTo0to1 (value);
            if (normalised != stored)
                frame->setParameter (index, normalised);
            control.taken.store (value, std::memory_order_relaxed);
            control.takenAs.store (normalised, std::memory_order_relaxed);
            control.lastHost.store (normalised, std::memory_order_relaxed);
        }
    }

    /** Each output control shows the value the plug-in holds: exactly the host's own number while the store
        holds what that number became, else the stored value in the port's units. */
    void writeControls() noexcept
    {
        for (size_t i = 0; i < ranges.size(); ++i)
            if (auto* port = static_cast<float*> (ports[layout.controlOut (static_cast<std::uint32_t> (i))]))
            {
                const auto& control = controls[i];
                const float stored = frame->getParameter (static_cast<int> (i));
                *port = sameBits (stored, control.takenAs.load (std::memory_order_relaxed))
                            ? control.taken.load (std::memory_order_relaxed)
                            : ranges[i]->convertFrom0to1 (stored);
            }
    }

    void readEvents (std::uint32_t frames) noexcept
    {
        numMidiEvents = 0;
        const auto* sequence = static_cast<const LV2_Atom_Sequence*> (ports[PortLayout::kEvents]);
        if (sequence == nullptr || sequence->atom.type != urids.atomSequence)
            return;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            const auto at =
                static_cast<std::uint32_t> (std::clamp<std::int64_t> (event->time.frames, 0, frames));
            if (event->body.type == urids.midiEvent)
                takeMidi (at, static_cast<const std::uint8_t*> (LV2_ATOM_BODY_CONST (&event->body)),
                          event->body.size);
            else if (event->body.type == urids.atomObject || event->body.type == urids.atomBlank)
                takePosition (reinterpret_cast<const LV2_Atom_Object*> (&event->body));
        }
    }

    void takeMidi (std::uint32_t at, const std::uint8_t* bytes, std::uint32_t size) noexcept
    {
        if (!processor->acceptsMidi() || size == 0 || numMidiEvents == kMaxMidiEvents)
            return;
        const auto status = bytes[0];
        if (status < 0x80 || status >= 0xF0)
            return;
        const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
        if (static_cast<std::uint32_t> (length) > size)
            return;
        auto& event = midiEvents[static_cast<size_t> (numMidiEvents++)];
        event.frame = at;
        event.size = length;
        std::copy (bytes, bytes + length, event.bytes.begin());
    }

    void takePosition (const LV2_Atom_Object* object) noexcept
    {
        if (object->body.otype != urids.timePosition)
            return;
        const LV2_Atom* bpm = nullptr;
        const LV2_Atom* speed = nullptr;
        lv2_atom_object_get (object, urids.timeBeatsPerMinute, &bpm, urids.timeSpeed, &speed, 0);
        if (const auto tempo = urids.number (bpm); tempo && std::isfinite (*tempo) && *tempo > 0.0)
            playHead.setTempo (tempo);
        if (const auto rate = urids.number (speed))
            playHead.setPlaying (*rate != 0.0);
    }

    void processAudio (std::uint32_t frames) noexcept
    {
        const auto* inLeft = static_cast<const float*> (ports[PortLayout::kInputLeft]);
        const auto* inRight = static_cast<const float*> (ports[PortLayout::kInputRight]);
        auto* outLeft = static_cast<float*> (ports[PortLayout::kOutputLeft]);
        auto* outRight = static_cast<float*> (ports[PortLayout::kOutputRight]);
        // A mono source reaches both inputs: a host that leaves the right one unconnected gets the left.
        if (inRight == nullptr)
            inRight = inLeft;

        int nextMidi = 0;
        for (std::uint32_t done = 0; done < frames;)
        {
            const auto length =
                std::min<std::uint32_t> (frames - done, static_cast<std::uint32_t> (maxPiece));
            const float* from[2] { inLeft, inRight };
            for (int c = 0; c < 2; ++c)
            {
                float* to = scratch.getWritePointer (c);
                if (from[c] != nullptr)
                    std::memmove (to, from[c] + done, sizeof (float) * length);
                else
                    std::fill (to, to + length, 0.0f);
            }

            midi.clear();
            for (;
                 nextMidi < numMidiEvents && midiEvents[static_cast<size_t> (nextMidi)].frame < done + length;
                 ++nextMidi)
            {
                const auto& event = midiEvents[static_cast<size_t> (nextMidi)];
                midi.addEvent (event.bytes.data(), event.size, static_cast<int> (event.frame - done));
            }

            juce::AudioBuffer<float> piece (scratch.getArrayOfWritePointers(), 2, static_cast<int> (length));
            processor->processBlock (piece, midi);

            float* to[2] { outLeft, outRight };
            for (int c = 0; c < 2; ++c)
                if (to[c] != nullptr)
                    std::memmove (to[c] + done, scratch.getReadPointer (c), sizeof (float) * length);
            done += length;
        }
    }

    //==============================================================================
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;

    const Urids urids;
    const double sampleRate;
    const int maxPiece;
    PortLayout layout;
    std::unique_ptr<juce::AudioProcessor> processor;
    FrameProcessor* frame = nullptr;
    formats::HostPlayHead playHead;

    std::vector<void*> ports;
    std::vector<const juce::NormalisableRange<float>*> ranges;
    std::unique_ptr<Control[]> controls;

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    std::array<MidiEvent, kMaxMidiEvents> midiEvents {};
    int numMidiEvents = 0;
};

Instance* from (LV2_Handle handle) noexcept
{
    return static_cast<Instance*> (static_cast<InstanceView*> (handle));
}

/** The largest block the host says it sends, when it says so. */
int pieceFor (const LV2_Options_Option* options, const Urids& urids)
{
    std::optional<int> maximum, nominal;
    for (const auto* o = options; o != nullptr && o->key != 0; ++o)
    {
        if (o->type != urids.atomInt || o->size != sizeof (std::int32_t) || o->value == nullptr)
            continue;
        const auto value = *static_cast<const std::int32_t*> (o->value);
        if (o->key == urids.maxBlockLength)
            maximum = value;
        else if (o->key == urids.nominalBlockLength)
            nominal = value;
    }
    const auto offered = maximum ? maximum : nominal;
    return offered && *offered > 0 ? std::min (*offered, kLargestPiece) : kDefaultPiece;
}

//==============================================================================
struct Registration
{
    std::string uri;
    ProcessorFactory makeProcessor;
    LV2_Descriptor descriptor {};
};

Registration& registration()
{
    static Registration r;
    return r;
}

/** The URI map of a host that offers none (lilv's lv2apply, say): such a host sends no events and keeps
    no state, so the numbers only need to differ from each other. */
LV2_URID mapPrivately (LV2_URID_Map_Handle, const char* uri)
{
    static std::mutex lock;
    static std::vector<std::string> uris;
    const std::scoped_lock hold (lock);
    const auto found = std::find (uris.begin(), uris.end(), uri);
    if (found != uris.end())
        return static_cast<LV2_URID> (found - uris.begin() + 1);
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    if (!std::isfinite (rate) || rate <= 0.0)
        return nullptr;
    static LV2_URID_Map privateMap { nullptr, mapPrivately };
    const auto* map = findFeature<LV2_URID_Map> (features, LV2_URID__map);
    const auto& r = registration();
    const Urids urids (map != nullptr ? *map : privateMap, r.uri);
    const auto piece = pieceFor (findFeature<LV2_Options_Option> (features, LV2_OPTIONS__options), urids);

    auto instance = std::make_unique<Instance> (rate, urids, piece);
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        if (!instance->attach (r.makeProcessor(), r.uri.c_str()))
            return nullptr;
    }
    return static_cast<InstanceView*> (instance.release());
}

void connectPort (LV2_Handle handle, std::uint32_t port, void* data)
{
    from (handle)->connect (port, data);
}

void activate (LV2_Handle handle)
{
    from (handle)->prepare();
}

void run (LV2_Handle handle, std::uint32_t frames)
{
    from (handle)->run (frames);
}

void deactivate (LV2_Handle) {}

void cleanup (LV2_Handle handle)
{
    delete from (handle);
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                            std::uint32_t, const LV2_Feature* const*)
{
    return from (handle)->save (store, state);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                               LV2_State_Handle state, std::uint32_t, const LV2_Feature* const*)
{
    return from (handle)->restore (retrieve, state);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    return nullptr;
}
} // namespace

const LV2_Descriptor* pluginDescriptor (const char* uri, ProcessorFactory makeProcessor)
{
    auto& r = registration();
    if (r.uri.empty())
    {
        r.uri = uri;
        r.makeProcessor = std::move (makeProcessor);
        r.descriptor = { r.uri.c_str(), instantiate, connectPort, activate,
                         run,           deactivate,  cleanup,     extensionData };
    }
    return &r.descriptor;
}
} // namespace zt::lv2
