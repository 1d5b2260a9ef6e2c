/*
 * Tests the grain engine directly, without the plug-in around it. Rig holds an engine and a
 * parameter store at the plug-in defaults, and feeds it blocks in place with an optional tempo and
 * a sample rate. recentPeak reads back what the engine has written into its recording rings. The
 * first tests pin single behaviours: the recording filter's bypass, the gains, routing from one
 * input, feedback, the meters, the time glide, tempo fallbacks, non-finite values, empty blocks
 * and the rings' memory use. The parameterised tests at the end render each case in several block
 * sizes and require bit-identical output to blocks of one sample.
 */
#include "brimmel/GrainEngine.h"
#include "brimmel/BrimmelParameters.h"

#include "ResidentPages.h"
#include "SteppedRender.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using brimmel::GrainEngine;

namespace
{
constexpr double kRate = 48000.0;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** One engine and a parameter store at the plug-in's defaults, driven the way the processor drives it. */
struct Rig
{
    // Fills every parameter with its normalised default and resets the engine before any block
    // runs.
    Rig()
    {
        for (std::size_t i = 0; i < store.size(); ++i)
            store[i].store (brimmel::kParameters[i].normalisedDefault);
        engine->reset();
    }

    // Writes straight into the store the engine is handed on each process call.
    void set (int index, float value) { store[static_cast<std::size_t> (index)].store (value); }

    /** Processes the given channels in place, `inputs` of them being inputs; both are outputs. */
    void run (std::vector<float>& l, std::vector<float>& r, int inputs, std::optional<double> bpm = {},
              double rate = kRate)
    {
        // The block length comes from `l` alone, so `r` must be at least as long.
        float* channels[] { l.data(), r.data() };
        engine->process ({ channels, inputs, 2, static_cast<int> (l.size()) }, GrainEngine::Store (store),
                         { bpm, rate });
    }

    /** Processes `n` samples of a signal that is never silent, discarding the output. */
    void runNoise (int n, int inputs = 2, std::optional<double> bpm = {}, double rate = kRate)
    {
        std::vector<float> l (static_cast<std::size_t> (n)), r (static_cast<std::size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            // The phase continues from `done`, so consecutive calls make one unbroken signal
            // instead of restarting at sample 0.
            l[static_cast<std::size_t> (i)] = 0.4f * std::sin (0.013f * static_cast<float> (i + done));
            r[static_cast<std::size_t> (i)] = 0.3f * std::cos (0.021f * static_cast<float> (i + done));
        }
        done += n;
        run (l, r, inputs, bpm, rate);
    }

    std::array<std::atomic<float>, brimmel::kNumParameters> store;
    std::unique_ptr<GrainEngine> engine = std::make_unique<GrainEngine>();
    // Noise samples fed so far, used only to carry the noise phase across calls.
    int done = 0;
};

/** The largest absolute value among the last `count` recorded samples of a channel. */
float recentPeak (const GrainEngine& engine, int channel, int count)
{
    float peak = 0.0f;
    for (int k = 1; k <= count; ++k)
        peak = std::max (peak, std::abs (engine.recording (
                                   channel)[(engine.writePosition() - k) & GrainEngine::kRingMask]));
    return peak;
}
} // namespace

TEST (GrainEngine, RecordingFilterIsBypassedOnlyAboveNinetyFivePercent)
{
    struct Row
    {
        float filterFreq;
        bool bypassed;
    };
    for (const auto row :
         { Row { 1.0f, true }, Row { 0.96f, true }, Row { 0.95f, false }, Row { 0.5f, false } })
    {
        SCOPED_TRACE (row.filterFreq);
        Rig rig;
        rig.set (brimmel::kDensity, 0.0f);
        rig.set (brimmel::kFilterFreq, row.filterFreq);

        // A step of 0.5 reaches the recording saturated, plus the offset, when nothing filters it.
        std::vector<float> l (1, 0.5f), r (1, 0.5f);
        rig.run (l, r, 2);
        const float first = rig.engine->recording (0)[0];
        // With the filter bypassed, the very first recorded sample must equal atan(0.5) + 0.000001
        // exactly.
        EXPECT_EQ (first == std::atan (0.5f) + 0.000001f, row.bypassed) << first;

        // A tone at half the sample rate passes unfiltered and is removed by the low-pass.
        std::vector<float> tone (512), other (512);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = other[i] = i % 2 == 0 ? 0.5f : -0.5f;
        rig.run (tone, other, 2);
        // Looks at the last 64 recorded samples of the right ring: above 0.4 means the tone got
        // through, below 0.01 means the low-pass removed it.
        const float peak = recentPeak (*rig.engine, 1, 64);
        if (row.bypassed)
            EXPECT_GT (peak, 0.4f);
        else
            EXPECT_LT (peak, 0.01f);
    }
}

TEST (GrainEngine, WetDryZeroGivesTheInputTimesBothGainsWhateverTheGrainsDo)
{
    struct Row
    {
        float inGain, outGain, factor;
    };
    // The factors fit each gain mapping 0..1 onto -20..+20 dB, with 1.5 acting as 1. For example,
    // 0.75 and 0.5 give +10 dB, which is 10^0.5 = 3.1622777, and 1.5 and 0.5 give +40 dB, which is
    // 100, the same as 1 and 1.
    const Row rows[] { { 0.5f, 0.5f, 1.0f },  { 0.0f, 0.5f, 0.1f },   { 0.5f, 1.0f, 10.0f },
                       { 0.0f, 1.0f, 1.0f },  { 1.0f, 1.0f, 100.0f }, { 0.75f, 0.5f, 3.1622777f },
                       { 1.5f, 0.5f, 100.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.inGain << ", " << row.outGain);
        Rig rig;
        // Busy grains with feedback run first, so voices and recordings are full when the dry
        // check starts.
        rig.set (brimmel::kDensity, 1.0f);
        rig.set (brimmel::kFeedback, 0.5f);
        rig.set (brimmel::kInGain, row.inGain);
        rig.set (brimmel::kOutGain, row.outGain);
        rig.runNoise (20000);
        rig.set (brimmel::kWetDry, 0.0f);
        // One sample at wet/dry 0 comes before the checked block.
        rig.runNoise (1);

        std::vector<float> l (2000), r (2000);
        for (std::size_t i = 0; i < l.size(); ++i)
        {
            l[i] = 0.5f * std::sin (0.01f * static_cast<float> (i));
            r[i] = -0.25f;
        }
        // Copies of the input, kept because processing overwrites l and r.
        const auto inL = l, inR = r;
        rig.run (l, r, 2);
        for (std::size_t i = 0; i < l.size(); ++i)
        {
            // The tolerance is 2e-6 of the expected value, so the grains may add nothing audible.
            ASSERT_NEAR (l[i], inL[i] * row.factor, std::abs (inL[i] * row.factor) * 2e-6f) << i;
            ASSERT_NEAR (r[i], inR[i] * row.factor, std::abs (inR[i] * row.factor) * 2e-6f) << i;
        }
    }
}

TEST (GrainEngine, OneInputFeedsBothOutputsAndLeavesTheRightRecordingSilent)
{
    Rig rig;
    rig.set (brimmel::kDensity, 1.0f);
    rig.set (brimmel::kWetDry, 1.0f);
    rig.set (brimmel::kPanVari, 1.0f);
    rig.runNoise (30000, 1);

    std::vector<float> l (4000), r (4000, 0.0f);
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] = 0.4f * std::sin (0.02f * static_cast<float> (i));
    rig.run (l, r, 1);

    float leftOut = 0.0f, rightOut = 0.0f;
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        leftOut = std::max (leftOut, std::abs (l[i]));
        rightOut = std::max (rightOut, std::abs (r[i]));
    }
    EXPECT_GT (leftOut, 0.01f);
    // Both outputs carry grains although only a left input exists.
    EXPECT_GT (rightOut, 0.01f);
    EXPECT_GT (recentPeak (*rig.engine, 0, 30000), 0.1f);
    // Every slot of the right ring stays zero over its whole length.
    for (std::int64_t i = 0; i < GrainEngine::kRingLength; ++i)
        ASSERT_EQ (rig.engine->recording (1)[i], 0.0f) << i;
    // Both input meters read the single input, so they must match.
    EXPECT_EQ (rig.engine->inPeakLeft(), rig.engine->inPeakRight());
}

TEST (GrainEngine, FeedbackKeepsTheGrainsInTheRecordings)
{
    for (const float feedback : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (feedback);
        Rig rig;
        rig.set (brimmel::kDensity, 1.0f);
        rig.set (brimmel::kFeedback, feedback);
        rig.runNoise (20000);

        // Long after the input fell silent, only fed-back grains are still being recorded.
        std::vector<float> l (40000, 0.0f), r (40000, 0.0f);
        rig.run (l, r, 2);
        // The louder of the two channels over their last 4000 recorded samples.
        const float peak = std::max (recentPeak (*rig.engine, 0, 4000), recentPeak (*rig.engine, 1, 4000));
        if (feedback > 0.0f)
            EXPECT_GT (peak, 0.001f);
        else
            EXPECT_LT (peak, 0.0001f);
    }
}

TEST (GrainEngine, MetersHoldTheBlockPeakTimesNineTenths)
{
    Rig rig;
    rig.set (brimmel::kWetDry, 0.0f);
    rig.set (brimmel::kInGain, 0.75f);
    std::vector<float> l (300, 0.1f), r (300, -0.05f);
    l[123] = -0.8f;
    r[45] = 0.3f;
    rig.run (l, r, 2);

    // In gain 0.75 is +10 dB, that is 10^0.5. The output meters equal the input meters here
    // because wet/dry is 0.
    const float gain = std::pow (10.0f, 0.5f);
    // The block peak is the lone -0.8 or 0.3, times the gain, times 0.9.
    EXPECT_FLOAT_EQ (rig.engine->inPeakLeft(), 0.9f * 0.8f * gain);
    EXPECT_FLOAT_EQ (rig.engine->inPeakRight(), 0.9f * 0.3f * gain);
    EXPECT_FLOAT_EQ (rig.engine->outPeakLeft(), 0.9f * 0.8f * gain);
    EXPECT_FLOAT_EQ (rig.engine->outPeakRight(), 0.9f * 0.3f * gain);

    std::vector<float> silentL (10, 0.0f), silentR (10, 0.0f);
    rig.run (silentL, silentR, 2);
    // A silent block decays the held value by another 0.9, giving 0.81 times the first peak.
    EXPECT_FLOAT_EQ (rig.engine->inPeakLeft(), 0.81f * 0.8f * gain);

    // The meters survive a new start; the recordings do not.
    rig.engine->reset();
    EXPECT_FLOAT_EQ (rig.engine->outPeakRight(), 0.81f * 0.3f * gain);
    // The 400 recorded samples before the write position all read 0 after the reset.
    EXPECT_EQ (recentPeak (*rig.engine, 0, 400), 0.0f);
}

TEST (GrainEngine, TimeGlidesToANewValueInATenthOfASecond)
{
    Rig rig;
    // The first block glides from the copy's start at 0 to the stored 0.3.
    rig.runNoise (100);
    // A linear glide over 4800 samples, a tenth of a second at 48 kHz: 100 samples in gives 0.3 *
    // 100 / 4800 = 0.00625.
    EXPECT_NEAR (rig.engine->copy (brimmel::kTime), 0.3f * 100.0f / 4800.0f, 1e-6f);
    // 4850 samples have now run, past 4800, so the copy sits exactly on 0.3.
    rig.runNoise (4750);
    EXPECT_EQ (rig.engine->copy (brimmel::kTime), 0.3f);
    rig.runNoise (100);
    EXPECT_EQ (rig.engine->copy (brimmel::kTime), 0.3f);

    rig.set (brimmel::kTime, 0.9f);
    rig.runNoise (2400);
    // From 0.3 to 0.9 over 4800 samples, the halfway point after 2400 is 0.6.
    EXPECT_NEAR (rig.engine->copy (brimmel::kTime), 0.6f, 2e-4f);
    rig.set (brimmel::kTime, 0.1f); // a new value while gliding restarts the glide from where it is
    rig.runNoise (2400);
    // The restarted glide runs from 0.6 to 0.1, so halfway is 0.35; the 2450 samples that follow
    // pass its end.
    EXPECT_NEAR (rig.engine->copy (brimmel::kTime), 0.35f, 2e-4f);
    rig.runNoise (2450);
    EXPECT_EQ (rig.engine->copy (brimmel::kTime), 0.1f);

    // A value that is not a number is taken at once and left at once, not glided from for good.
    for (const float bad : { kNan, kInf, -kInf })
    {
        rig.set (brimmel::kTime, bad);
        rig.runNoise (64);
        rig.set (brimmel::kTime, 0.5f);
        rig.runNoise (64);
        EXPECT_TRUE (std::isfinite (rig.engine->copy (brimmel::kTime))) << bad;
        rig.runNoise (4800);
        // 64 + 4800 samples after the finite value, the copy has landed exactly on 0.5.
        EXPECT_EQ (rig.engine->copy (brimmel::kTime), 0.5f) << bad;
    }
}

TEST (GrainEngine, TempoLockFallsBackToOneSecondBeats)
{
    struct Row
    {
        const char* what;
        std::optional<double> bpm;
        double rate;
        float delay;
    };
    // At 120 bpm, 24000 samples a beat divided by 3 gives 8000. Missing, zero, negative or
    // non-finite tempos all give the no-tempo delay. A sample rate of 0 gives the 120 bpm figure
    // at 44100, 22050 / 3.
    const Row rows[] {
        { "120 bpm", 120.0, kRate, 8000.0f },
        { "no tempo", std::nullopt, kRate, 48000.0f / 7.0f },
        { "zero tempo", 0.0, kRate, 48000.0f / 7.0f },
        { "negative tempo", -120.0, kRate, 48000.0f / 7.0f },
        { "NaN tempo", std::nan (""), kRate, 48000.0f / 7.0f },
        { "infinite tempo", std::numeric_limits<double>::infinity(), kRate, 48000.0f / 7.0f },
        { "no sample rate", 120.0, 0.0, 22050.0f / 3.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        rig.set (brimmel::kTimeLock, 1.0f);
        rig.set (brimmel::kTimeVari, 0.0f);
        // Runs long enough for the time glide to finish before the grains are inspected.
        rig.runNoise (12000, 2, row.bpm, row.rate);
        int sounding = 0;
        for (int v = 0; v < brimmel::GrainVoices::kNumVoices; ++v)
            if (const auto& grain = rig.engine->grainVoices().voice (v); grain.active)
            {
                ++sounding;
                // Only active voices are checked, and at least one must be active.
                EXPECT_FLOAT_EQ (grain.delay, row.delay) << v;
            }
        EXPECT_GT (sounding, 0);
    }
}

TEST (GrainEngine, NonFiniteValuesNeverReachTheRecordings)
{
    struct Row
    {
        const char* what;
        int index;
        float value;
        float input;
    };
    // Each row hits the input gain, the filter, feedback or the input itself with a value that is
    // not finite, out of range or large enough to overflow.
    const Row rows[] {
        { "NaN input gain", brimmel::kInGain, kNan, 0.5f },
        { "input gain overflowing", brimmel::kInGain, 30.0f, 0.5f },
        { "NaN cutoff", brimmel::kFilterFreq, kNan, 0.5f },
        { "cutoff below 0", brimmel::kFilterFreq, -5.0f, 0.5f },
        { "unstable resonance", brimmel::kFilterReson, 3.0f, 0.5f },
        { "NaN feedback", brimmel::kFeedback, kNan, 0.5f },
        { "infinite input", brimmel::kFeedback, 1.0f, kInf },
        { "NaN input", brimmel::kFeedback, 1.0f, kNan },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        rig.set (brimmel::kDensity, 1.0f);
        // A cutoff of 0.7 keeps the recording filter in use, below the bypass limit above 0.95.
        rig.set (brimmel::kFilterFreq, 0.7f);
        rig.runNoise (20000);
        rig.set (row.index, row.value);
        std::vector<float> l (3000, row.input), r (3000, row.input);
        rig.run (l, r, 2);

        // Restores the parameter and the cutoff so the engine can recover before the check.
        rig.set (row.index, brimmel::kParameters[static_cast<std::size_t> (row.index)].normalisedDefault);
        rig.set (brimmel::kFilterFreq, 0.7f);
        // 3000 samples of ordinary input come first, then a block of constant 0.1 whose output is
        // checked.
        rig.runNoise (3000);
        std::vector<float> outL (512, 0.1f), outR (512, 0.1f);
        rig.run (outL, outR, 2);
        for (std::size_t i = 0; i < outL.size(); ++i)
            ASSERT_TRUE (std::isfinite (outL[i]) && std::isfinite (outR[i])) << i;
        // Every slot of both rings is checked, not only the recent ones.
        for (int ch = 0; ch < 2; ++ch)
            for (std::int64_t i = 0; i < GrainEngine::kRingLength; ++i)
                ASSERT_TRUE (std::isfinite (rig.engine->recording (ch)[i])) << ch << ", " << i;
    }
}

TEST (GrainEngine, ZeroLengthBlocksOnlyDecayTheMetersAndSettleTheRamps)
{
    Rig rig;
    rig.runNoise (500);
    const float peak = rig.engine->inPeakLeft();
    const auto counter = rig.engine->sampleCounter();
    rig.set (brimmel::kWetDry, 0.25f);
    std::vector<float> none;
    rig.run (none, none, 2);
    // An empty block leaves the sample counter where it was.
    EXPECT_EQ (rig.engine->sampleCounter(), counter);
    // Yet it takes the new wet/dry value at once, with no glide.
    EXPECT_EQ (rig.engine->copy (brimmel::kWetDry), 0.25f);
    // It also decays the meter by 0.9, as a full block would.
    EXPECT_FLOAT_EQ (rig.engine->inPeakLeft(), 0.9f * peak);
}

TEST (GrainEngine, RecordingsHoldMemoryOnlyWhereWrittenAndResetSilencesThem)
{
    Rig rig;
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (zt::test::residentPages (rig.engine->recording (channel), GrainEngine::kRingLength), 0);

    rig.runNoise (48000);
    rig.engine->reset();
    // Floats per memory page, from the system page size.
    const auto page = sysconf (_SC_PAGESIZE) / static_cast<long> (sizeof (float));
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* recording = rig.engine->recording (channel);
        // 48000 written samples span at most 48000 / page pages plus 2 partial ones at the ends.
        // So the reset silences the rings without making the untouched pages resident.
        EXPECT_LE (zt::test::residentPages (recording, GrainEngine::kRingLength), 48000 / page + 2);
        // Every sample of each ring reads zero.
        EXPECT_EQ (std::count (recording, recording + GrainEngine::kRingLength, 0.0f),
                   GrainEngine::kRingLength);
    }
}

// Long blocks render a stretch voice by voice and fall back to sample by sample where a grain might read what
// the stretch records; blocks of one sample take only the plain path, and blocks of 3 and 65 (and a mix of
// every size) end stretches at every offset. Each must give the bits of blocks of one sample.
namespace
{
using Setting = std::pair<int, float>;
using Step = zt::test::SettingsStep<int>;

struct BlockSizeCase
{
    const char* name;
    std::vector<Step> steps;
    int inputs = 2;
    std::optional<double> bpm {};
    bool wildInput = false; // now and then a sample that is not finite or far too loud
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
[[maybe_unused]] void PrintTo (const BlockSizeCase& row, std::ostream* os)
{
    *os << row.name;
}

using namespace brimmel;

// Four octaves down at the shortest "time", with the time variation spreading the delays down to nothing,
// grains read samples recorded a moment before, fed back from the grains themselves.
const std::vector<Setting> kReadingJustRecorded { { kTime, 0.0f },     { kOctave, 0.0f },
                                                  { kTimeVari, 1.0f }, { kDensity, 1.0f },
                                                  { kFeedback, 0.8f }, { kReversal, 0.3f },
                                                  { kGrainSize, 0.5f } };

// Each name becomes a test-name suffix, so it must be unique and use only letters, digits and
// underscores. Each step pairs a position with the settings written there. A case with no steps
// keeps every parameter at its default.
const std::vector<BlockSizeCase> kBlockSizeCases {
    { .name = "defaults", .steps = {} },
    { .name = "defaults_mono_in", .steps = {}, .inputs = 1 },
    { .name = "reading_just_recorded", .steps = { { 0, kReadingJustRecorded } } },
    { .name = "reading_just_recorded_mono_in", .steps = { { 0, kReadingJustRecorded } }, .inputs = 1 },
    { .name = "density_200", .steps = { { 0, { { kDensity, 1.0f } } } } },
    { .name = "reversed_grains",
      .steps = { { 0, { { kReversal, 1.0f }, { kDensity, 0.8f }, { kTime, 0.1f } } } } },
    { .name = "short_grains",
      .steps = { { 0, { { kGrainSize, 0.01f }, { kDensity, 1.0f }, { kTime, 0.05f } } } } },
    { .name = "long_grains_with_fades",
      .steps = { { 0, { { kGrainSize, 1.0f }, { kTime, 0.45f }, { kDensity, 0.7f } } } } },
    { .name = "every_variation",
      .steps = { { 0,
                   { { kDensity, 0.9f },
                     { kGStartVari, 0.8f },
                     { kPanVari, 1.0f },
                     { kOctaveVari, 0.7f },
                     { kTimeVari, 0.9f },
                     { kReversal, 0.3f } } } } },
    { .name = "time_glides",
      .steps = { { 0, { { kDensity, 0.8f } } },
                 { 6000, { { kTime, 0.05f } } },
                 { 14000, { { kTime, 0.4f } } } } },
    { .name = "tempo_locked",
      .steps = { { 0, { { kTimeLock, 1.0f }, { kTime, 0.15f }, { kDensity, 0.9f } } } },
      .bpm = 97.5 },
    { .name = "feedback_above_unity_filtered",
      .steps = { { 0,
                   { { kFeedback, 0.7f },
                     { kDensity, 1.0f },
                     { kTime, 0.1f },
                     { kFilterFreq, 0.4f },
                     { kFilterReson, 0.9f } } } } },
    { .name = "scale_steps_just_then_equal",
      .steps = { { 0,
                   { { kStep0, 1.0f },
                     { kStep0 + 4, 1.0f },
                     { kStep0 + 7, 1.0f },
                     { kOctaveVari, 0.3f },
                     { kDensity, 0.8f },
                     { kTime, 0.1f } } },
                 { 12000, { { kJust, 0.0f }, { kStep0 + 4, 0.0f } } } } },
    { .name = "wild_input_feedback",
      .steps = { { 0, { { kFeedback, 0.6f }, { kDensity, 1.0f }, { kTime, 0.05f } } } },
      .wildInput = true },
};

/** Both outputs of a case rendered in blocks of `block` samples; a `block` of 0 takes the sizes 1, 3, 64, 65
    and 4096 in turn. */
std::vector<float> renderInBlocks (const BlockSizeCase& row, int block)
{
    // Half a second at kRate.
    constexpr int kFrames = 24000;
    Rig rig;
    // Seeded the same for every block size, so any difference comes from the block sizes alone.
    rig.engine->seed (7);
    std::vector<float> l (kFrames), r (kFrames);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        l[i] = 0.4f * std::sin (0.013f * static_cast<float> (i));
        r[i] = 0.3f * std::cos (0.021f * static_cast<float> (i));
        // Every 997 samples, starting at sample 17, both channels get one wild value, cycling by i
        // % 3 through NaN, infinity and 1e30.
        if (row.wildInput && i % 997 == 17)
            l[i] = r[i] = i % 3 == 0 ? kNan : (i % 3 == 1 ? kInf : 1e30f);
    }

    // playInSteps receives the steps, the frame count, the block size and a setter for the store.
    // It also gets one callback for empty blocks and one for blocks of n samples starting at done.
    zt::test::playInSteps (
        row.steps, kFrames, block, [&rig] (int index, float value) { rig.set (index, value); },
        [&]
        {
            // An empty block carries null channel pointers and a length of 0.
            float* none[] { nullptr, nullptr };
            rig.engine->process ({ none, row.inputs, 2, 0 }, GrainEngine::Store (rig.store),
                                 { row.bpm, kRate });
        },
        [&] (int done, int n)
        {
            // Blocks work in place at offset done, so the whole render ends up in l and r.
            float* channels[] { l.data() + done, r.data() + done };
            rig.engine->process ({ channels, row.inputs, 2, n }, GrainEngine::Store (rig.store),
                                 { row.bpm, kRate });
        });
    // Left then right in one vector; the mismatch report counts through it in that order.
    l.insert (l.end(), r.begin(), r.end());
    return l;
}

class GrainEngineBlockSize : public testing::TestWithParam<BlockSizeCase>
{
};
} // namespace

TEST_P (GrainEngineBlockSize, GivesTheBitsOfOneSampleBlocks)
{
    // Blocks of one sample are the reference every other size is compared with.
    const auto plain = renderInBlocks (GetParam(), 1);
    for (const int block : { 3, 64, 65, 4096, 0 })
    {
        const auto rendered = renderInBlocks (GetParam(), block);
        // Compares bit patterns, so an identical NaN counts as equal and 0.0 differs from -0.0,
        // which == on floats would not give.
        const auto [a, b] =
            std::mismatch (plain.begin(), plain.end(), rendered.begin(),
                           [] (float x, float y)
                           { return std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y); });
        // Indices from 24000 on are right-channel samples.
        EXPECT_EQ (a, plain.end()) << (block > 0 ? "blocks of " + std::to_string (block) : "mixed blocks")
                                   << ", first differing sample " << (a - plain.begin())
                                   << " of left then right";
    }
}

// Each case runs as its own test, named by its name field.
INSTANTIATE_TEST_SUITE_P (GrainEngine, GrainEngineBlockSize, testing::ValuesIn (kBlockSizeCases),
                          [] (const auto& row) { return std::string (row.param.name); });
