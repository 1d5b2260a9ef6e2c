// The renderer's parts in-process: values in units, MIDI timing, the tail, the all-or-nothing output file.

#include "RenderTestSupport.h"

#include "tools/render/ParameterValues.h"
#include "tools/render/Plugins.h"
#include "tools/render/Renderer.h"

#include "brimmel/BrimmelAudioProcessor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace render::test
{
namespace
{
struct UnitCase
{
    const char* plugin;
    const char* text;
    float scaled; // what the text means in the parameter's own unit
};

// clang-format off
const UnitCase kUnitCases[] {
    { "lagwell", "time=250ms", 250.0f },        { "lagwell", "time=0.25s", 250.0f },      { "lagwell", "time=250", 250.0f },
    { "lagwell", "time = 1.5 s", 1500.0f },     { "tamblor", "fliptime=500ms", 0.5f },    { "tamblor", "fliptime=2", 2.0f },
    { "lagwell", "feedback=60%", 60.0f },       { "lagwell", "wetdry=40", 40.0f },        { "brimmel", "ingain=-6dB", -6.0f },
    { "brimmel", "outgain=+3db", 3.0f },        { "lagwell", "lowpassfreq=10k", 10000.0f }, { "lagwell", "lowpassfreq=2.5kHz", 2500.0f },
    { "lagwell", "hipassfreq=440Hz", 440.0f },  { "brimmel", "filterfreq=20k", 20000.0f }, { "lagwell", "modshape=rand", 5.0f },
    { "lagwell", "modshape=tri", 1.0f },        { "lagwell", "modshape=ramp-", 4.0f },    { "lagwell", "modphase=-90deg", -90.0f },
    { "brimmel", "p7=on", 1.0f },               { "brimmel", "just=off", 0.0f },          { "brimmel", "timelock=1", 1.0f },
    { "brimmel", "octave=-2", -2.0f },          { "brimmel", "octavevari=1.5oct", 1.5f }, { "tamblor", "tempolock=true", 1.0f },
    { "brimmel", "time=10s", 10000.0f },        { "tamblor", "fliptime=0.1", 0.1f },      { "lagwell", "modspeed=0.01", 0.01f },
};
// clang-format on

class RenderUnits : public ::testing::TestWithParam<UnitCase>
{
};

/** The stored value equals what the plug-in's own scaled setter stores for the same value in its unit. */
TEST_P (RenderUnits, StoresWhatTheScaledSetterStoresForTheSameValue)
{
    const auto& row = GetParam();
    const auto& plugin = findPlugin (row.plugin);
    const auto parsed = plugin.create();
    const auto reference = plugin.create();

    const auto setting = parseSetting (*parsed, row.text);
    apply (*parsed, setting);
    reference->setScaledParameter (setting.index, row.scaled);

    EXPECT_EQ (parsed->getParameter (setting.index), reference->getParameter (setting.index)) << row.text;
}

INSTANTIATE_TEST_SUITE_P (Table, RenderUnits, ::testing::ValuesIn (kUnitCases));

TEST (RenderUnits, NormalisedValueIsStoredAsWritten)
{
    const auto processor = findPlugin ("tamblor").create();
    apply (*processor, parseSetting (*processor, "overlap=n:0.37"));
    EXPECT_EQ (processor->getParameter (1), 0.37f);
}

struct RefusedCase
{
    const char* plugin;
    const char* text;
    const char* message;
};

// clang-format off
const RefusedCase kRefusedCases[] {
    { "lagwell", "time=-5ms", "time takes 1 to 10000 ms" },           { "lagwell", "time=abc", "which takes 1 to 10000 ms" },
    { "lagwell", "feedback=0x10", "which takes 0 to 200%" },         { "lagwell", "feedback=nan", "which takes 0 to 200%" },
    { "lagwell", "lowpassfreq=30k", "lowpassfreq takes 20 to 20000 Hz" }, { "brimmel", "timelock=maybe", "off or on" },
    { "brimmel", "timelock=2", "off or on" },                          { "tamblor", "fliptime=", "which takes 0.1 to 10 s" },
    { "tamblor", "fliptime=5ms", "fliptime takes 0.1 to 10 s" },       { "tamblor", "=5", "tamblor has no parameter ''" },
    { "tamblor", "overlap=n:-0.1", "n:0 to n:1" },                     { "tamblor", "overlap=n:0.5%", "n:0 to n:1" },
    { "lagwell", "modshape=6", "sine, tri, square, ramp+, ramp-, rand" }, { "brimmel", "octave=4.5", "octave takes -4 to 4 oct" },
};
// clang-format on

class RenderRefusedValues : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P (RenderRefusedValues, SayWhatTheParameterTakes)
{
    const auto& row = GetParam();
    const auto processor = findPlugin (row.plugin).create();
    try
    {
        parseSetting (*processor, row.text);
        ADD_FAILURE() << row.text << " was taken";
    }
    catch (const RenderError& error)
    {
        EXPECT_NE (error.message.find (row.message), std::string::npos) << error.message;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, RenderRefusedValues, ::testing::ValuesIn (kRefusedCases));

//==============================================================================
/** A standard MIDI file of one track at 100 beats per minute (0.6 s a beat, 960 ticks a beat): note 61 from
    beat 1 to beat 2, note 64 ten ticks after note 61 (less than a block later), note 67 from beat 1.5 on. */
void writeMidiFile (const std::filesystem::path& path)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 61, static_cast<juce::uint8> (100)), 960.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (100)), 970.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 67, static_cast<juce::uint8> (100)), 1440.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 61), 1920.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::FileOutputStream stream (juce::File (path.string()));
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (file.writeTo (stream));
}

TEST (RenderMidi, NotesSwitchBrimmelsStepsFromTheirOwnSampleOn)
{
    TestFolder folder;
    writeAudio (folder / "in.wav", noise (2, 48000.0, 96000));
    writeMidiFile (folder / "notes.mid");

    const auto processor = findPlugin ("brimmel").create();
    RenderJob job;
    job.input = folder / "in.wav";
    job.output = folder / "out.wav";
    job.tail = { Tail::Mode::none, 0.0 };
    job.midiFile = (folder / "notes.mid").string();

    std::map<std::int64_t, std::vector<int>> stepsAfterBlock;
    RenderWatch watch;
    watch.afterBlock = [&] (zt::FrameProcessor& p, std::int64_t start, int)
    {
        const auto steps = dynamic_cast<brimmel::BrimmelAudioProcessor&> (p).getEngine().steps();
        stepsAfterBlock[start] = std::vector<int> (steps.begin(), steps.end());
    };
    renderFile (*processor, job, watch);

    // Sample from which each list of steps holds, in the order the notes switched them on.
    const std::vector<std::pair<std::int64_t, std::vector<int>>> expected {
        { 0, {} },
        { 28800, { 1 } },       // beat 1: 0.6 s
        { 29100, { 1, 4 } },    // ten ticks later: 0.60625 s
        { 43200, { 1, 4, 7 } }, // beat 1.5: 0.9 s
        { 57600, { 4, 7 } },    // beat 2: 1.2 s
    };
    for (const auto& [start, steps] : stepsAfterBlock)
    {
        auto holding = expected.begin();
        while (std::next (holding) != expected.end() && std::next (holding)->first <= start)
            ++holding;
        EXPECT_EQ (steps, holding->second) << "block from sample " << start;
    }
    for (const auto& [edge, steps] : expected)
        EXPECT_EQ (stepsAfterBlock.count (edge), 1u) << "no block starts at sample " << edge;
    EXPECT_EQ (processor->getParameter (brimmel::kOctave), 0.5f) << "notes 61, 64 and 67 lie in octave 0";
}

/** A host's block size, as --block gives it: the processor is prepared for it and plays nothing else, the
    last block of the input included (its padding is not written). */
TEST (RenderBlocks, ProcessorIsPreparedForAndPlaysTheBlockSizeAsked)
{
    TestFolder folder;
    writeAudio (folder / "in.wav", noise (2, 48000.0, 10000));
    for (const int blockSize : { 1, 37, 4096, kLargestBlockSize })
    {
        const auto processor = findPlugin ("lagwell").create();
        RenderJob job;
        job.input = folder / "in.wav";
        job.output = folder / "out.wav";
        job.tail = { Tail::Mode::none, 0.0 };
        job.blockSize = blockSize;
        std::int64_t expectedStart = 0;
        RenderWatch watch;
        watch.afterBlock = [&] (zt::FrameProcessor& p, std::int64_t start, int numSamples)
        {
            EXPECT_EQ (start, expectedStart) << "blocks of " << blockSize;
            EXPECT_EQ (numSamples, blockSize);
            EXPECT_EQ (p.getBlockSize(), blockSize);
            expectedStart += numSamples;
        };
        EXPECT_EQ (renderFile (*processor, job, watch).outputFrames, 10000);
        // The blocks cover the input; the one that meets its end may be followed by one more.
        EXPECT_GE (expectedStart, 10000) << "blocks of " << blockSize;
        EXPECT_LE (expectedStart, 10000 + blockSize) << "blocks of " << blockSize;
        EXPECT_EQ (readAudio (folder / "out.wav").frames(), 10000);
    }
}

//==============================================================================
/** Renders a second of noise through the plug-in with the tail and settings given. */
RenderResult renderNoise (const char* plugin, Tail tail, std::initializer_list<const char*> settings,
                          const TestFolder& folder, double sampleRate = 48000.0)
{
    writeAudio (folder / "in.wav", noise (2, sampleRate, static_cast<std::int64_t> (sampleRate)));
    const auto processor = findPlugin (plugin).create();
    for (const auto* text : settings)
        apply (*processor, parseSetting (*processor, text));
    RenderJob job;
    job.input = folder / "in.wav";
    job.output = folder / "out.wav";
    job.tail = tail;
    return renderFile (*processor, job);
}

TEST (RenderTail, NoneAndFixedLengthsAddExactlyThatMuch)
{
    TestFolder folder;
    EXPECT_EQ (renderNoise ("lagwell", { Tail::Mode::none, 0.0 }, {}, folder).outputFrames, 48000);
    EXPECT_EQ (readAudio (folder / "out.wav").frames(), 48000);
    EXPECT_EQ (renderNoise ("lagwell", { Tail::Mode::fixed, 1.5 }, {}, folder).outputFrames, 48000 + 72000);
    EXPECT_EQ (readAudio (folder / "out.wav").frames(), 48000 + 72000);
}

/** The tail the processor reports with these settings at this rate, in seconds. */
double reportedTail (const char* plugin, std::initializer_list<const char*> settings,
                     double sampleRate = 48000.0)
{
    const auto processor = findPlugin (plugin).create();
    processor->setRateAndBufferSizeDetails (sampleRate, 512);
    for (const auto* text : settings)
        apply (*processor, parseSetting (*processor, text));
    return processor->getTailLengthSeconds();
}

/** lagwell's echoes die away well inside the tail it reports: the automatic tail keeps them and stops one
    quiet second after them, before the reported bound. */
TEST (RenderTail, AutomaticStopsAfterOneSecondBelowMinus90Decibels)
{
    TestFolder folder;
    const std::initializer_list<const char*> settings { "time=166ms", "feedback=50%" };
    const auto bound = reportedTail ("lagwell", settings);
    const auto result = renderNoise ("lagwell", { Tail::Mode::automatic, 0.0 }, settings, folder);
    const auto output = readAudio (folder / "out.wav");
    ASSERT_EQ (output.frames(), result.outputFrames);
    ASSERT_GT (output.frames(), 48000 + 48000) << "the echoes and the quiet second are missing";
    EXPECT_LT (output.frames(), 48000 + static_cast<std::int64_t> (std::ceil (bound * 48000.0)))
        << "the render ran to the reported bound instead of stopping after a quiet second";

    const auto loudest = [&] (std::int64_t frame)
    { return std::max (std::abs (output.at (frame, 0)), std::abs (output.at (frame, 1))); };
    const auto threshold = static_cast<float> (juce::Decibels::decibelsToGain (kAutoTailThresholdDecibels));
    const auto quietFrom = output.frames() - 48000;
    EXPECT_GE (loudest (quietFrom - 1), threshold) << "the output was quiet before the last second";
    for (auto i = quietFrom; i < output.frames(); ++i)
        ASSERT_LT (loudest (i), threshold) << "frame " << i;
}

/** tamblor's reported tail is shorter than its last segment plus a quiet second: the automatic tail ends
    at the reported bound, with nothing to tell the user. */
TEST (RenderTail, AutomaticEndsAtTheReportedTail)
{
    TestFolder folder;
    const std::initializer_list<const char*> settings { "fliptime=0.5s" };
    const auto bound = reportedTail ("tamblor", settings, 8000.0);
    ASSERT_TRUE (bound > 0.0 && std::isfinite (bound));
    const auto result = renderNoise ("tamblor", { Tail::Mode::automatic, 0.0 }, settings, folder, 8000.0);
    EXPECT_EQ (result.outputFrames, 8000 + static_cast<std::int64_t> (std::ceil (bound * 8000.0)));
    EXPECT_TRUE (result.notes.empty());
}

/** A delay mixed fully dry reports no tail, and the automatic tail adds nothing. */
TEST (RenderTail, AutomaticAddsNothingWhenThePluginReportsNoTail)
{
    TestFolder folder;
    const std::initializer_list<const char*> settings { "wetdry=0%" };
    ASSERT_EQ (reportedTail ("lagwell", settings), 0.0);
    const auto result = renderNoise ("lagwell", { Tail::Mode::automatic, 0.0 }, settings, folder, 8000.0);
    EXPECT_EQ (result.outputFrames, 8000);
    EXPECT_TRUE (result.notes.empty());
}

/** lagwell at 200 % feedback never falls silent and reports an endless tail: the automatic tail stops at
    the renderer's own bound, and says so. */
TEST (RenderTail, AutomaticIsBoundedWhenTheOutputNeverFallsSilent)
{
    TestFolder folder;
    const std::initializer_list<const char*> settings { "feedback=200%", "wetdry=100%" };
    ASSERT_FALSE (std::isfinite (reportedTail ("lagwell", settings)));
    const auto result = renderNoise ("lagwell", { Tail::Mode::automatic, 0.0 }, settings, folder, 8000.0);
    EXPECT_EQ (result.outputFrames,
               8000 + static_cast<std::int64_t> (std::ceil (kAutoTailCapSeconds * 8000.0)));
    EXPECT_EQ (result.notes.size(), 1u) << "the user is told when the bound is the renderer's own";
}

/** A render stopped half-way (as Ctrl-C stops it) leaves no output and no temporary file. */
TEST (RenderInterruption, StoppedRenderLeavesNothingBehind)
{
    TestFolder folder;
    writeAudio (folder / "in.wav", noise (2, 48000.0, 48000));
    volatile std::sig_atomic_t stop = 0;
    RenderWatch watch;
    watch.stop = &stop;
    watch.afterBlock = [&] (zt::FrameProcessor&, std::int64_t start, int)
    {
        if (start >= 24000)
            stop = 1;
    };
    RenderJob job;
    job.input = folder / "in.wav";
    job.output = folder / "out.wav";
    const auto processor = findPlugin ("tamblor").create();
    EXPECT_THROW (renderFile (*processor, job, watch), Interrupted);
    EXPECT_EQ (folder.fileNames(), std::vector<std::string> { "in.wav" });
}

//==============================================================================
/** An output that is not committed leaves the target as it was and no temporary file behind. */
TEST (RenderOutputFile, UnfinishedOutputLeavesTheOldFileAndNothingElse)
{
    TestFolder folder;
    std::ofstream (folder / "out.wav") << "the user's earlier render";
    {
        OutputFile output (folder / "out.wav", 2, 48000.0, {});
        const std::vector<float> block (1024, 0.5f);
        output.write (block.data(), 512);
    }
    EXPECT_EQ (folder.fileNames(), std::vector<std::string> { "out.wav" });
    EXPECT_EQ (fileContents (folder / "out.wav"), "the user's earlier render");
}

/** 16 and 24 bits hold the float samples to within the dither's step, and full scale clips, counted. */
TEST (RenderOutputFile, IntegerSamplesAreDitheredToTheirStepAndClipsAreCounted)
{
    for (const int bits : { 16, 24 })
    {
        TestFolder folder;
        const auto input = noise (2, 48000.0, 4800);
        auto loud = input;
        loud.samples[10] = 1.5f;
        {
            OutputFile output (folder / "out.wav", 2, 48000.0, { bits });
            output.write (loud.samples.data(), loud.frames());
            EXPECT_EQ (output.clippedSamples(), 1);
            output.commit();
        }
        const auto written = readAudio (folder / "out.wav");
        ASSERT_EQ (written.samples.size(), input.samples.size());
        const auto step = std::ldexp (1.0f, 1 - bits);
        for (size_t i = 0; i < input.samples.size(); ++i)
        {
            if (i != 10)
            {
                ASSERT_LE (std::abs (written.samples[i] - input.samples[i]), 1.5f * step)
                    << bits << " bits, " << i;
            }
        }
        EXPECT_NEAR (written.samples[10], 1.0f, 2.0f * step);
    }
}
} // namespace
} // namespace render::test
