// A minimal LV2 host: loads each built bundle's shared object with dlopen and drives it through the LV2
// descriptors the way hosts do, with its ports found by symbol in the bundle's Turtle.
#include "AllocationCounter.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "UriMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <X11/Xlib.h>

namespace
{
/** What each plug-in's bundle is, and the switch that locks it to the host's tempo. */
struct PluginRow
{
    const char* name;
    const char* bundle;
    const char* uri;
    // Symbol of the input control that turns tempo lock on. It differs per plug-in, so tests reach
    // it through this field.
    const char* tempoLock;
    // Only when true does the editor test send a note and wait for the UI to write the p4 step
    // back.
    bool receivesMidi;
};

// Lets gtest name a failing row by its plug-in instead of printing its raw bytes.
void PrintTo (const PluginRow& plugin, std::ostream* out)
{
    *out << plugin.name;
}

// Each row is compiled in only when the build defines that bundle's path and URI, so every suite
// below runs only for bundles that were built.
const PluginRow kPlugins[] = {
#ifdef ZT_LV2_TAMBLOR
    { "tamblor", ZT_LV2_TAMBLOR, ZT_LV2_TAMBLOR_URI, "tempolock", false },
#endif
#ifdef ZT_LV2_BRIMMEL
    { "brimmel", ZT_LV2_BRIMMEL, ZT_LV2_BRIMMEL_URI, "timelock", true },
#endif
#ifdef ZT_LV2_LAGWELL
    { "lagwell", ZT_LV2_LAGWELL, ZT_LV2_LAGWELL_URI, "timetempolock", false },
#endif
};

// Sample rate every instance here is instantiated at.
constexpr double kRate = 48000.0;

using zt::test::UriMap;

// One URID map shared by all instances. A key saved by one instance therefore maps to the same
// number when another instance restores it.
UriMap uriMap;

/** Port indices, input defaults and ranges by symbol, as the bundle's dsp.ttl declares them. */
struct PortTable
{
    /** An input control as a host offers it to its user. */
    struct Range
    {
        float minimum = 0.0f, maximum = 1.0f;
        bool whole = false; // a switch, a whole number or a named choice
    };

    // Symbol to index for every port the pattern matched, whether audio, events or controls.
    std::map<std::string, std::uint32_t> index;
    // Only ports declaring an lv2:default appear here. The tests treat exactly these as the host's
    // input controls.
    std::map<std::uint32_t, float> defaults;
    std::map<std::string, Range> inputs;
    // One past the highest index seen, so the control vector can be indexed directly by port
    // number.
    std::uint32_t count = 0;

    explicit PortTable (const std::string& bundle)
    {
        std::ifstream file (bundle + "/dsp.ttl");
        std::stringstream text;
        text << file.rdbuf();
        const auto turtle = text.str();
        // Group 1 is the index, 2 the symbol, 4 the optional default. The pattern needs the four
        // properties in this order with only whitespace between them; a port written any other way
        // is not matched at all.
        static const std::regex port {
            R"re(lv2:index (\d+) ;\s*lv2:symbol "([^"]+)" ;\s*lv2:name "[^"]*" ;\s*(lv2:default (\S+) ;)?)re"
        };
        for (auto it = std::sregex_iterator (turtle.begin(), turtle.end(), port);
             it != std::sregex_iterator(); ++it)
        {
            const auto i = static_cast<std::uint32_t> (std::stoul ((*it)[1].str()));
            index[(*it)[2].str()] = i;
            count = std::max (count, i + 1);
            if (!(*it)[4].matched)
                continue;
            defaults[i] = std::stof ((*it)[4].str());
            // The rest of the port's description, up to the bracket that closes it.
            const auto from = static_cast<size_t> (it->position() + it->length());
            // If no ']' follows, find gives npos, and substr then simply takes the rest of the
            // file.
            const auto rest = turtle.substr (from, turtle.find (']', from) - from);
            const auto number = [&rest] (const std::string& key)
            {
                const auto at = rest.find (key);
                // A missing bound comes back as NaN, so the Range member defaults of 0 and 1 never
                // apply to ports read here.
                return at == std::string::npos ? std::nanf ("") : std::stof (rest.substr (at + key.size()));
            };
            // whole is true for toggled or integer ports, and the random host then rounds the
            // values it draws for them.
            inputs[(*it)[2].str()] = { number ("lv2:minimum "), number ("lv2:maximum "),
                                       rest.find ("lv2:toggled") != std::string::npos ||
                                           rest.find ("lv2:integer") != std::string::npos };
        }
    }
};

/** The port table of a bundle, read once. */
const PortTable& portsOf (const std::string& bundle)
{
    // Keyed by bundle path. try_emplace builds a table, and reads the file, only on the first call
    // for a bundle. std::map keeps existing elements in place, so the references instances hold
    // stay valid.
    static std::map<std::string, PortTable> tables;
    return tables.try_emplace (bundle, bundle).first->second;
}

/** Saved state: the values the plug-in stored, by key. */
struct SavedState
{
    struct Value
    {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::map<std::uint32_t, Value> values;
    /** The host's input controls as it saved them beside the plug-in's values, by symbol. */
    std::map<std::string, float> ports;

    // Copies the bytes, so the plug-in's buffer need not outlive the call. A second store under
    // the same key replaces the first, and the flags argument is ignored.
    static LV2_State_Status store (LV2_State_Handle h, std::uint32_t key, const void* value, size_t size,
                                   std::uint32_t type, std::uint32_t)
    {
        auto& entry = static_cast<SavedState*> (h)->values[key];
        entry.type = type;
        entry.bytes.assign (static_cast<const std::uint8_t*> (value),
                            static_cast<const std::uint8_t*> (value) + size);
        return LV2_STATE_SUCCESS;
    }

    // Returns a pointer into the stored vector, which stays valid only until that entry changes.
    // An unknown key gives null and leaves the out-parameters untouched.
    static const void* retrieve (LV2_State_Handle h, std::uint32_t key, size_t* size, std::uint32_t* type,
                                 std::uint32_t* flags)
    {
        auto& values = static_cast<SavedState*> (h)->values;
        const auto found = values.find (key);
        if (found == values.end())
            return nullptr;
        *size = found->second.bytes.size();
        *type = found->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.bytes.data();
    }
};

/** One instance with every port connected: controls at their defaults, stereo audio, an event sequence
    the test fills before each run. */
class Lv2Instance
{
public:
    // Any failure (no library, no descriptor, a wrong URI, no handle) returns early with handle
    // still null, which ok() reports. The port table, controls and event buffer are set up before
    // any of these steps.
    explicit Lv2Instance (const PluginRow& plugin, std::optional<int> maxBlock = std::nullopt)
        : ports (portsOf (plugin.bundle))
        , controls (ports.count, 0.0f)
        , events (4096)
    {
        // The shared object must sit at bundle/name.so. RTLD_LOCAL keeps each plug-in's symbols
        // out of the global namespace.
        library =
            dlopen ((std::string (plugin.bundle) + "/" + plugin.name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry =
            reinterpret_cast<const LV2_Descriptor* (*) (std::uint32_t)> (dlsym (library, "lv2_descriptor"));
        // Only descriptor 0 is asked for, and its URI must equal the row's.
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr || std::strcmp (descriptor->URI, plugin.uri) != 0)
            return;

        // The maxBlockLength option's value pointer refers to this member; 0 when no limit was
        // given.
        blockLength = maxBlock.value_or (0);
        const LV2_Options_Option options[] {
            { LV2_OPTIONS_INSTANCE, 0, uriMap (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
              uriMap (LV2_ATOM__Int), &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &uriMap.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        // The options feature is offered only with a block limit. Otherwise the null in its slot
        // ends the feature list there.
        const LV2_Feature* features[] { &mapFeature, maxBlock ? &optionsFeature : nullptr, nullptr };
        handle = descriptor->instantiate (descriptor, kRate, plugin.bundle, features);
        if (handle == nullptr)
            return;

        // Defaults are written before the ports are connected, so the first run already reads the
        // declared values.
        for (const auto& [port, value] : ports.defaults)
            controls[port] = value;
        // Every index gets a control float, audio and event ports included. Those ports are
        // reconnected below and in run, so only the control ports keep this memory.
        for (std::uint32_t p = 0; p < ports.count; ++p)
            descriptor->connect_port (handle, p, &controls[p]);
        // at() throws if the bundle declares no port called events.
        descriptor->connect_port (handle, ports.index.at ("events"), events.data());
        lv2_atom_forge_init (&forge, &uriMap.feature);
        // A sequence header is in the buffer before activate, so a run with no added events still
        // passes a well-formed empty sequence.
        clearEvents();
        descriptor->activate (handle);
    }

    // Deactivate and cleanup only when instantiate succeeded, since the other early returns leave
    // nothing to release.
    ~Lv2Instance()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
    }

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    bool ok() const { return handle != nullptr; }

    /** What a host does when it stops and starts the transport or changes its buffers. */
    void restart()
    {
        // Reuses the same handle, so port connections and control memory stay as they were.
        descriptor->deactivate (handle);
        descriptor->activate (handle);
    }

    // A reference to the memory the plug-in reads, so writing through it is how the host sets a
    // control. at() throws on an unknown symbol.
    float& control (const std::string& symbol) { return controls.at (ports.index.at (symbol)); }
    // Each input is expected to have an output twin with an _out suffix, where the plug-in reports
    // the value it holds.
    float shown (const std::string& symbol) { return control (symbol + "_out"); }

    void clearEvents()
    {
        // 4096 uint64 words give the forge 32768 bytes, aligned for atoms.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (events.data()),
                                   events.size() * sizeof (std::uint64_t));
        // Opens a sequence in frame units. run() closes it before the plug-in reads it, and
        // clearEvents reopens it afterwards.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    }

    void addMidi (std::int64_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        const std::uint8_t message[] { status, data1, data2 };
        // The frame offset is within the next block. Events are appended in call order, so callers
        // add them in nondecreasing frame order.
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, 3, uriMap (LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&forge, message, 3);
    }

    // A time:Position object at frame 0 carrying the tempo and a speed of 1, the way a host
    // reports a playing transport.
    void addTempo (float bpm)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, uriMap (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, uriMap (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, bpm);
        lv2_atom_forge_key (&forge, uriMap (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_pop (&forge, &object);
    }

    /** Runs one block in place on the two channels, then empties the event sequence as hosts do. */
    void run (std::vector<float>& left, std::vector<float>& right)
    {
        // Closes the sequence frame opened by clearEvents before the plug-in reads the buffer.
        lv2_atom_forge_pop (&forge, &sequence);
        // Inputs and outputs share one buffer per channel, so the plug-in processes in place. The
        // block length comes from left, so right must be just as long.
        descriptor->connect_port (handle, ports.index.at ("in_l"), left.data());
        descriptor->connect_port (handle, ports.index.at ("in_r"), right.data());
        descriptor->connect_port (handle, ports.index.at ("out_l"), left.data());
        descriptor->connect_port (handle, ports.index.at ("out_r"), right.data());
        descriptor->run (handle, static_cast<std::uint32_t> (left.size()));
        clearEvents();
    }

    // A block of silence, for tests that only need the plug-in to take in control changes.
    void run (int frames = 256)
    {
        std::vector<float> left (static_cast<size_t> (frames)), right (static_cast<size_t> (frames));
        run (left, right);
    }

    const LV2_State_Interface* stateInterface() const
    {
        // Null when the plug-in offers no state interface.
        return static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    SavedState save()
    {
        SavedState state;
        // The plug-in saves its own values first. Then the host adds its input controls by symbol,
        // which restore can write back.
        stateInterface()->save (handle, &SavedState::store, &state, 0, nullptr);
        for (const auto& [symbol, range] : ports.inputs)
            state.ports[symbol] = control (symbol);
        return state;
    }

    /** Restores the plug-in's values; a host that keeps its controls in the state (as lilv's hosts do)
        then writes them to its ports as well. */
    LV2_State_Status restore (SavedState& state, bool withPortValues = false)
    {
        // Restores the plug-in's values first. Port values, when asked for, are written
        // afterwards, so they are what the next run reads.
        const auto status = stateInterface()->restore (handle, &SavedState::retrieve, &state, 0, nullptr);
        if (withPortValues)
            for (const auto& [symbol, value] : state.ports)
                control (symbol) = value;
        return status;
    }

    // Public so tests can pass the handle as instance-access and look up the UI entry in the same
    // library.
    LV2_Handle handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    void* library = nullptr;
    // Shared through portsOf by every instance of the same bundle.
    const PortTable& ports;

private:
    // One float per port index. control() hands out references into it, so it is never resized
    // after construction.
    std::vector<float> controls;
    std::vector<std::uint64_t> events;
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequence {};
    std::int32_t blockLength = 0;
};

/** The chunk bytes a plug-in saved under its own key. */
std::vector<std::uint8_t> chunkOf (const SavedState& state, const PluginRow& plugin)
{
    // The key is the plug-in URI plus #state, mapped through the shared map. A state without it
    // gives an empty vector, which the size checks then catch.
    const auto found = state.values.find (uriMap ((std::string (plugin.uri) + "#state").c_str()));
    return found != state.values.end() ? found->second.bytes : std::vector<std::uint8_t> {};
}

// offset carries the phase across calls, so blocks whose offsets advance by their lengths join
// into one continuous wave at half amplitude.
std::vector<float> sine (int frames, int offset)
{
    std::vector<float> samples (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t> (i)] = 0.5f * std::sin (0.0576f * static_cast<float> (offset + i));
    return samples;
}

class Lv2Host : public ::testing::TestWithParam<PluginRow>
{
};

/** Editor checks: they need an X display, so CTest runs them apart, under xvfb-run. */
class Lv2EditorHost : public ::testing::TestWithParam<PluginRow>
{
};

// Names each instantiation after its plug-in, so filters and reports read e.g.
// Plugins/Lv2Host.X/tamblor.
std::string rowName (const ::testing::TestParamInfo<PluginRow>& info)
{
    return info.param.name;
}

TEST_P (Lv2Host, OutputControlsShowTheDefaultsAndEveryChangeOfAnInputControl)
{
    Lv2Instance instance (GetParam());
    ASSERT_TRUE (instance.ok());
    instance.run();
    int inputs = 0;
    // Only ports with a default count as inputs, and after one run each must read back unchanged
    // through its _out twin.
    for (const auto& [symbol, port] : instance.ports.index)
        if (instance.ports.defaults.contains (port))
        {
            ++inputs;
            EXPECT_EQ (instance.shown (symbol), instance.control (symbol)) << symbol << " at its default";
        }
    EXPECT_GT (inputs, 0);

    // outgain and ingain must exist in every plug-in. Neither value is a default, so matching
    // outputs show that the change arrived.
    instance.control ("outgain") = -7.5f;
    instance.control ("ingain") = 3.25f;
    instance.run();
    EXPECT_NEAR (instance.shown ("outgain"), -7.5f, 1.0e-5f);
    EXPECT_NEAR (instance.shown ("ingain"), 3.25f, 1.0e-5f);
}

TEST_P (Lv2Host, StateRoundTripIsExactAndAPortTheHostLeftAloneNeverUndoesIt)
{
    const auto& plugin = GetParam();
    Lv2Instance source (plugin);
    ASSERT_TRUE (source.ok());
    source.control ("outgain") = -7.5f;
    source.control (plugin.tempoLock) = 1.0f;
    source.run();
    auto saved = source.save();
    const auto chunk = chunkOf (saved, plugin);
    // The ASSERT stops the test before a chunk too short to hold the tag is read for four bytes.
    ASSERT_GT (chunk.size(), 9u);
    EXPECT_EQ (std::string (chunk.begin(), chunk.begin() + 4), "VC2!");

    // The host's ports still hold the defaults: the restored values must stand all the same.
    Lv2Instance restored (plugin);
    ASSERT_TRUE (restored.ok());
    // This run lets the fresh instance see its default ports first, so the restore then has to
    // override values the plug-in has already seen.
    restored.run();
    ASSERT_EQ (restored.restore (saved), LV2_STATE_SUCCESS);
    // Three more runs with the ports still at their defaults; the restored values must hold
    // through all of them.
    for (int block = 0; block < 3; ++block)
        restored.run();
    EXPECT_NEAR (restored.shown ("outgain"), -7.5f, 1.0e-5f);
    EXPECT_EQ (restored.shown (plugin.tempoLock), 1.0f);
    EXPECT_EQ (chunkOf (restored.save(), plugin), chunk) << "the round trip is not exact";

    // A port the host moves afterwards applies.
    restored.control ("outgain") = 5.0f;
    restored.run();
    EXPECT_NEAR (restored.shown ("outgain"), 5.0f, 1.0e-5f);

    // A chunk the frame rejects changes nothing.
    const auto before = chunkOf (restored.save(), plugin);
    // Changes the first byte of the lowest-keyed value. When the chunk is the only value, this
    // breaks its tag, and the restored settings must stay as they were.
    auto broken = saved;
    auto& bytes = broken.values.begin()->second.bytes;
    bytes[0] = 'X';
    restored.restore (broken);
    restored.run();
    EXPECT_EQ (chunkOf (restored.save(), plugin), before);
}

TEST_P (Lv2Host, RestoresTheBase64TextEarlierBuildsSaved)
{
    const auto& plugin = GetParam();
    Lv2Instance source (plugin);
    ASSERT_TRUE (source.ok());
    source.control ("outgain") = 2.5f;
    source.run();
    const auto chunk = chunkOf (source.save(), plugin);

    // Earlier builds wrote the framework's text form of a block: its size, a dot, then six bits per
    // character, least significant bits first, from this alphabet.
    static const char* digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // Decimal byte count, a dot, then the digits. A 10-byte chunk has 80 bits: 14 characters after
    // "10.", the last holding only 2 bits.
    std::string text = std::to_string (chunk.size()) + ".";
    for (size_t bit = 0; bit < chunk.size() * 8; bit += 6)
    {
        int value = 0;
        for (size_t b = 0; b < 6 && bit + b < chunk.size() * 8; ++b)
            value |= ((chunk[(bit + b) / 8] >> ((bit + b) % 8)) & 1) << b;
        text += digits[value];
    }
    SavedState earlier;
    // Stored under the URI plus :StateString, as an atom String with its terminating zero.
    auto& value = earlier.values[uriMap ((std::string (plugin.uri) + ":StateString").c_str())];
    value.type = uriMap (LV2_ATOM__String);
    value.bytes.assign (text.begin(), text.end());
    value.bytes.push_back (0);

    Lv2Instance restored (plugin);
    ASSERT_TRUE (restored.ok());
    ASSERT_EQ (restored.restore (earlier), LV2_STATE_SUCCESS);
    restored.run();
    // Restoring the text must reproduce, byte for byte, the chunk the current build saves.
    EXPECT_EQ (chunkOf (restored.save(), plugin), chunk);
}

TEST_P (Lv2Host, RunsEveryBlockSizeWithoutAllocatingWithOrWithoutABlockLimit)
{
    // Once without the maxBlockLength option and once with a limit of 256, which the blocks of 333
    // frames and more go past.
    for (const auto limit : { std::optional<int> {}, std::optional<int> { 256 } })
    {
        Lv2Instance instance (GetParam(), limit);
        ASSERT_TRUE (instance.ok());
        // A first run outside the counter, so only the blocks after it are checked for allocation.
        instance.run();
        int offset = 0;
        for (const int frames : { 1, 2, 7, 64, 333, 1000, 8192, 10000 })
        {
            auto left = sine (frames, offset);
            auto right = left;
            offset += frames;
            // Counts only while in scope, which here covers just the run call.
            const zt::test::ScopedAllocationCounter allocations;
            instance.run (left, right);
            EXPECT_EQ (allocations.count(), 0u) << frames << " frames, limit " << limit.value_or (0);
            for (const auto sample : left)
                ASSERT_TRUE (std::isfinite (sample));
        }
    }
}

TEST_P (Lv2Host, StateSavedWithNoRunSinceTheHostWroteAControlHoldsWhatTheHostWrote)
{
    const auto& plugin = GetParam();
    Lv2Instance source (plugin);
    ASSERT_TRUE (source.ok());
    source.run();
    source.control ("outgain") = -7.5f;
    source.control (plugin.tempoLock) = 1.0f;
    // The save comes after the writes but before any run, so the plug-in has to read its ports at
    // save time.
    auto saved = source.save();

    Lv2Instance restored (plugin);
    ASSERT_TRUE (restored.ok());
    ASSERT_EQ (restored.restore (saved), LV2_STATE_SUCCESS);
    restored.run();
    EXPECT_NEAR (restored.shown ("outgain"), -7.5f, 1.0e-5f);
    EXPECT_EQ (restored.shown (plugin.tempoLock), 1.0f);

    // A run after the save must not change what was saved; the chunks are compared byte for byte.
    source.run();
    EXPECT_EQ (source.shown ("outgain"), -7.5f) << "the output control shows the host's own number";
    EXPECT_EQ (chunkOf (source.save(), plugin), chunkOf (saved, plugin));
}

TEST_P (Lv2Host, AControlTheHostWritesAfterARestoreAppliesAtTheNextRun)
{
    const auto& plugin = GetParam();
    // false restores into the instance that saved, true into a new one. In both, controls written
    // after the restore and before the run must win.
    for (const bool fresh : { false, true })
    {
        Lv2Instance source (plugin);
        ASSERT_TRUE (source.ok());
        source.control ("outgain") = -7.5f;
        source.run();
        auto saved = source.save();

        // Holds the fresh instance. With fresh false it stays empty and target aliases source.
        std::unique_ptr<Lv2Instance> other;
        if (fresh)
        {
            other = std::make_unique<Lv2Instance> (plugin);
            ASSERT_TRUE (other->ok());
        }
        auto& target = fresh ? *other : source;
        ASSERT_EQ (target.restore (saved), LV2_STATE_SUCCESS);
        target.control (plugin.tempoLock) = 1.0f;
        target.control ("ingain") = 2.5f;
        target.run();
        EXPECT_EQ (target.shown (plugin.tempoLock), 1.0f) << (fresh ? "fresh" : "same") << " instance";
        EXPECT_EQ (target.shown ("ingain"), 2.5f) << (fresh ? "fresh" : "same") << " instance";
        EXPECT_NEAR (target.shown ("outgain"), -7.5f, 1.0e-5f) << (fresh ? "fresh" : "same") << " instance";
    }
}

/** A host that does what hosts do, in a random order: writes controls within their ranges, runs blocks of
    any length, saves, restores into the same or a fresh instance, deactivates and activates. After every run
    each output control reads what the host last wrote to its input, or what the last restored state held.
    One kind of host keeps its controls in the saved state and writes them back after a restore, as lilv's
    hosts do; the other leaves its ports as they are. */
class Lv2RandomHost : public ::testing::TestWithParam<std::tuple<PluginRow, bool>>
{
};

TEST_P (Lv2RandomHost, AlwaysSeesWhatItSetOrWhatItRestored)
{
    const auto& [plugin, portsInState] = GetParam();
    // Each combination has its own fixed seed, so a failing history repeats exactly.
    std::mt19937 random (portsInState ? 20261213u : 1213u);
    // Uniform enough for these small n; n must be positive, or the modulo divides by zero.
    const auto below = [&random] (int n) { return static_cast<int> (random() % static_cast<unsigned> (n)); };
    const auto uniform = [&random] (float a, float b)
    { return std::uniform_real_distribution<float> (a, b) (random); };

    auto instance = std::make_unique<Lv2Instance> (plugin);
    ASSERT_TRUE (instance->ok());
    const auto& inputs = instance->ports.inputs;
    ASSERT_FALSE (inputs.empty());
    std::vector<std::string> symbols;
    for (const auto& [symbol, range] : inputs)
        symbols.push_back (symbol);

    /** Per control: the value its output must read, and whether to the bit (the host's own number). */
    struct Expected
    {
        float value = 0.0f;
        bool exact = true;
    };
    std::map<std::string, Expected> expected;
    for (const auto& symbol : symbols)
        expected[symbol] = { instance->control (symbol), true };
    std::vector<std::pair<SavedState, std::map<std::string, Expected>>> saves;

    // A port is memory the plug-in reads when it runs or saves, and a restore takes what it holds then as
    // seen: a write counts when the memory differs from what the plug-in last saw.
    std::map<std::string, float> seen;
    for (const auto& symbol : symbols)
        seen[symbol] = instance->control (symbol);
    // Called before each save and each run. Bit patterns are compared, so writing the same value
    // again is not a change, but 0 after -0 is.
    const auto look = [&]
    {
        for (const auto& symbol : symbols)
        {
            const auto value = instance->control (symbol);
            if (std::bit_cast<std::uint32_t> (value) != std::bit_cast<std::uint32_t> (seen[symbol]))
                expected[symbol] = { value, true };
            seen[symbol] = value;
        }
    };

    std::string history;
    for (int step = 0; step < 600; ++step)
    {
        // Nine outcomes: write 3 in 9, save 1, restore 2, restart 1, run 2.
        switch (below (9))
        {
            case 0:
            case 1:
            case 2:
            {
                const auto& symbol = symbols[static_cast<size_t> (below (static_cast<int> (symbols.size())))];
                const auto& range = inputs.at (symbol);
                // Rounded after the draw for whole-valued controls, so a toggle ranging 0 to 1
                // lands on 0 or 1.
                auto value = uniform (range.minimum, range.maximum);
                if (range.whole)
                    value = std::round (value);
                instance->control (symbol) = value;
                history += " write " + symbol + "=" + std::to_string (value);
                break;
            }
            case 3:
                look();
                // The expectations are copied along with the state, so a later restore knows what
                // every output should read.
                saves.emplace_back (instance->save(), expected);
                history += " save";
                break;
            case 4:
            case 5:
            {
                // A restore drawn before any save does nothing.
                if (saves.empty())
                    break;
                const auto& [state, values] =
                    saves[static_cast<size_t> (below (static_cast<int> (saves.size())))];
                if (below (2) == 0)
                {
                    // Half the time a fresh instance. The reassignment destroys the old one, and
                    // its ports stop counting.
                    instance = std::make_unique<Lv2Instance> (plugin);
                    ASSERT_TRUE (instance->ok());
                    history += " fresh";
                }
                // Restores a copy, keeping the stored state untouched for later draws.
                auto copy = state;
                // The ports as they are now count as seen, so writes made before the restore are
                // not taken as new ones; only later writes are.
                for (const auto& symbol : symbols)
                    seen[symbol] = instance->control (symbol);
                ASSERT_EQ (instance->restore (copy, portsInState), LV2_STATE_SUCCESS);
                expected = values;
                // Restored values are compared within 1e-5 of the control's range instead of to
                // the bit; for a range of 0 to 100 that allows 0.001.
                for (auto& [symbol, value] : expected)
                    value.exact = false;
                history += " restore";
                break;
            }
            case 6:
                instance->restart();
                history += " restart";
                break;
            default:
            {
                look();
                // 1 to 3000 frames, never zero, often past the 256-frame blocks used elsewhere.
                const int frames = 1 + below (3000);
                auto left = sine (frames, step);
                // Different offsets give the two channels different phases.
                auto right = sine (frames, 3 * step + 1);
                instance->run (left, right);
                history += " run " + std::to_string (frames);
                for (size_t i = 0; i < left.size(); ++i)
                    ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << history;
                for (const auto& symbol : symbols)
                {
                    const auto& want = expected[symbol];
                    const auto& range = inputs.at (symbol);
                    if (want.exact)
                        ASSERT_EQ (instance->shown (symbol), want.value) << symbol << " after" << history;
                    else
                        ASSERT_NEAR (instance->shown (symbol), want.value,
                                     1.0e-5f * (range.maximum - range.minimum))
                            << symbol << " after" << history;
                }
                // Cleared after each checked run, so a failure prints only the steps since the
                // previous successful run.
                history.clear();
                break;
            }
        }
    }
}

/** What a fresh instance makes of 1.5 s of a sine at a transport tempo, with tempo lock on or off. */
std::vector<float> renderAtTempo (const PluginRow& plugin, float bpm, bool locked)
{
    Lv2Instance instance (plugin);
    if (!instance.ok())
        return {};
    instance.control (plugin.tempoLock) = locked ? 1.0f : 0.0f;
    std::vector<float> rendered;
    // 144 blocks of 512 frames make 73728 frames, 1.536 s at 48 kHz. Each block carries a tempo
    // event at frame 0.
    for (int block = 0; block < 144; ++block)
    {
        auto left = sine (512, block * 512);
        auto right = left;
        instance.addTempo (bpm);
        instance.run (left, right);
        rendered.insert (rendered.end(), left.begin(), left.end());
    }
    return rendered;
}

TEST_P (Lv2Host, TempoLockFollowsTheTransportTempo)
{
    const auto& plugin = GetParam();
    const auto slowUnlocked = renderAtTempo (plugin, 60.0f, false);
    ASSERT_FALSE (slowUnlocked.empty());
    // Unlocked, the 60 and 200 BPM renders must match sample for sample. Locked, they must differ.
    EXPECT_EQ (slowUnlocked, renderAtTempo (plugin, 200.0f, false))
        << "without tempo lock the tempo is not heard";
    EXPECT_NE (renderAtTempo (plugin, 60.0f, true), renderAtTempo (plugin, 200.0f, true));
}

INSTANTIATE_TEST_SUITE_P (Plugins, Lv2Host, ::testing::ValuesIn (kPlugins), rowName);
// Every plug-in twice: once with a host that writes saved port values back after a restore, once
// with one that leaves them.
INSTANTIATE_TEST_SUITE_P (Plugins, Lv2RandomHost,
                          ::testing::Combine (::testing::ValuesIn (kPlugins),
                                              ::testing::Values (true, false)),
                          [] (const auto& row)
                          {
                              return std::string (std::get<0> (row.param).name) +
                                     (std::get<1> (row.param) ? "_portsInState" : "_portsLeftAlone");
                          });

#ifdef ZT_LV2_BRIMMEL
TEST (Lv2Brimmel, NoteOnSwitchesItsStepAndOctaveAndTheOutputControlsShowThem)
{
    // The row is found by name, because kPlugins holds only the bundles that were built.
    const PluginRow* brimmel = nullptr;
    for (const auto& plugin : kPlugins)
        if (std::string (plugin.name) == "brimmel")
            brimmel = &plugin;
    ASSERT_NE (brimmel, nullptr);
    Lv2Instance instance (*brimmel);
    ASSERT_TRUE (instance.ok());
    instance.run();
    ASSERT_EQ (instance.shown ("p4"), 0.0f);

    // E5 (note 76): scale step 4, one octave up.
    instance.addMidi (10, 0x90, 76, 100);
    {
        // The note is added at frame 10 of this block, and the run that takes it in must not
        // allocate.
        std::vector<float> left (256), right (256);
        const zt::test::ScopedAllocationCounter allocations;
        instance.run (left, right);
        EXPECT_EQ (allocations.count(), 0u) << "the audio thread allocated";
    }
    for (int block = 0; block < 3; ++block)
        instance.run();
    EXPECT_EQ (instance.shown ("p4"), 1.0f);
    EXPECT_EQ (instance.shown ("octave"), 1.0f);
    // The plug-in reports the step through p4_out only; the input port's memory stays as the host
    // left it.
    EXPECT_EQ (instance.control ("p4"), 0.0f) << "the host's own port is the host's";
}
#endif

/** Children of a window as the X server sees them now. */
unsigned int childCount (Display* display, Window window)
{
    // Makes the server finish the UI's pending window requests before the tree is read.
    XSync (display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return count;
}

// Replaces Xlib's default handler, which exits the process, so an X error only makes the failing
// call return.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** The width of a window's only child, 0 without one. */
unsigned int childWidth (Display* display, Window window)
{
    XSync (display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Returns 0 for no child as well as for several.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0 || count != 1)
        return 0;
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, children[0], &attributes);
    XFree (children);
    return static_cast<unsigned int> (attributes.width);
}

/** What the UI wrote to the host's ports. */
struct Writes
{
    std::map<std::uint32_t, float> last;

    // Keeps only plain float writes (protocol 0, four bytes). A later write to a port replaces the
    // earlier one.
    static void write (LV2UI_Controller c, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                       const void* buffer)
    {
        if (format == 0 && size == sizeof (float))
            static_cast<Writes*> (c)->last[port] = *static_cast<const float*> (buffer);
    }
};

TEST_P (Lv2EditorHost, OpensAndClosesInTheHostWindowWhileProcessingAndShowsTheHostWhatThePluginChanged)
{
    const auto& plugin = GetParam();
    // Installed before the display opens, so it covers every call that follows.
    XSetErrorHandler (&ignoreXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display: CTest runs this test under xvfb-run";

    Lv2Instance instance (plugin);
    ASSERT_TRUE (instance.ok());
    // A separate instance saves a state with outgain at -7.5, to be restored into the processing
    // instance later.
    SavedState saved;
    {
        Lv2Instance source (plugin);
        source.control ("outgain") = -7.5f;
        source.run();
        saved = source.save();
    }

    const auto entry = reinterpret_cast<const LV2UI_Descriptor* (*) (std::uint32_t)> (
        dlsym (instance.library, "lv2ui_descriptor"));
    ASSERT_NE (entry, nullptr);
    const auto* ui = entry (0);
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (std::string (ui->URI), std::string (plugin.uri) + ":UI");
    // The test drives the UI only through idle calls, so it requires the idle interface.
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Resets stop and starts a thread running 256-frame blocks until stop is set. Stop and join it
    // before this thread touches the instance.
    const auto startAudio = [&]
    {
        stop = false;
        return std::thread (
            [&]
            {
                while (!stop.load())
                {
                    auto left = sine (256, blocks.load() * 256);
                    auto right = left;
                    instance.run (left, right);
                    blocks.fetch_add (1);
                }
            });
    };
    auto audio = startAudio();

    Writes writes;
    // The X window id goes in the parent feature's data pointer.
    const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (window) };
    // Instance access gives the UI the plug-in handle the audio thread is running.
    const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, instance.handle };
    const LV2_Feature mapFeature { LV2_URID__map, &uriMap.feature };
    // The second time the host asks for twice the size through ui:scaleFactor.
    float scale = 2.0f;
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, uriMap (LV2_UI__scaleFactor), sizeof (float), uriMap (LV2_ATOM__Float),
          &scale },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const auto outgain = instance.ports.index.at ("outgain");
    // The editor window's width in each cycle, compared after both.
    unsigned int widths[2] {};

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        // Cycle 0 opens at the default size, cycle 1 with ui:scaleFactor 2. In cycle 0 the null in
        // slot 3 ends the list there.
        const LV2_Feature* features[] { &parent, &access, &mapFeature, cycle == 1 ? &optionsFeature : nullptr,
                                        nullptr };
        LV2UI_Widget widget = nullptr;
        auto* handle =
            ui->instantiate (ui, plugin.uri, plugin.bundle, &Writes::write, &writes, &widget, features);
        ASSERT_NE (handle, nullptr);
        EXPECT_NE (widget, nullptr);
        // Idles up to 20000 times, until the editor's window is the host window's only child.
        for (int round = 0; round < 20000 && childCount (display, window) != 1; ++round)
            idle->idle (handle);
        EXPECT_EQ (childCount (display, window), 1u) << "cycle " << cycle;
        widths[cycle] = childWidth (display, window);

        if (cycle == 0)
        {
            // A restore (never during run) reaches the host's port through the UI.
            stop = true;
            // The audio thread is joined before the restore, so restore and run never overlap.
            audio.join();
            ASSERT_EQ (instance.restore (saved), LV2_STATE_SUCCESS);
            audio = startAudio();
            // The UI must notice the restored value and report it through the host's write
            // function.
            for (int round = 0; round < 20000 && !writes.last.contains (outgain); ++round)
                idle->idle (handle);
            ASSERT_TRUE (writes.last.contains (outgain));
            EXPECT_NEAR (writes.last[outgain], -7.5f, 1.0e-5f);

            // So does a step a MIDI note switched on the audio thread.
            if (plugin.receivesMidi)
            {
                const auto step = instance.ports.index.at ("p4");
                stop = true;
                audio.join();
                // Note 76 at frame 0. This thread runs the block that takes it in, while the audio
                // thread is stopped.
                instance.addMidi (0, 0x90, 76, 100);
                instance.run();
                audio = startAudio();
                for (int round = 0; round < 20000 && !writes.last.contains (step); ++round)
                    idle->idle (handle);
                EXPECT_EQ (writes.last[step], 1.0f) << "the host's p4 control does not show the note";
            }
        }
        // Cleanup must remove the editor's window from the host window before the next cycle opens
        // a new one.
        ui->cleanup (handle);
        EXPECT_EQ (childCount (display, window), 0u) << "cycle " << cycle;
    }
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (widths[0], 0u);
    // With scale 2 the editor must be exactly twice as wide as at the default.
    EXPECT_EQ (widths[1], 2 * widths[0]) << "the scale factor did not reach the editor";

    // No widget pointer and no URID map: the UI must refuse and return null.
    const LV2_Feature* features[] { &parent, &access, nullptr };
    EXPECT_EQ (ui->instantiate (ui, plugin.uri, plugin.bundle, &Writes::write, &writes, nullptr, features),
               nullptr);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

// Runs the editor checks for each built bundle.
INSTANTIATE_TEST_SUITE_P (Plugins, Lv2EditorHost, ::testing::ValuesIn (kPlugins), rowName);
} // namespace
