// A minimal VST2 host: loads each plug-in's VST2 object with dlopen and drives it through the effect
// record the way Linux hosts do.
#include "AllocationCounter.h"
#include "formats/vst2/Vst2Abi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <X11/Xlib.h>

namespace
{
using namespace zt::vst2;

/** What each plug-in should present to a VST2 host. */
struct PluginRow
{
    // Test-name suffix and, in RecordAndStringsCarryTheIdentity, the text expected from both the
    // effect-name and product-string queries.
    const char* name;
    // Filesystem path handed to dlopen; it comes from a build macro, so a row exists only when the
    // build defines that macro.
    const char* path;
    // Four characters packed by fourCharCode into the uniqueId the record must carry.
    const char* code;
    int parameters;
    int programs;
    bool receivesMidi;
    // Output count the plug-in must accept for a one-input arrangement; stereo input always pairs
    // with two outputs.
    int monoOutputs;
    const char* shownParameter; ///< one whose display text follows its value
    // Parameter name that switches tempo lock; looked up by name, so a renamed parameter makes the
    // tempo tests fail at ASSERT_GE.
    const char* tempoLock;
    std::vector<const char*> endless; ///< parameters that, all at 1, let the plug-in sound for ever
};

// gtest calls this to print a row, so failure messages show the plug-in name instead of the
// struct's raw bytes.
void PrintTo (const PluginRow& plugin, std::ostream* out)
{
    *out << plugin.name;
}

// Every TEST_P below runs once per row; with no macros defined the array is empty and the
// parameterised suites have no instances.
const PluginRow kPlugins[] = {
#ifdef ZT_VST2_TAMBLOR
    { "tamblor", ZT_VST2_TAMBLOR, "Ztbr", 6, 0, false, 1, "fliptime", "tempolock", {} },
#endif
#ifdef ZT_VST2_BRIMMEL
    { "brimmel",
      ZT_VST2_BRIMMEL,
      "Zbrm",
      30,
      1,
      true,
      2,
      "time",
      "timelock",
      { "feedback", "panvari", "density" } },
#endif
#ifdef ZT_VST2_LAGWELL
    { "lagwell", ZT_VST2_LAGWELL, "Zlgw", 19, 1, false, 1, "time", "timetempolock", { "freeze" } },
#endif
};

// Packs the first four characters big-endian, the first character in the top byte: "ABCD" gives
// 0x41424344. The cast through unsigned char keeps high-bit characters from sign-extending.
std::int32_t fourCharCode (const char* code)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char> (code[i]);
    return static_cast<std::int32_t> (value);
}

/** The host side every test shares: its version answer, its transport and what the plug-in asked. */
struct HostState
{
    // Tests share this global and run in sequence; the version-zero test changes the answer, and
    // Instance resets it to 2400 before each load.
    std::intptr_t versionAnswer = 2400;
    TimeInfo time;
    // Atomic because the plug-in may ask for time from whatever thread calls processReplacing,
    // while the test thread reads and resets it.
    std::atomic<int> timeRequests { 0 };
    std::atomic<std::intptr_t> windowWidth { 0 }, windowHeight { 0 }; ///< the last window size asked for
};

HostState host;

// Answers only three opcodes: a window resize (index is the width, value the height, answered 1),
// the version query and the transport query; every other opcode gets 0.
std::intptr_t hostCallback (EffectRecord*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                            void*, float)
{
    switch (opcode)
    {
        case hostOp::sizeWindow:
            host.windowWidth = index;
            host.windowHeight = value;
            return 1;
        case hostOp::version:
            return host.versionAnswer;
        case hostOp::getTime:
            host.timeRequests.fetch_add (1);
            // The plug-in gets a pointer to the global TimeInfo, so whatever a test writes into
            // host.time is what the next block reads.
            return reinterpret_cast<std::intptr_t> (&host.time);
        default:
            return 0;
    }
}

using EntryPoint = EffectRecord* (*) (HostCallback);

/** Looks an entry point up in a plug-in's object; the object stays loaded for the whole run. */
EntryPoint entryPoint (const PluginRow& plugin, const char* symbol)
{
    // RTLD_NOW resolves every undefined symbol at load, so a missing dependency fails here rather
    // than mid-test. The handle is never closed, and repeated loads of one path share one mapping.
    void* handle = dlopen (plugin.path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    // dlsym yields null for a missing symbol, so callers get null both for an object that failed
    // to load and for an absent entry.
    return reinterpret_cast<EntryPoint> (dlsym (handle, symbol));
}

/** One instance, closed through the dispatcher as a host closes it. */
class Instance
{
public:
    explicit Instance (const PluginRow& plugin)
    {
        // Restores the default answer in case an earlier test left it at 0, which would make the
        // entry refuse to create an effect.
        host.versionAnswer = 2400;
        if (auto entry = entryPoint (plugin, "VSTPluginMain"))
            effect = entry (&hostCallback);
        if (effect != nullptr)
            call (op::open);
    }

    ~Instance()
    {
        if (effect != nullptr)
            call (op::close);
    }

    // Copies are deleted so close is dispatched exactly once per opened effect.
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // Forwards to the record's dispatcher and needs a non-null effect; the defaults cover opcodes
    // that take no arguments.
    std::intptr_t call (std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                        void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string text (std::int32_t opcode, std::int32_t index = 0)
    {
        // Zeroed first, so an opcode the plug-in leaves unanswered reads back as an empty string.
        char buffer[256] = {};
        call (opcode, index, 0, buffer);
        return buffer;
    }

    // Rate (passed in the float argument) and block size are set before mainsChanged with value 1
    // turns processing on.
    void resume (float sampleRate, int blockSize)
    {
        call (op::setSampleRate, 0, 0, nullptr, sampleRate);
        call (op::setBlockSize, 0, blockSize);
        call (op::mainsChanged, 0, 1);
    }

    // Linear search over the display names; returns -1 when no parameter carries that name.
    int parameterIndex (const std::string& name)
    {
        for (int i = 0; i < effect->numParams; ++i)
            if (text (op::getParamName, i) == name)
                return i;
        return -1;
    }

    // Passes the same pointer array as input and output, so processing is in place; the frame
    // count comes from left, and right must be at least as long.
    void process (std::vector<float>& left, std::vector<float>& right)
    {
        float* channels[] = { left.data(), right.data() };
        effect->processReplacing (effect, channels, channels, static_cast<std::int32_t> (left.size()));
    }

    EffectRecord* effect = nullptr;
};

class Vst2Host : public ::testing::TestWithParam<PluginRow>
{
};

/** Editor checks: they need an X display, so CTest runs them apart, under xvfb-run. */
class Vst2EditorHost : public ::testing::TestWithParam<PluginRow>
{
};

// Names each instance after its row, as in Plugins/Vst2Host.Test/brimmel.
std::string rowName (const ::testing::TestParamInfo<PluginRow>& info)
{
    return info.param.name;
}

TEST_P (Vst2Host, GivesNoEffectToAHostOfVersionZeroAndOneThroughEitherEntry)
{
    // Both entry names are tried, and each must refuse a host that answers version 0 and create an
    // effect for one that answers 2400.
    for (const char* symbol : { "VSTPluginMain", "main_macho" })
    {
        const auto entry = entryPoint (GetParam(), symbol);
        ASSERT_NE (entry, nullptr) << dlerror();
        host.versionAnswer = 0;
        EXPECT_EQ (entry (&hostCallback), nullptr) << symbol;
        host.versionAnswer = 2400;
        auto* effect = entry (&hostCallback);
        ASSERT_NE (effect, nullptr) << symbol;
        // Closed straight through the dispatcher because no Instance owns this effect.
        effect->dispatcher (effect, op::close, 0, 0, nullptr, 0.0f);
    }
}

TEST_P (Vst2Host, RecordAndStringsCarryTheIdentity)
{
    const auto& plugin = GetParam();
    Instance instance (plugin);
    ASSERT_NE (instance.effect, nullptr);
    const auto& record = *instance.effect;

    EXPECT_EQ (record.magic, kEffectMagic);
    EXPECT_EQ (record.numPrograms, plugin.programs);
    EXPECT_EQ (record.numParams, plugin.parameters);
    EXPECT_EQ (record.numInputs, 2);
    EXPECT_EQ (record.numOutputs, 2);
    EXPECT_EQ (record.uniqueId, fourCharCode (plugin.code));
    EXPECT_EQ (record.version, 902);
    // Expects exactly these three flags and nothing else, so any extra flag also fails.
    EXPECT_EQ (record.flags, flags::hasEditor | flags::canReplacing | flags::programChunks)
        << "a plug-in with a tail may not be left unprocessed while the host stops";
    EXPECT_EQ (record.initialDelay, 0);
    EXPECT_NE (record.processReplacing, nullptr);
    EXPECT_NE (record.setParameter, nullptr);
    EXPECT_NE (record.getParameter, nullptr);

    EXPECT_EQ (instance.text (op::getEffectName), plugin.name);
    EXPECT_EQ (instance.text (op::getProductString), plugin.name);
    EXPECT_EQ (instance.text (op::getVendorString), "Zentrobel");
    EXPECT_EQ (instance.call (op::getVendorVersion), 902);
    EXPECT_EQ (instance.call (op::getPlugCategory), 1);
    EXPECT_EQ (instance.call (op::getVstVersion), 2400);
}

TEST_P (Vst2Host, AnswersCapabilityQueriesFromTheIdentity)
{
    const auto& plugin = GetParam();
    Instance instance (plugin);
    ASSERT_NE (instance.effect, nullptr);
    // canDo answers 1 for yes and -1 for no; the three receive queries follow the row's MIDI
    // input, while every send query must be refused.
    const std::intptr_t receive = plugin.receivesMidi ? 1 : -1;
    const struct
    {
        const char* query;
        std::intptr_t answer;
    } rows[] = {
        { "receiveVstEvents", receive },     { "receiveVstMidiEvent", receive },
        { "receiveVstMidiEvents", receive }, { "sendVstEvents", -1 },
        { "sendVstMidiEvent", -1 },          { "sendVstMidiEvents", -1 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (instance.call (op::canDo, 0, 0, const_cast<char*> (row.query)), row.answer) << row.query;
}

TEST_P (Vst2Host, ReadsAndWritesNormalisedParametersAndCutsTextsToTheHostLength)
{
    const auto& plugin = GetParam();
    Instance instance (plugin);
    ASSERT_NE (instance.effect, nullptr);
    auto* effect = instance.effect;

    for (int i = 0; i < effect->numParams; ++i)
    {
        for (const float value : { 0.25f, 1.5f, -0.5f })
        {
            // Out-of-range values are written too; the check expects each value back unchanged,
            // 1.5 and -0.5 included.
            effect->setParameter (effect, i, value);
            EXPECT_EQ (effect->getParameter (effect, i), value) << i;
        }

        for (const auto opcode : { op::getParamName, op::getParamDisplay, op::getParamLabel })
        {
            char buffer[64];
            // Fills the buffer with a 0x7f sentinel; bytes from kParameterTextBytes onward must
            // keep it, proving the plug-in wrote no further. strnlen caps at 64, so text with no
            // terminator also fails the length check.
            std::memset (buffer, 0x7f, sizeof (buffer));
            instance.call (opcode, i, 0, buffer);
            const auto length = strnlen (buffer, sizeof (buffer));
            EXPECT_LT (length, static_cast<size_t> (kParameterTextBytes)) << i;
            for (size_t b = kParameterTextBytes; b < sizeof (buffer); ++b)
                ASSERT_EQ (buffer[b], 0x7f) << "parameter " << i << " wrote past the host's length";
        }
        EXPECT_FALSE (instance.text (op::getParamName, i).empty());
    }

    // Indexes one past the end: the name must read "unknown", a read at -1 must give 0, and the
    // write must return without harm.
    EXPECT_EQ (instance.text (op::getParamName, effect->numParams), "unknown");
    EXPECT_EQ (effect->getParameter (effect, -1), 0.0f);
    effect->setParameter (effect, effect->numParams, 0.7f);

    // The display at value 1 must be non-empty and differ from the display at 0.5, proving the
    // text tracks the value.
    const int shown = instance.parameterIndex (plugin.shownParameter);
    ASSERT_GE (shown, 0);
    effect->setParameter (effect, shown, 1.0f);
    const auto high = instance.text (op::getParamDisplay, shown);
    effect->setParameter (effect, shown, 0.5f);
    EXPECT_FALSE (high.empty());
    EXPECT_NE (instance.text (op::getParamDisplay, shown), high);
}

TEST_P (Vst2Host, ChunkRoundTripRestoresEveryParameterExactly)
{
    const auto& plugin = GetParam();
    std::vector<char> saved;
    std::vector<float> values;
    {
        Instance source (plugin);
        ASSERT_NE (source.effect, nullptr);
        auto* effect = source.effect;
        for (int i = 0; i < effect->numParams; ++i)
        {
            // nextafter pushes each value one step above 0.1 + 0.0291·i, so only an exact bit
            // round trip passes; for 30 parameters the last is about 0.9439, still below 1.
            values.push_back (std::nextafter (0.1f + 0.0291f * static_cast<float> (i), 2.0f));
            effect->setParameter (effect, i, values.back());
        }
        void* data = nullptr;
        // The chunk pointer is written through data; the bytes are copied before source closes at
        // the end of this scope.
        const auto size = source.call (op::getChunk, 0, 0, &data);
        ASSERT_GT (size, 9);
        ASSERT_NE (data, nullptr);
        saved.assign (static_cast<char*> (data), static_cast<char*> (data) + size);
    }
    // The saved chunk must begin with the four bytes "VC2!".
    EXPECT_EQ (std::string (saved.data(), 4), "VC2!");

    Instance target (plugin);
    ASSERT_NE (target.effect, nullptr);
    // A fresh instance loads the copy; the size goes in the value argument and success is answered
    // with 1.
    EXPECT_EQ (target.call (op::setChunk, 0, static_cast<std::intptr_t> (saved.size()), saved.data()), 1);
    for (int i = 0; i < target.effect->numParams; ++i)
        EXPECT_EQ (target.effect->getParameter (target.effect, i), values[static_cast<size_t> (i)]) << i;
}

/** A 440 Hz sine at 48 kHz and its energy, for blocks that must carry signal. */
std::vector<float> sine (int frames, int offset)
{
    std::vector<float> samples (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t> (i)] = 0.5f * std::sin (0.0575958653f * static_cast<float> (i + offset));
    return samples;
}

double energy (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float s : samples)
        sum += static_cast<double> (s) * static_cast<double> (s);
    return sum;
}

TEST_P (Vst2Host, ProcessesStereoAndMonoInPlaceAndIntoSeparateBuffers)
{
    const auto& plugin = GetParam();
    for (const int inputs : { 2, 1 })
    {
        Instance instance (plugin);
        ASSERT_NE (instance.effect, nullptr);
        auto* effect = instance.effect;
        // A mono input pairs with the row's mono output count, which the arrangement call must
        // accept with 1.
        const int outputs = inputs == 2 ? 2 : plugin.monoOutputs;
        SpeakerArrangementHead in { 0, inputs };
        SpeakerArrangementHead out { 0, outputs };
        EXPECT_EQ (instance.call (op::setSpeakerArrangement, 0, reinterpret_cast<std::intptr_t> (&in), &out),
                   1);
        instance.resume (48000.0f, 512);

        // A block longer than the announced block size, in place.
        double carried = 0.0;
        // Each 700-frame block is longer than the 512 announced in resume, and all 100 blocks must
        // stay finite and below 100.
        for (int block = 0; block < 100; ++block)
        {
            auto left = sine (700, block * 700);
            // With one input the second pin is filled with 1e6, so an output left untouched or a
            // pin read by mistake fails the bound or silence check.
            auto right = inputs == 2 ? sine (700, block * 700) : std::vector<float> (700, 1.0e6f);
            instance.process (left, right);
            for (const float s : left)
                ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 100.0f) << inputs;
            if (outputs == 2)
                for (const float s : right)
                    ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 100.0f) << inputs;
            else
                EXPECT_EQ (energy (right), 0.0) << "a pin the layout leaves unused is silent";
            carried += energy (left);
        }
        // Over 100 blocks the left channel must carry some energy, so a plug-in that mutes
        // everything fails.
        EXPECT_GT (carried, 1.0) << inputs << " input(s)";

        // Separate buffers: whatever the outputs held before is replaced.
        std::vector<float> inLeft = sine (256, 0), inRight = sine (256, 0);
        // Outputs start at 1e6, so any sample not written by the plug-in breaks the bound check
        // below.
        std::vector<float> outLeft (256, 1.0e6f), outRight (256, 1.0e6f);
        float* ins[] = { inLeft.data(), inRight.data() };
        float* outs[] = { outLeft.data(), outRight.data() };
        {
            // Counts heap allocations only while this scope lives, so only the one
            // processReplacing call is measured.
            const zt::test::ScopedAllocationCounter allocations;
            effect->processReplacing (effect, ins, outs, 256);
            EXPECT_EQ (allocations.count(), 0u) << "the audio thread allocated";
        }
        for (const auto& channel : { outLeft, outRight })
            for (const float s : channel)
                ASSERT_LT (std::abs (s), 100.0f) << inputs;
        // Compared against a fresh sine with the same offset, so any write into the input buffers
        // shows up.
        EXPECT_EQ (inLeft, sine (256, 0)) << "the inputs are left alone";
    }
}

TEST_P (Vst2Host, RejectsArrangementsItDoesNotOfferAndOddBlocks)
{
    Instance instance (GetParam());
    ASSERT_NE (instance.effect, nullptr);
    auto* effect = instance.effect;
    SpeakerArrangementHead in { 0, 6 };
    SpeakerArrangementHead out { 0, 6 };
    // Six channels in and out must be refused with 0, and a null arrangement likewise.
    EXPECT_EQ (instance.call (op::setSpeakerArrangement, 0, reinterpret_cast<std::intptr_t> (&in), &out), 0);
    EXPECT_EQ (instance.call (op::setSpeakerArrangement, 0, 0, nullptr), 0);

    // A NaN rate and a negative block size are sent before resuming; the test then requires only
    // that processing below leaves the samples finite.
    instance.call (op::setSampleRate, 0, 0, nullptr, std::nanf (""));
    instance.call (op::setBlockSize, 0, -5);
    instance.call (op::mainsChanged, 0, 1);
    std::vector<float> left (3000, 0.25f), right (3000, 0.25f);
    float* channels[] = { left.data(), right.data() };
    float* missing[] = { nullptr, nullptr };
    // Zero and negative frame counts, null channel pointers and a null input array are each
    // passed; the only assertion is that left stays finite afterwards.
    effect->processReplacing (effect, channels, channels, 0);
    effect->processReplacing (effect, channels, channels, -7);
    effect->processReplacing (effect, missing, channels, 3000);
    effect->processReplacing (effect, nullptr, channels, 3000);
    effect->processReplacing (effect, channels, missing, 3000);
    for (const float s : left)
        ASSERT_TRUE (std::isfinite (s));
}

TEST_P (Vst2Host, ReadsTheHostTempoWhenTempoLockIsOn)
{
    const auto& plugin = GetParam();
    Instance instance (plugin);
    ASSERT_NE (instance.effect, nullptr);
    const int lock = instance.parameterIndex (plugin.tempoLock);
    ASSERT_GE (lock, 0);
    instance.effect->setParameter (instance.effect, lock, 1.0f);
    instance.resume (48000.0f, 256);

    host.time = {};
    host.time.sampleRate = 48000.0;
    host.time.flags = timeFlags::tempoValid | timeFlags::transportPlaying;
    // Resets the request count, plays two 256-frame blocks at the given tempo and returns how
    // often the plug-in asked for time.
    const auto run = [&] (double bpm)
    {
        host.time.tempo = bpm;
        host.timeRequests = 0;
        std::vector<float> left (256), right (256);
        for (int block = 0; block < 2; ++block)
            instance.process (left, right);
        return host.timeRequests.load();
    };
    EXPECT_GT (run (120.0), 0);
    // A host tempo the engines must survive.
    EXPECT_GT (run (std::nan ("")), 0);
    EXPECT_GT (run (-30.0), 0);
}

/** The left channel of what a resumed instance makes of 1.5 s of a sine at 48 kHz. */
std::vector<float> renderSine (Instance& instance)
{
    std::vector<float> rendered;
    // 144 blocks of 512 frames is 73728 samples, 1.536 s at 48 kHz; the same input each call makes
    // equal outputs comparable.
    for (int block = 0; block < 144; ++block)
    {
        auto left = sine (512, block * 512);
        auto right = left;
        instance.process (left, right);
        rendered.insert (rendered.end(), left.begin(), left.end());
    }
    return rendered;
}

TEST_P (Vst2Host, PlaysAtARateTheHostSetsAfterItResumedIt)
{
    // Audacity resumes an effect at its own rate and then sets the track's before the first block.
    const auto& plugin = GetParam();
    // Each render loads a fresh instance; a load failure returns an empty vector, which the
    // ASSERT_FALSE on the first render catches.
    const auto render = [&plugin] (float resumedAt)
    {
        Instance instance (plugin);
        if (instance.effect == nullptr)
            return std::vector<float> {};
        instance.resume (resumedAt, 512);
        instance.call (op::setSampleRate, 0, 0, nullptr, 48000.0f);
        // Cleared after resuming, so the transport reports no tempo or rate and only the
        // dispatcher's rate can shape the output.
        host.time = {};
        return renderSine (instance);
    };
    const auto atTheRate = render (48000.0f);
    ASSERT_FALSE (atTheRate.empty());
    // The render resumed at 44.1 kHz and then set to 48 kHz must match the render resumed at 48
    // kHz sample for sample.
    EXPECT_EQ (render (44100.0f), atTheRate);
}

/** What a fresh instance makes of 1.5 s of a sine at a host tempo, with tempo lock on or off. */
std::vector<float> renderAtTempo (const PluginRow& plugin, double bpm, bool locked)
{
    Instance instance (plugin);
    if (instance.effect == nullptr)
        return {};
    // parameterIndex may return -1 here, so the row's tempo-lock name must match a parameter for
    // the lock to take effect.
    instance.effect->setParameter (instance.effect, instance.parameterIndex (plugin.tempoLock),
                                   locked ? 1.0f : 0.0f);
    instance.resume (48000.0f, 512);
    host.time = {};
    host.time.sampleRate = 48000.0;
    host.time.tempo = bpm;
    host.time.flags = timeFlags::tempoValid | timeFlags::transportPlaying;
    return renderSine (instance);
}

TEST_P (Vst2Host, TempoLockFollowsTheHostTempo)
{
    const auto& plugin = GetParam();
    const auto slowUnlocked = renderAtTempo (plugin, 60.0, false);
    ASSERT_FALSE (slowUnlocked.empty());
    EXPECT_EQ (slowUnlocked, renderAtTempo (plugin, 200.0, false))
        << "without tempo lock the tempo is not heard";
    // Locked renders at 60 and 200 bpm must differ, while unlocked ones must match; both rely on
    // fresh instances rendering deterministically.
    EXPECT_NE (renderAtTempo (plugin, 60.0, true), renderAtTempo (plugin, 200.0, true));
}

TEST_P (Vst2Host, TellsItsTailInSamplesAndAnEndlessOneAsTheLargest)
{
    const auto& plugin = GetParam();
    Instance instance (plugin);
    ASSERT_NE (instance.effect, nullptr);
    instance.resume (48000.0f, 256);
    const auto atDefaults = instance.call (op::getTailSize);
    // Tail is in samples: it must be above 1 at defaults yet below the int32 maximum that means
    // endless.
    EXPECT_GT (atDefaults, 1) << "every plug-in sounds on after its input at its defaults";
    EXPECT_LT (atDefaults, std::numeric_limits<std::int32_t>::max());

    // Turned off before resuming at 96 kHz, so the same tail in seconds must come back as about
    // twice the samples, within 0.1 %.
    instance.call (op::mainsChanged, 0, 0);
    instance.resume (96000.0f, 256);
    const auto doubled = 2.0 * static_cast<double> (atDefaults);
    EXPECT_NEAR (static_cast<double> (instance.call (op::getTailSize)), doubled, doubled * 0.001)
        << "about the same seconds at twice the rate";

    if (plugin.endless.empty())
        return;
    // Setting every listed parameter to 1 must make the tail report the int32 maximum; rows with
    // none stop before this.
    for (const char* name : plugin.endless)
        instance.effect->setParameter (instance.effect, instance.parameterIndex (name), 1.0f);
    EXPECT_EQ (instance.call (op::getTailSize), std::numeric_limits<std::int32_t>::max());
}

INSTANTIATE_TEST_SUITE_P (Plugins, Vst2Host, ::testing::ValuesIn (kPlugins), rowName);

#ifdef ZT_VST2_BRIMMEL
// Runs only when brimmel is built; it finds brimmel's row by name so its path comes from the same
// table.
TEST (Vst2Brimmel, NoteOnSwitchesItsStepAndSetsTheOctave)
{
    const PluginRow* brimmel = nullptr;
    for (const auto& plugin : kPlugins)
        if (std::string (plugin.name) == "brimmel")
            brimmel = &plugin;
    ASSERT_NE (brimmel, nullptr);
    Instance instance (*brimmel);
    ASSERT_NE (instance.effect, nullptr);
    auto* effect = instance.effect;
    instance.resume (48000.0f, 256);
    const int step = instance.parameterIndex ("p4");
    const int octave = instance.parameterIndex ("octave");
    ASSERT_GE (step, 0);
    ASSERT_GE (octave, 0);
    // The step parameter starts at 0, so the 1.0 read afterwards can only come from the note.
    ASSERT_EQ (effect->getParameter (effect, step), 0.0f);

    // E5 (note 76): scale step 4, one octave up.
    MidiEvent note;
    // 0x90 is a note-on status on the first MIDI channel and 100 the velocity; the event lands 10
    // frames into the 256-frame block.
    note.type = kMidiEventType;
    note.byteSize = sizeof (MidiEvent);
    note.deltaFrames = 10;
    note.midiData[0] = static_cast<char> (0x90);
    note.midiData[1] = 76;
    note.midiData[2] = 100;
    Events events;
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<Event*> (&note);
    std::vector<float> left (256), right (256);
    {
        const zt::test::ScopedAllocationCounter allocations;
        // Events go in before the block they belong to; the allocation counter covers both calls,
        // and the event call must answer 1.
        EXPECT_EQ (instance.call (op::processEvents, 0, 0, &events), 1);
        instance.process (left, right);
        EXPECT_EQ (allocations.count(), 0u) << "the audio thread allocated";
    }
    EXPECT_EQ (effect->getParameter (effect, step), 1.0f);
    EXPECT_EQ (effect->getParameter (effect, octave), 0.625f);
}
#endif

/** Children of a window as the X server sees them now. */
unsigned int childCount (Display* display, Window window)
{
    // XSync makes the server finish pending requests first, so a child created or destroyed by the
    // editor is counted. A failed query counts as 0.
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

/** Hosts keep X errors from ending the process (without a window manager some window properties are
    refused); this host does the same. */
int ignoreXError (Display*, XErrorEvent*)
{
    // Returning 0 tells Xlib the error is handled, so the process keeps running.
    return 0;
}

TEST_P (Vst2EditorHost, OpensAndClosesItsEditorInTheHostWindowWhileProcessing)
{
    // Installed before opening the display so errors from either this test or the editor go to the
    // handler.
    XSetErrorHandler (&ignoreXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display: CTest runs this test under xvfb-run";

    Instance instance (GetParam());
    ASSERT_NE (instance.effect, nullptr);
    instance.resume (48000.0f, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Processes blocks on a second thread for the whole editor lifetime, so opening and closing
    // the editor are checked while audio runs.
    std::thread audio (
        [&]
        {
            std::vector<float> left (256), right (256);
            while (!stop.load())
            {
                left = sine (256, blocks.load() * 256);
                right = left;
                instance.process (left, right);
                blocks.fetch_add (1);
            }
        });

    Rect* rect = nullptr;
    // The plug-in fills rect with a pointer to its own Rect; width and height come from its edges.
    ASSERT_EQ (instance.call (op::editGetRect, 0, 0, &rect), 1);
    ASSERT_NE (rect, nullptr);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    EXPECT_GT (width, 0);
    EXPECT_GT (height, 0);

    // max with 1 keeps the window size non-zero, which X requires, even if the rect reported an
    // empty size.
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                               static_cast<unsigned> (std::max (width, 1)),
                                               static_cast<unsigned> (std::max (height, 1)), 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    // Hosts call idle from their window thread; the embedded window appears and goes with the editor.
    const auto idleUntil = [&] (unsigned int children)
    {
        // Calls idle up to 20000 times until the host window has the wanted number of children,
        // then returns the count the server reports.
        for (int round = 0; round < 20000 && childCount (display, window) != children; ++round)
        {
            instance.call (op::editIdle);
            std::this_thread::yield();
        }
        return childCount (display, window);
    };
    // Two open and close cycles prove the editor can be reopened after closing.
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        EXPECT_EQ (instance.call (op::editOpen, 0, 0, reinterpret_cast<void*> (window)), 1);
        EXPECT_EQ (idleUntil (1), 1u) << "cycle " << cycle;
        instance.call (op::editClose);
        EXPECT_EQ (idleUntil (0), 0u) << "cycle " << cycle;
    }
    // A null parent window must be refused with 0.
    EXPECT_EQ (instance.call (op::editOpen, 0, 0, nullptr), 0);

    // Closing the effect with its editor open takes the editor with it.
    EXPECT_EQ (instance.call (op::editOpen, 0, 0, reinterpret_cast<void*> (window)), 1);
    // The audio thread stops and joins before close, so close never runs alongside a block.
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    // Closed with the editor still open; effect is cleared so the destructor does not dispatch
    // close a second time.
    instance.call (op::close);
    instance.effect = nullptr;

    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

/** The size of a window's only child as the X server sees it now. */
std::pair<int, int> childSize (Display* display, Window window)
{
    XSync (display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Anything but exactly one child gives {0, 0}, freeing the list when X returned one.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0 || count != 1)
    {
        if (children != nullptr)
            XFree (children);
        return { 0, 0 };
    }
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, children[0], &attributes);
    XFree (children);
    return { attributes.width, attributes.height };
}

TEST_P (Vst2EditorHost, OpensItsEditorAtTheHostsContentScaleAndAsksForTheWindowWhenItChanges)
{
    // The user's remembered panel size must not stand in for the host's factor here.
    const auto settings = std::filesystem::temp_directory_path() / "zt-vst2-scale-settings";
    // Points the config directory at a temporary folder, so a settings file from the user's own
    // config is not read.
    setenv ("XDG_CONFIG_HOME", settings.c_str(), 1);

    XSetErrorHandler (&ignoreXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display: CTest runs this test under xvfb-run";

    Instance instance (GetParam());
    ASSERT_NE (instance.effect, nullptr);
    const auto rectSize = [&instance]
    {
        Rect* rect = nullptr;
        instance.call (op::editGetRect, 0, 0, &rect);
        return rect == nullptr ? std::pair { 0, 0 }
                               : std::pair { rect->right - rect->left, rect->bottom - rect->top };
    };
    const auto [width, height] = rectSize();
    ASSERT_GT (width, 0);

    // The scale factor travels in the float argument with the fixed index and value; factor 2 must
    // double the editor rect.
    EXPECT_EQ (instance.call (op::vendorSpecific, kScaleRequestIndex, kScaleRequestValue, nullptr, 2.0f), 1);
    EXPECT_EQ (rectSize(), (std::pair { 2 * width, 2 * height }));
    // A negative factor and an unknown index are both answered with 0.
    EXPECT_EQ (instance.call (op::vendorSpecific, kScaleRequestIndex, kScaleRequestValue, nullptr, -1.0f), 0)
        << "no such scale";
    EXPECT_EQ (instance.call (op::vendorSpecific, 0x12345678, kScaleRequestValue, nullptr, 3.0f), 0)
        << "another request";

    const Window window =
        XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, static_cast<unsigned> (2 * width),
                             static_cast<unsigned> (2 * height), 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
    EXPECT_EQ (instance.call (op::editOpen, 0, 0, reinterpret_cast<void*> (window)), 1);
    // Idles until the editor's child window appears, which childSize below then measures.
    for (int round = 0; round < 20000 && childCount (display, window) != 1; ++round)
    {
        instance.call (op::editIdle);
        std::this_thread::yield();
    }
    EXPECT_EQ (childSize (display, window), (std::pair { 2 * width, 2 * height })) << "the panel's window";

    // The host moves the window to a screen of scale 1: the plug-in asks for a window of its own size.
    EXPECT_EQ (instance.call (op::vendorSpecific, kScaleRequestIndex, kScaleRequestValue, nullptr, 1.0f), 1);
    EXPECT_EQ (host.windowWidth.load(), width);
    EXPECT_EQ (host.windowHeight.load(), height);
    EXPECT_EQ (rectSize(), (std::pair { width, height }));

    instance.call (op::editClose);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    // Removes the temporary config folder, including anything the plug-in saved there during the
    // test.
    std::filesystem::remove_all (settings);
}

// Same rows as Vst2Host, kept as a separate suite so the build can run the display-bound tests
// apart.
INSTANTIATE_TEST_SUITE_P (Plugins, Vst2EditorHost, ::testing::ValuesIn (kPlugins), rowName);
} // namespace
