// zt_peers: our three LV2 plug-ins against the plug-ins a Linux user would otherwise pick, in one interleaved
// run. Every round measures every configuration once, each in a process of its own (this program again, with
// --measure), which renders the same stereo signal through three fresh instances and reports the CPU time the
// thread spent inside run(), per frame. A configuration's figure is its minimum over the rounds; the ratio
// ours / peer is taken per channel-sample, since a mono peer does half the work of a stereo frame.
//
//   zt_peers [--lv2 DIR] [--rounds N] [--seconds S] [--only WORD]
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Sample rate of every render here; it also goes to the plug-ins as the parameters:sampleRate
// option and to lilv_plugin_instantiate.
constexpr double kRate = 48000.0;
// Largest block handed to run(); a render's last block can be shorter, which is why the minimum
// block length stated to plug-ins is 1.
constexpr std::uint32_t kBlock = 256;
// Each measuring process makes this many instances in turn and keeps the lowest figure, so one
// slow instance does not raise the result.
constexpr int kInstancesPerProcess = 3;
// A configuration whose process fails is started again at most this many times before the whole
// run ends.
constexpr int kAttempts = 3;
// Our plug-ins' URIs are this prefix followed by the plug-in's name, as uriOf builds them.
constexpr const char* kOursUri = "https://zentrobel.com/plugins/";
constexpr const char* kSystemLv2 = "/usr/lib/lv2";

// One control port's setting: the port is found by its symbol and set to value before the first
// run().
struct Control
{
    const char* symbol;
    float value;
};

/** A plug-in: ours are found in the folder given with --lv2 (<name>.lv2), the peers in the system's. */
struct Plugin
{
    const char* name;
    const char* bundle;  // a peer's folder in kSystemLv2; ours: none
    const char* uri;     // a peer's URI; ours: kOursUri + name
    int channels;        // channels it processes in each frame
    const char* package; // the Debian package a peer comes from
};

// Ours leave bundle, uri and package null, so bundleFolder and uriOf derive them from the name;
// the peers state all three.
constexpr Plugin kTamblor { "tamblor", nullptr, nullptr, 2, nullptr };
constexpr Plugin kBrimmel { "brimmel", nullptr, nullptr, 2, nullptr };
constexpr Plugin kLagwell { "lagwell", nullptr, nullptr, 2, nullptr };
constexpr Plugin kZamGrains { "zamgrains", "ZamGrains.lv2", "urn:zamaudio:ZamGrains", 1, "zam-plugins" };
constexpr Plugin kCalfVintage { "calfvintage", "calf.lv2", "http://calf.sourceforge.net/plugins/VintageDelay",
                                2, "calf-plugins" };
constexpr Plugin kSwhReverse { "swhrev", "revdelay-swh.lv2", "http://plugin.org.uk/swh-plugins/revdelay", 1,
                               "swh-lv2" };

/** One plug-in at one setting, named "<plug-in>_<setting>". */
struct Configuration
{
    // The name is what --measure takes and the key of compare's results, e.g. "brimmel_busy".
    std::string name;
    const Plugin* plugin;
    std::vector<Control> controls;
};

/** Each plug-in at its defaults and at a busy setting. Our controls are in the units the panel shows
    (lagwell's "modshape" 1 is the triangle); the peers' busy settings load them as ours are loaded (more
    grains, both heads moving, overlapping segments), and swh's reverse delay plays 1 s segments. */
const std::vector<Configuration>& configurations()
{
    // Builds each row's name as "<plug-in>_<setting>" and points at the constant Plugin, which
    // outlives every Configuration.
    const auto row = [] (const Plugin& p, const char* setting, std::vector<Control> controls) {
        return Configuration { std::string (p.name) + "_" + setting, &p, std::move (controls) };
    };
    // Built once on the first call and never changed afterwards, so the pointers that
    // configurationNamed and compare hand out stay valid for the whole process.
    static const std::vector<Configuration> all {
        row (kTamblor, "default", {}),
        row (kTamblor, "busy", { { "overlap", 100.0f } }),
        row (kBrimmel, "default", {}),
        row (kBrimmel, "busy", { { "density", 200.0f } }),
        row (kLagwell, "default", {}),
        row (kLagwell, "busy",
             { { "twohead", 1.0f },
               { "moddepth", 100.0f },
               { "modspeed", 0.631f },
               { "modshape", 1.0f },
               { "modphase", 90.0f },
               { "envelopemod", 50.0f },
               { "feedback", 60.0f },
               { "lowpassfreq", 5024.0f } }),
        row (kZamGrains, "default", {}),
        row (kZamGrains, "busy", { { "grains", 8.0f }, { "gs", 2.0f }, { "time", 500.0f } }),
        row (kCalfVintage, "default", {}),
        row (kCalfVintage, "busy", { { "medium", 2.0f }, { "feedback", 0.6f }, { "amount", 1.0f } }),
        row (kSwhReverse, "default", { { "delay_time", 1.0f }, { "dry_level", -70.0f } }),
        row (kSwhReverse, "busy",
             { { "delay_time", 1.0f }, { "xfade_samp", 5000.0f }, { "feedback", 0.5f } }),
    };
    return all;
}

/** Ours and the peer each is compared with. */
constexpr std::array<std::pair<const char*, const char*>, 3> kPairs { {
    { "brimmel", "zamgrains" },
    { "lagwell", "calfvintage" },
    { "tamblor", "swhrev" },
} };
// Order of the figures in each pair's part of the summary line: default first, then busy.
constexpr std::array<const char*, 2> kSettings { "default", "busy" };

// Status 1 is a setup failure, 2 a usage error; measureInProcess does not retry a child that exits
// with 1.
[[noreturn]] void fail (int status, const std::string& message)
{
    std::fprintf (stderr, "zt_peers: %s\n", message.c_str());
    std::exit (status);
}

bool isFolder (const std::string& path)
{
    struct stat info
    {
    };
    return stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

// Ours are <name>.lv2 in the folder given with --lv2, e.g. "brimmel" in "~/.lv2" gives
// "~/.lv2/brimmel.lv2"; a peer's is its bundle inside kSystemLv2.
std::string bundleFolder (const Plugin& p, const std::string& ours)
{
    return p.bundle == nullptr ? ours + "/" + p.name + ".lv2" : std::string (kSystemLv2) + "/" + p.bundle;
}

std::string uriOf (const Plugin& p)
{
    return p.uri == nullptr ? std::string (kOursUri) + p.name : p.uri;
}

//==============================================================================
// The signal every configuration renders: a sine sweep under bursts of pink noise, different in each
// channel, at a level that keeps every plug-in out of clipping. The same numbers in every process.

std::vector<float> makeSignal (double seconds, int channel)
{
    // Truncated to whole frames: 10 s gives 480000 frames, 0.1 s gives 4800.
    const auto frames = static_cast<std::size_t> (seconds * kRate);
    std::vector<float> out (frames);
    // The channels differ in sweep range and burst rate, so a stereo plug-in never sees two
    // identical channels.
    const double low = channel == 0 ? 100.0 : 150.0;
    const double high = channel == 0 ? 8000.0 : 6000.0;
    const double burstsPerSecond = channel == 0 ? 2.0 : 3.0;
    std::uint32_t noise = channel == 0 ? 0x2545f491u : 0x9e3779b9u;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0; // pink from white (Paul Kellet's economy filter)
    // The sweep's frequency and the bursts' envelope move by a constant factor and rotation per sample.
    double radiansPerSample = 2.0 * std::numbers::pi * low / kRate;
    // Multiplying the phase step by this once per sample raises it by high / low over the whole
    // signal, an exponential sweep; for the left channel over 10 s that is the 480000th root of
    // 80.
    const double sweepStep = std::pow (high / low, 1.0 / static_cast<double> (frames));
    // The envelope is burstY squared, the square of the sine of an angle that turns by pi *
    // burstsPerSecond per second; sin² repeats every pi, so the left channel gets 2 bursts each
    // second.
    const double burstTurn = std::numbers::pi * burstsPerSecond / kRate;
    const double burstCos = std::cos (burstTurn), burstSin = std::sin (burstTurn);
    // Starting at angle 0 makes the first sample's envelope 0, so every signal opens on the sweep
    // alone.
    double burstX = 1.0, burstY = 0.0; // cos and sin of the bursts' angle
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        phase += radiansPerSample;
        radiansPerSample *= sweepStep;
        // A 32-bit xorshift step; because the seed is fixed per channel, every process renders
        // bit-identical input.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Scales the 32-bit state by 2^32 to [0, 1), then maps it to [-1, 1).
        const double white = static_cast<double> (noise) / 4294967296.0 * 2.0 - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        const double pink = (b0 + b1 + b2 + white * 0.1848) * 0.25;
        // Sine at 0.15 plus scaled pink noise at 0.15 times an envelope between 0 and 1.
        out[i] = static_cast<float> (0.15 * std::sin (phase) + 0.15 * pink * burstY * burstY);
        // Rotates the point (burstX, burstY) by the fixed angle using the precomputed cos and sin,
        // so no trigonometric call is made per sample.
        const double x = burstX * burstCos - burstY * burstSin;
        burstY = burstY * burstCos + burstX * burstSin;
        burstX = x;
    }
    return out;
}

//==============================================================================
// The host: what it offers every plug-in (URIDs, options, a log), and one timed render.

std::mutex uridLock;
// URID n is the string at index n - 1, so the ids start at 1 and 0 is never handed out.
std::vector<std::string> uridNames;

// Linear search: a URI already mapped gets its old id back, a new one is appended; the lock
// serialises map and unmap on the shared table.
LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    const std::scoped_lock hold (uridLock);
    const auto found = std::find (uridNames.begin(), uridNames.end(), uri);
    if (found != uridNames.end())
        return static_cast<LV2_URID> (found - uridNames.begin() + 1);
    uridNames.emplace_back (uri);
    return static_cast<LV2_URID> (uridNames.size());
}

const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    const std::scoped_lock hold (uridLock);
    // Any id that was never handed out, including 0, unmaps to null.
    return urid >= 1 && urid <= uridNames.size() ? uridNames[urid - 1].c_str() : nullptr;
}

// Ignores the message type; in a measuring process stderr is the pipe, so a plug-in's last log
// line can appear in the failure report.
int logVprintf (LV2_Log_Handle, LV2_URID, const char* format, va_list args)
{
    return std::vfprintf (stderr, format, args);
}

int logPrintf (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list args;
    va_start (args, format);
    const int written = logVprintf (handle, type, format, args);
    va_end (args);
    return written;
}

// Only the calling thread's CPU time, so waiting and other threads' work are left out of the
// figures.
double threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1e9 + static_cast<double> (now.tv_nsec);
}

/** Owns lilv's world for one plug-in. */
struct World
{
    // The world lives as long as this object; nodes made with node() are collected so that
    // freeNodes can release them in one go.
    LilvWorld* world = lilv_world_new();
    ~World() { lilv_world_free (world); }
    LilvNode* node (const char* uri) { return nodes.emplace_back (lilv_new_uri (world, uri)); }
    std::vector<LilvNode*> nodes;
    void freeNodes()
    {
        for (auto* n : nodes)
            lilv_node_free (n);
        nodes.clear();
    }
};

/** Renders the signal through fresh instances of one configuration; the best instance's CPU time inside
    run(), in nanoseconds per frame. No plug-in (the configuration "clock") times the clock reads alone. */
double measure (const Configuration* c, const std::string& ours, double seconds)
{
    const std::array<std::vector<float>, 2> signal { makeSignal (seconds, 0), makeSignal (seconds, 1) };
    const auto frames = signal[0].size();
    // Rounds up: 4800 frames make 19 blocks, the last of 192 frames, which blockAt(18) returns as
    // 4800 - 18 * 256.
    const auto blocks = (frames + kBlock - 1) / kBlock;
    const auto blockAt = [&] (std::size_t b)
    { return static_cast<std::uint32_t> (std::min<std::size_t> (kBlock, frames - b * kBlock)); };

    // The clock configuration makes the same two clock reads per block as a real render, with
    // nothing between them, so its figure is the timing's own cost per frame.
    if (c == nullptr)
    {
        double best = std::numeric_limits<double>::infinity();
        for (int pass = 0; pass < kInstancesPerProcess; ++pass)
        {
            double spent = 0.0;
            for (std::size_t b = 0; b < blocks; ++b)
            {
                const double before = threadCpuNanoseconds();
                spent += threadCpuNanoseconds() - before;
            }
            best = std::min (best, spent / static_cast<double> (frames));
        }
        return best;
    }

    World w;
    // Only the one bundle is loaded beyond the specifications and classes, so other installed
    // plug-ins play no part.
    lilv_world_load_specifications (w.world);
    lilv_world_load_plugin_classes (w.world);
    const std::string folder = bundleFolder (*c->plugin, ours) + "/";
    LilvNode* bundle = lilv_new_file_uri (w.world, nullptr, folder.c_str());
    lilv_world_load_bundle (w.world, bundle);
    lilv_node_free (bundle);
    const std::string uri = uriOf (*c->plugin);
    LilvNode* uriNode = lilv_new_uri (w.world, uri.c_str());
    // The plug-in object belongs to the world; it stays usable until w is destroyed at the end of
    // this function.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (w.world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
        fail (1, "no plug-in " + uri + " in " + folder);

    // The features: URIDs, the options a host states about its blocks, a log.
    LV2_URID_Map map { nullptr, mapUri };
    LV2_URID_Unmap unmap { nullptr, unmapUri };
    LV2_Log_Log log { nullptr, logPrintf, logVprintf };
    float rate = static_cast<float> (kRate);
    std::int32_t smallest = 1, largest = kBlock, nominal = kBlock, sequenceBytes = 65536;
    // Each option states the atom type of its value: the rate is a float, the block sizes and the
    // sequence size are ints.
    const LV2_URID atomFloat = mapUri (nullptr, LV2_ATOM__Float), atomInt = mapUri (nullptr, LV2_ATOM__Int);
    const auto option = [] (const char* key, LV2_URID type, std::uint32_t size, const void* value)
    { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, key), size, type, value }; };
    // The list ends with an all-empty option, as the options interface expects.
    const LV2_Options_Option options[] {
        option (LV2_PARAMETERS__sampleRate, atomFloat, sizeof rate, &rate),
        option (LV2_BUF_SIZE__minBlockLength, atomInt, sizeof smallest, &smallest),
        option (LV2_BUF_SIZE__maxBlockLength, atomInt, sizeof largest, &largest),
        option (LV2_BUF_SIZE__nominalBlockLength, atomInt, sizeof nominal, &nominal),
        option (LV2_BUF_SIZE__sequenceSize, atomInt, sizeof sequenceBytes, &sequenceBytes),
        LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap },
        logFeature { LV2_LOG__log, &log },
        optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) },
        boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr },
        powerOfTwoFeature { LV2_BUF_SIZE__powerOf2BlockLength, nullptr };
    // Null-terminated, as lilv_plugin_instantiate expects; the check below skips that last entry.
    const LV2_Feature* const features[] { &mapFeature,     &unmapFeature,      &logFeature, &optionsFeature,
                                          &boundedFeature, &powerOfTwoFeature, nullptr };

    // A required feature this host neither offers nor accepts ends the run before any instance is
    // made.
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    LILV_FOREACH (nodes, i, required)
    {
        const std::string_view feature = lilv_node_as_uri (lilv_nodes_get (required, i));
        const bool offered = std::any_of (std::begin (features), std::end (features) - 1,
                                          [&] (const LV2_Feature* f) { return feature == f->URI; });
        // These three are accepted without being offered: they carry no data the host must pass,
        // and inPlaceBroken is met because inputs and outputs are separate buffers.
        if (!offered && feature != LV2_CORE__hardRTCapable && feature != LV2_CORE__inPlaceBroken &&
            feature != LV2_CORE__isLive)
            fail (1,
                  uri + " needs the feature " + std::string (feature) + ", which this host does not offer");
    }
    lilv_nodes_free (required);

    // The ports: audio in and out, controls at their defaults and the configuration's values, an empty event
    // sequence on every atom input.
    enum class Kind
    {
        audioIn,
        audioOut,
        control,
        atomIn,
        atomOut,
        cv,
        none
    };
    const std::uint32_t portCount = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimum (portCount), maximum (portCount), defaults (portCount);
    // NaN marks a port for which the plug-in states no minimum, maximum or default.
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
    std::vector<Kind> kinds (portCount, Kind::none);
    std::vector<float> controls (portCount, 0.0f);
    LilvNode* audioPort = w.node (LV2_CORE__AudioPort);
    LilvNode* controlPort = w.node (LV2_CORE__ControlPort);
    LilvNode* cvPort = w.node (LV2_CORE__CVPort);
    LilvNode* atomPort = w.node (LV2_ATOM__AtomPort);
    LilvNode* inputPort = w.node (LV2_CORE__InputPort);
    LilvNode* optional = w.node (LV2_CORE__connectionOptional);
    int audioIns = 0, audioOuts = 0;
    for (std::uint32_t p = 0; p < portCount; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        // A port not marked as input is treated as output, which decides audio direction and atom
        // direction.
        const bool input = lilv_port_is_a (plugin, port, inputPort);
        if (lilv_port_is_a (plugin, port, audioPort))
        {
            kinds[p] = input ? Kind::audioIn : Kind::audioOut;
            ++(input ? audioIns : audioOuts);
        }
        else if (lilv_port_is_a (plugin, port, controlPort))
        {
            kinds[p] = Kind::control;
            // A control starts at its default, or its minimum if it has none, or 0 if it has
            // neither.
            controls[p] = !std::isnan (defaults[p])  ? defaults[p]
                          : !std::isnan (minimum[p]) ? minimum[p]
                                                     : 0.0f;
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
            kinds[p] = input ? Kind::atomIn : Kind::atomOut;
        else if (lilv_port_is_a (plugin, port, cvPort))
            kinds[p] = Kind::cv;
        else if (!lilv_port_has_property (plugin, port, optional))
            fail (1, uri + ": port " + std::to_string (p) + " is of a kind this host does not know");
    }
    w.freeNodes();
    // ins and outs hold two buffers each, so only one or two audio ports in each direction can be
    // connected.
    if (audioIns < 1 || audioIns > 2 || audioOuts < 1 || audioOuts > 2)
        fail (1, uri + ": " + std::to_string (audioIns) + " audio inputs and " + std::to_string (audioOuts) +
                     " outputs; this host plays mono or stereo");
    // The configuration's settings override the defaults; a symbol that is missing or names a
    // non-control port ends the run.
    for (const auto& control : c->controls)
    {
        LilvNode* symbol = lilv_new_string (w.world, control.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        if (port == nullptr || kinds[lilv_port_get_index (plugin, port)] != Kind::control)
            fail (1, uri + " has no control port '" + control.symbol + "'");
        controls[lilv_port_get_index (plugin, port)] = control.value;
    }
    // Plug-ins may write their output control ports, so each new instance starts from this copy
    // again.
    const std::vector<float> startControls = controls;

    std::array<std::vector<float>, 2> ins { std::vector<float> (kBlock), std::vector<float> (kBlock) };
    std::array<std::vector<float>, 2> outs { std::vector<float> (kBlock), std::vector<float> (kBlock) };
    std::vector<float> cv (kBlock, 0.0f);
    constexpr std::size_t kSequenceCapacity = 65536;
    // Stored as 64-bit words so the sequences are 8-byte aligned, as atoms need; 65536 bytes make
    // 8192 words.
    std::vector<std::uint64_t> atomIn (kSequenceCapacity / 8), atomOut (kSequenceCapacity / 8);
    auto* sequenceIn = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
    auto* sequenceOut = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    const LV2_URID sequenceType = mapUri (nullptr, LV2_ATOM__Sequence);
    const LV2_URID chunkType = mapUri (nullptr, LV2_ATOM__Chunk);

    double best = std::numeric_limits<double>::infinity();
    for (int pass = 0; pass < kInstancesPerProcess; ++pass)
    {
        // A fresh instance each pass, so no pass starts with filled delay lines or grain state
        // left by an earlier one.
        LilvInstance* instance = lilv_plugin_instantiate (plugin, kRate, features);
        if (instance == nullptr)
            fail (1, uri + " could not be instantiated");
        controls = startControls;
        // in and out count audio ports in port order, so the first audio input reads ins[0] (left)
        // and the second ins[1]; every atom input shares one sequence, every CV port the zeroed cv
        // buffer.
        for (std::uint32_t p = 0, in = 0, out = 0; p < portCount; ++p)
        {
            void* where = nullptr;
            switch (kinds[p])
            {
                case Kind::audioIn:
                    where = ins[in++].data();
                    break;
                case Kind::audioOut:
                    where = outs[out++].data();
                    break;
                case Kind::control:
                    where = &controls[p];
                    break;
                case Kind::atomIn:
                    where = sequenceIn;
                    break;
                case Kind::atomOut:
                    where = sequenceOut;
                    break;
                case Kind::cv:
                    where = cv.data();
                    break;
                case Kind::none:
                    break;
            }
            lilv_instance_connect_port (instance, p, where);
        }
        lilv_instance_activate (instance);

        double spent = 0.0;
        for (std::size_t b = 0; b < blocks; ++b)
        {
            const std::uint32_t count = blockAt (b);
            // A mono plug-in takes the left channel.
            for (int ch = 0; ch < audioIns; ++ch)
                std::copy_n (signal[static_cast<std::size_t> (ch)].data() + b * kBlock, count,
                             ins[static_cast<std::size_t> (ch)].data());
            // Reset before every block: the input is an empty sequence whose size is just its body
            // header, and the output's size is set to the space the plug-in may write, which it
            // overwrites with what it wrote.
            sequenceIn->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
            sequenceIn->body = { 0, 0 };
            sequenceOut->atom = { kSequenceCapacity - sizeof (LV2_Atom), chunkType };

            // Only run() is timed; the copying and the sequence resets stay outside.
            const double before = threadCpuNanoseconds();
            lilv_instance_run (instance, count);
            spent += threadCpuNanoseconds() - before;
        }
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        // spent covers every frame, including a short last block, so dividing by frames gives the
        // mean for this instance.
        best = std::min (best, spent / static_cast<double> (frames));
    }
    return best;
}

//==============================================================================
// The run: every configuration once per round, each in a process of its own.

struct Options
{
    std::string lv2;
    // Defaults: 12 rounds over 10 s of signal; lv2 is filled in by parse.
    int rounds = 12;
    double seconds = 10.0;
    std::string only;
    // Set only in the child processes that measureInProcess starts.
    std::optional<std::string> measureOnly; // --measure NAME: one process's part
};

[[noreturn]] void usageError (const std::string& message)
{
    fail (2, message + " (try --help)");
}

constexpr const char* kUsage =
    "usage: zt_peers [--lv2 DIR] [--rounds N] [--seconds S] [--only WORD]\n"
    "Times run() of our LV2 plug-ins (tamblor.lv2, brimmel.lv2, lagwell.lv2 in DIR, default ~/.lv2) and of\n"
    "their peers (ZamGrains, Calf Vintage Delay, swh Reverse Delay in /usr/lib/lv2), at their defaults and "
    "at\n"
    "a busy setting, in N interleaved rounds (default 12) over S seconds of stereo 48 kHz (default 10), in\n"
    "blocks of 256. --only keeps the configurations whose name holds WORD. Prints ns per frame and per\n"
    "channel-sample, the ratios ours / peer per channel-sample, and a last line with every ratio.\n";

// The number must take up the whole text and fall within [low, high] inclusive: "12x" and "0" fail
// for --rounds, and a NaN fails both comparisons.
template <typename T>
T numberAfter (const char* option, const char* text, T low, T high)
{
    T value {};
    const std::string_view s (text);
    const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), value);
    if (error != std::errc {} || end != s.data() + s.size() || !(value >= low && value <= high))
    {
        char range[64];
        std::snprintf (range, sizeof range, "from %g to %g", static_cast<double> (low),
                       static_cast<double> (high));
        usageError (std::string (option) + " needs a number " + range + ", not '" + text + "'");
    }
    return value;
}

// Every option takes a value; a repeated option keeps the last value, and --help prints the usage
// and exits with 0 before the rest is read.
Options parse (int argc, char** argv)
{
    Options o;
    const char* home = std::getenv ("HOME");
    // Without HOME the default falls back to "./.lv2".
    o.lv2 = std::string (home != nullptr ? home : ".") + "/.lv2";
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help")
        {
            std::fputs (kUsage, stdout);
            std::exit (0);
        }
        const bool takesValue =
            a == "--lv2" || a == "--rounds" || a == "--seconds" || a == "--only" || a == "--measure";
        if (!takesValue)
            usageError ("unknown option '" + std::string (a) + "'");
        if (i + 1 >= argc)
            usageError (std::string (a) + " needs a value");
        const char* value = argv[++i];
        if (a == "--lv2")
            o.lv2 = value;
        else if (a == "--rounds")
            o.rounds = numberAfter<int> ("--rounds", value, 1, 1000);
        else if (a == "--seconds")
            o.seconds = numberAfter<double> ("--seconds", value, 0.1, 600.0);
        else if (a == "--only")
            o.only = value;
        else
            o.measureOnly = value;
    }
    return o;
}

// Null for any name not in the table, including "clock", which measure takes as no plug-in.
const Configuration* configurationNamed (std::string_view name)
{
    for (const auto& c : configurations())
        if (name == c.name)
            return &c;
    return nullptr;
}

/** Runs this program with --measure for one configuration ("clock": none) and reads its figure. A process
    that fails is reported and run again, up to kAttempts times. */
double measureInProcess (const std::string& self, const std::string& name, const Options& o,
                         std::vector<std::string>& failures)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        // The child's stdout and stderr both go into this pipe, so the parent reads the figure and
        // anything the plug-in printed together.
        int pipeEnds[2];
        if (pipe (pipeEnds) != 0)
            fail (1, "cannot make a pipe: " + std::string (std::strerror (errno)));
        const pid_t child = fork();
        if (child < 0)
            fail (1, "cannot start a process: " + std::string (std::strerror (errno)));
        if (child == 0)
        {
            dup2 (pipeEnds[1], STDOUT_FILENO);
            dup2 (pipeEnds[1], STDERR_FILENO);
            close (pipeEnds[0]);
            close (pipeEnds[1]);
            char seconds[32];
            std::snprintf (seconds, sizeof seconds, "%g", o.seconds);
            // The child gets only what measuring needs; --rounds and --only matter to the parent
            // alone.
            execl (self.c_str(), self.c_str(), "--measure", name.c_str(), "--lv2", o.lv2.c_str(), "--seconds",
                   seconds, static_cast<char*> (nullptr));
            std::fprintf (stderr, "cannot run %s\n", self.c_str());
            // _exit leaves out the atexit handlers and stdio flushing of the parent's copied
            // state; status 127 is not 1, so the parent tries again.
            _exit (127);
        }
        close (pipeEnds[1]);
        std::string text;
        char chunk[4096];
        // Reads until end of file; a read interrupted by a signal is repeated, any other error
        // stops reading.
        for (ssize_t got; (got = read (pipeEnds[0], chunk, sizeof chunk)) != 0;)
            if (got > 0)
                text.append (chunk, static_cast<std::size_t> (got));
            else if (errno != EINTR)
                break;
        close (pipeEnds[0]);
        int status = 0;
        // Waiting only after reading to end of file keeps a child that writes more than the pipe
        // holds from blocking forever.
        waitpid (child, &status, 0);

        // The figure is the line "ns_per_frame X"; anything else the process printed is the plug-in's.
        const auto at = text.rfind ("ns_per_frame ");
        if (WIFEXITED (status) && WEXITSTATUS (status) == 0 && at != std::string::npos)
            return std::strtod (text.c_str() + at + 13, nullptr);

        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        // If no newline is left, find_last_of gives npos and npos + 1 wraps to 0, so the whole
        // text is the last line.
        const std::string lastLine = text.substr (text.find_last_of ('\n') + 1);
        const std::string how = WIFSIGNALED (status) ? "signal " + std::to_string (WTERMSIG (status))
                                                     : "exit " + std::to_string (WEXITSTATUS (status));
        failures.push_back (name + ": " + how + (lastLine.empty() ? "" : ": " + lastLine));
        std::fprintf (stderr, "zt_peers: process failed: %s\n", failures.back().c_str());
        // A plug-in that is missing or refused fails the same way every time: no point in trying again.
        if (WIFEXITED (status) && WEXITSTATUS (status) == 1)
            break;
    }
    // Reached when every attempt has failed or a failure with exit 1 stopped the retries; the
    // whole run ends there.
    fail (1, name + " could not be measured");
}

std::string selfPath (const char* argv0)
{
    char path[4096];
    // readlink does not add a terminator, so the string is built from the returned length; on
    // failure argv[0] is used.
    const ssize_t length = readlink ("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return argv0;
    return std::string (path, static_cast<std::size_t> (length));
}

int compare (const Options& o, const std::string& self)
{
    // An empty --only matches every configuration, since every name holds the empty string.
    std::vector<const Configuration*> chosen;
    for (const auto& c : configurations())
        if (std::string_view (c.name).find (o.only) != std::string_view::npos)
            chosen.push_back (&c);
    if (chosen.empty())
        usageError ("no configuration's name holds '" + o.only + "'");

    // Every bundle is there before anything is timed.
    for (const auto* c : chosen)
    {
        const Plugin& p = *c->plugin;
        const std::string folder = bundleFolder (p, o.lv2);
        if (isFolder (folder))
            continue;
        if (p.bundle == nullptr)
            fail (1, "no " + std::string (p.name) + ".lv2 in " + o.lv2 +
                         " (build and install first, or give --lv2 DIR)");
        fail (1, "no " + folder + ": install the peers with bench/peers/peers.sh (Debian package " +
                     p.package + ")");
    }

    // Each name's lowest figure over all rounds.
    std::map<std::string, double> best;
    const auto keep = [&best] (const std::string& name, double ns)
    {
        const auto found = best.find (name);
        best[name] = found == best.end() ? ns : std::min (found->second, ns);
    };
    std::vector<std::string> failures;
    // Each round measures every chosen configuration and then the clock, so a slow drift in the
    // machine reaches every figure alike.
    for (int round = 1; round <= o.rounds; ++round)
    {
        for (const auto* c : chosen)
            keep (c->name, measureInProcess (self, c->name, o, failures));
        keep ("clock", measureInProcess (self, "clock", o, failures));
        std::fprintf (stderr, "round %d/%d done\n", round, o.rounds);
    }

    std::printf ("%-22s %9s %13s\n", "configuration", "ns/frame", "ns/ch-sample");
    // ns per channel-sample is ns/frame divided by the channels: a stereo 40 ns/frame gives 20, a
    // mono 15 gives 15.
    for (const auto* c : chosen)
        std::printf ("%-22s %9.2f %13.2f\n", c->name.c_str(), best[c->name],
                     best[c->name] / c->plugin->channels);
    // The clock's cost is printed beside the figures but not subtracted from them.
    std::printf ("the clock reads alone: %.2f ns per frame, inside every figure above\n\n", best["clock"]);

    std::string summary;
    for (const auto& [ours, peer] : kPairs)
    {
        std::string pair;
        for (const char* setting : kSettings)
        {
            const auto* o1 = configurationNamed (std::string (ours) + "_" + setting);
            const auto* p1 = configurationNamed (std::string (peer) + "_" + setting);
            // A pair is skipped when --only left out either side; the lookups never return null,
            // since every ours_setting and peer_setting in kPairs and kSettings is in the table.
            if (!best.count (o1->name) || !best.count (p1->name))
                continue;
            // Ratio per channel-sample: with the numbers above it is 20 / 15, so 1.33, meaning
            // ours costs a third more per channel-sample.
            const double ratio =
                (best[o1->name] / o1->plugin->channels) / (best[p1->name] / p1->plugin->channels);
            std::printf ("%-22s / %-22s %6.2f\n", o1->name.c_str(), p1->name.c_str(), ratio);
            char figure[32];
            // Each setting adds " 0.87" for default or " busy 1.33", so one pair's entry reads
            // like "<ours>/<peer> 0.87 busy 1.33".
            std::snprintf (figure, sizeof figure, "%s%.2f",
                           std::string_view (setting) == "busy" ? " busy " : " ", ratio);
            pair += figure;
        }
        if (!pair.empty())
            summary += (summary.empty() ? "" : "  ") + std::string (ours) + "/" + peer + pair;
    }
    // Lists each failed attempt; a configuration reaches this point only if a later attempt
    // succeeded.
    if (!failures.empty())
    {
        std::printf ("%zu process(es) failed and were run again:\n", failures.size());
        for (const auto& f : failures)
            std::printf ("  %s\n", f.c_str());
    }
    // The last line carries every ratio, so the whole comparison can be read from it alone.
    std::printf ("zt_peers: %s\n", summary.empty() ? "no pair measured" : summary.c_str());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const Options o = parse (argc, argv);
    // In a measuring process only the one figure is printed, as the line measureInProcess looks
    // for.
    if (o.measureOnly)
    {
        const auto* c = configurationNamed (*o.measureOnly);
        if (c == nullptr && *o.measureOnly != "clock")
            usageError ("no configuration '" + *o.measureOnly + "'");
        std::printf ("ns_per_frame %.4f\n", measure (c, o.lv2, o.seconds));
        return 0;
    }
    return compare (o, selfPath (argv[0]));
}
