#include "tamblor/FlipEngine.h"

#include "ResidentPages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using tamblor::FlipEngine;
using tamblor::FlipTargets;

namespace
{
constexpr double kRate = 48000.0;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Samples from one segment start to the next at 48 kHz and fliptime 0.1 s (normalised 0). */
constexpr std::int64_t kShortPeriod = 4801;

using Channels = std::vector<std::vector<float>>;

/** Normalised "fliptime" for a segment of the given length in seconds. */
float flipTimeFor (double seconds)
{
    return static_cast<float> ((std::log10 (seconds) + 1.0) * 0.5);
}

/** A signal that is never zero and that no two nearby samples share. */
float probeSignal (std::int64_t s)
{
    return 0.25f + static_cast<float> ((s * 7919) % 1000) * 0.0005f;
}

/** `count` channels of `samples` samples, each a differently shifted probe signal. */
Channels probeChannels (int count, std::int64_t samples)
{
    Channels io (static_cast<std::size_t> (count), std::vector<float> (static_cast<std::size_t> (samples)));
    for (std::size_t c = 0; c < io.size(); ++c)
        for (std::size_t s = 0; s < io[c].size(); ++s)
            io[c][s] = probeSignal (static_cast<std::int64_t> (s + 333 * c));
    return io;
}

/** Index of the first sample where two signals differ (or where one ends), -1 if they are identical. */
std::int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto [ia, ib] = std::mismatch (a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() && ib == b.end() ? -1 : static_cast<std::int64_t> (ia - a.begin());
}

/** One engine and the stored values around it, driven the way the processor drives it. */
struct Rig
{
    explicit Rig (FlipTargets t = {}, double rate = kRate, float lock = 0.0f,
                  std::optional<double> tempo = {})
        : targets (t)
        , sampleRate (rate)
        , bpm (tempo)
    {
        store[tamblor::kTempoLock] = lock;
    }

    void process (float* const* channels, int count, int n)
    {
        store[tamblor::kFlipTime] = targets.flipTime;
        store[tamblor::kOverlap] = targets.overlap;
        store[tamblor::kInGain] = targets.inGain;
        store[tamblor::kOutGain] = targets.outGain;
        engine->process ({ channels, count, count, n }, FlipEngine::Store (store), { bpm, sampleRate });
        processed += std::max (n, 0);
    }

    /** Brings the ramps to the targets with a block of no samples, so that later blocks do not ramp. */
    void settle() { process (nullptr, 0, 0); }

    /** Processes the first `count` channels of `io` in place, `block` samples at a time. */
    void runBlocks (Channels& io, int count, int block)
    {
        const auto total = static_cast<int> (io.front().size());
        for (int start = 0; start < total; start += block)
        {
            std::vector<float*> channels;
            for (int c = 0; c < count; ++c)
                channels.push_back (io[static_cast<std::size_t> (c)].data() + start);
            process (channels.data(), count, std::min (block, total - start));
        }
    }

    /** Runs silence one sample at a time until a segment starts, and returns that sample's index. */
    std::int64_t runToFlip()
    {
        for (std::int64_t guard = 0; guard < 2 * FlipEngine::kRingLength; ++guard)
        {
            float x = 0.0f;
            float* channels[] = { &x };
            process (channels, 1, 1);
            if (engine->segmentCounter() == 0)
                return processed - 1;
        }
        return -1;
    }

    FlipTargets targets;
    double sampleRate;
    std::optional<double> bpm;
    std::array<std::atomic<float>, tamblor::kNumParameters> store {}; // the targets written in at each block
    std::unique_ptr<FlipEngine> engine = std::make_unique<FlipEngine>();
    std::int64_t processed = 0;
};

template <typename Case>
std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// ---------------------------------------------------------------------------------------------------------

struct PeriodCase
{
    const char* name;
    double rate;
    float flipTime;
    float overlap;
    float lock;
    std::optional<double> bpm;
    std::int64_t period;
};

class FlipEnginePeriod : public testing::TestWithParam<PeriodCase>
{
};

TEST_P (FlipEnginePeriod, StartsSegmentsEveryLengthPlusOneSamples)
{
    const PeriodCase& c = GetParam();
    Rig rig ({ c.flipTime, c.overlap, 0.5f, 0.5f }, c.rate, c.lock, c.bpm);
    rig.settle();

    const std::int64_t first = rig.runToFlip();
    const std::int64_t second = rig.runToFlip();

    EXPECT_EQ (first + 1, c.period); // the first segment starts at sample 0
    EXPECT_EQ (second - first, c.period);
}

INSTANTIATE_TEST_SUITE_P (
    FlipEngine, FlipEnginePeriod,
    testing::Values (
        PeriodCase { "OneSecondAt48kHz", kRate, 0.5f, 0.15f, 0.0f, {}, 48001 },
        PeriodCase { "TempoIgnoredWhileUnlocked", kRate, 0.5f, 0.15f, 0.0f, 120.0, 48001 },
        PeriodCase { "TenSecondsFullOverlapAt48kHzIsNotLimited", kRate, 1.0f, 1.0f, 0.0f, {}, 480001 },
        // 120 bpm is a beat of 24,000.002 samples in single precision.
        PeriodCase { "LockedOneSecondAt120BpmIsTwoBeats", kRate, 0.5f, 0.15f, 1.0f, 120.0, 48002 },
        PeriodCase { "Locked300MsAt120BpmIsHalfABeat", kRate, flipTimeFor (0.3), 0.15f, 1.0f, 120.0, 12002 },
        PeriodCase { "Locked100MsAt120BpmIsAnEighthBeat", kRate, 0.0f, 0.15f, 1.0f, 120.0, 3002 },
        PeriodCase { "LockedTenSecondsAt20BpmIsFourBeats", kRate, 1.0f, 0.15f, 1.0f, 20.0, 576001 },
        PeriodCase { "LockedOneSecondAt20BpmIsAQuarterBeat", kRate, 0.5f, 0.15f, 1.0f, 20.0, 36001 },
        PeriodCase { "LockedLengthRaisedToFiftyMs", kRate, -0.5f, 0.15f, 1.0f, 120.0, 2401 },
        PeriodCase { "LockedLengthLoweredToTwentySeconds", kRate, 1.5f, 0.0f, 1.0f, 120.0, 960001 },
        PeriodCase { "NanTempoLockCountsAsOff", kRate, 0.5f, 0.15f, kNan, 120.0, 48001 },
        PeriodCase { "LockedWithoutTempoKeepsUnlockedLength", kRate, 0.5f, 0.15f, 1.0f, {}, 48001 },
        PeriodCase { "LockedAtZeroBpmKeepsUnlockedLength", kRate, 0.5f, 0.15f, 1.0f, 0.0, 48001 },
        PeriodCase { "LockedAtNegativeBpmKeepsUnlockedLength", kRate, 0.5f, 0.15f, 1.0f, -120.0, 48001 },
        PeriodCase { "LockedAtNanBpmKeepsUnlockedLength", kRate, 0.5f, 0.15f, 1.0f,
                     std::numeric_limits<double>::quiet_NaN(), 48001 },
        PeriodCase { "LockedAtInfiniteBpmKeepsUnlockedLength", kRate, 0.5f, 0.15f, 1.0f,
                     std::numeric_limits<double>::infinity(), 48001 },
        PeriodCase { "LockedAtBpmWithInfiniteBeatKeepsUnlockedLength", kRate, 0.5f, 0.15f, 1.0f, 1e-40,
                     48001 },
        PeriodCase { "ZeroSampleRateUses44100", 0.0, 0.5f, 0.15f, 0.0f, {}, 44101 },
        PeriodCase { "NegativeSampleRateUses44100", -48000.0, 0.5f, 0.15f, 0.0f, {}, 44101 },
        PeriodCase { "NanSampleRateUses44100",
                     std::numeric_limits<double>::quiet_NaN(),
                     0.5f,
                     0.15f,
                     0.0f,
                     {},
                     44101 },
        PeriodCase { "InfiniteSampleRateUses44100",
                     std::numeric_limits<double>::infinity(),
                     0.5f,
                     0.15f,
                     0.0f,
                     {},
                     44101 }),
    caseName<PeriodCase>);

// ---------------------------------------------------------------------------------------------------------

TEST (FlipEngine, PlaysEachSegmentBackwardsFromItsStart)
{
    constexpr std::int64_t kPeriod = 48001;
    Rig rig ({ 0.5f, 0.0f, 0.5f, 0.5f });
    rig.settle();

    Channels io (2, std::vector<float> (3 * kPeriod));
    for (std::size_t k = 0; k < io[0].size(); ++k)
    {
        io[0][k] = static_cast<float> (k + 1);
        io[1][k] = -0.5f * static_cast<float> (k + 1);
    }
    const Channels input = io;
    rig.runBlocks (io, 2, 512);

    // Both heads start on the write position, so the very first sample comes back dry (it is recorded before
    // it is read); after that the first segment reads the cleared ring until the first flip.
    EXPECT_EQ (io[0][0], input[0][0]);
    EXPECT_EQ (io[1][0], input[1][0]);
    const std::vector<float> silence (kPeriod - 1, 0.0f);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_EQ (firstDifference ({ io[c].begin() + 1, io[c].begin() + kPeriod }, silence), -1);

    // Without overlap, the sample j after a flip on sample f is the input of sample f + 1 - j, from the
    // first sample after the flip (the switch is immediate) up to and including the next flip.
    for (const std::int64_t flip : { kPeriod - 1, 2 * kPeriod - 1 })
    {
        for (std::size_t c = 0; c < 2; ++c)
        {
            std::vector<float> expected;
            for (std::int64_t j = 1; j <= kPeriod; ++j)
                expected.push_back (input[c][static_cast<std::size_t> (flip + 1 - j)]);
            const std::vector<float> played (io[c].begin() + flip + 1, io[c].begin() + flip + 1 + kPeriod);
            EXPECT_EQ (firstDifference (played, expected), -1)
                << "segment from sample " << flip << ", channel " << c;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

struct CrossfadeCase
{
    const char* name;
    float overlap;
};

class FlipEngineCrossfade : public testing::TestWithParam<CrossfadeCase>
{
};

TEST_P (FlipEngineCrossfade, FadesPreviousSegmentOutOverOverlapShareOfSegment)
{
    // Input is 1 for the first segment and 0 afterwards. Segments are 48,001 samples, and the fourth plays
    // silence while the one before it, fading out, runs back over the first segment's ones: so that segment's
    // output is exactly the fading-out weight.
    constexpr std::int64_t kPeriod = 48001;
    const CrossfadeCase& c = GetParam();
    Rig rig ({ 0.5f, c.overlap, 0.5f, 0.5f });
    rig.settle();

    Channels io (1, std::vector<float> (4 * kPeriod, 0.0f));
    std::fill (io[0].begin(), io[0].begin() + kPeriod, 1.0f);
    rig.runBlocks (io, 1, 256);

    const std::vector<float> fourth (io[0].begin() + 3 * kPeriod, io[0].end());
    // The fade is summed in single precision, so it may reach 1 a few dozen samples early or late.
    const auto heard = std::count_if (fourth.begin(), fourth.end(), [] (float y) { return y != 0.0f; });
    EXPECT_NEAR (static_cast<double> (heard), static_cast<double> (c.overlap) * 48000.0,
                 c.overlap > 0.0f ? 48.0 : 0.0);
    EXPECT_TRUE (std::all_of (fourth.begin() + heard, fourth.end(), [] (float y) { return y == 0.0f; }));
    EXPECT_TRUE (std::is_sorted (fourth.rbegin(), fourth.rend())) << "the weight only falls";
    EXPECT_LT (fourth.front(), 1.0f) << "the fade is one step in on the first sample";
}

INSTANTIATE_TEST_SUITE_P (FlipEngine, FlipEngineCrossfade,
                          testing::Values (CrossfadeCase { "NoOverlapSwitchesAtOnce", 0.0f },
                                           CrossfadeCase { "DefaultOverlap", 0.15f },
                                           CrossfadeCase { "HalfOverlap", 0.5f },
                                           CrossfadeCase { "FullOverlapLastsUntilNextFlip", 1.0f }),
                          caseName<CrossfadeCase>);

// ---------------------------------------------------------------------------------------------------------

struct GainCase
{
    const char* name;
    float inGain;
    float outGain;
    float inFactor;
    float outFactor;
};

class FlipEngineGain : public testing::TestWithParam<GainCase>
{
};

TEST_P (FlipEngineGain, ScalesSignalAndMetersByTheGains)
{
    const GainCase& c = GetParam();
    Rig rig ({ 0.0f, 0.15f, c.inGain, c.outGain });
    rig.settle();

    // From the fourth segment on, both crossfaded segments read the constant input: the output is that
    // input times both gains, through every crossfade.
    Channels warmUp (2, std::vector<float> (3 * kShortPeriod));
    std::fill (warmUp[0].begin(), warmUp[0].end(), 0.25f);
    std::fill (warmUp[1].begin(), warmUp[1].end(), -0.5f);
    rig.runBlocks (warmUp, 2, 3 * kShortPeriod);

    Channels io (2, std::vector<float> (2 * kShortPeriod));
    std::fill (io[0].begin(), io[0].end(), 0.25f);
    std::fill (io[1].begin(), io[1].end(), -0.5f);
    rig.runBlocks (io, 2, 2 * kShortPeriod);

    const float left = 0.25f * c.inFactor * c.outFactor;
    const float right = -0.5f * c.inFactor * c.outFactor;
    const auto near = [] (float expected) { return 1e-5f * std::abs (expected); };
    for (std::size_t s = 0; s < io[0].size(); ++s)
    {
        ASSERT_NEAR (io[0][s], left, near (left)) << "sample " << s;
        ASSERT_NEAR (io[1][s], right, near (right)) << "sample " << s;
    }

    const float inLeft = 0.25f * c.inFactor * FlipEngine::kMeterDecay;
    const float inRight = 0.5f * c.inFactor * FlipEngine::kMeterDecay;
    EXPECT_NEAR (rig.engine->inPeakLeft(), inLeft, near (inLeft));
    EXPECT_NEAR (rig.engine->inPeakRight(), inRight, near (inRight));
    EXPECT_NEAR (rig.engine->outPeakLeft(), left * FlipEngine::kMeterDecay, near (left));
    EXPECT_NEAR (rig.engine->outPeakRight(), -right * FlipEngine::kMeterDecay, near (right));
}

INSTANTIATE_TEST_SUITE_P (FlipEngine, FlipEngineGain,
                          testing::Values (GainCase { "HalfIsUnity", 0.5f, 0.5f, 1.0f, 1.0f },
                                           GainCase { "OutGainZeroIsATenth", 0.5f, 0.0f, 1.0f, 0.1f },
                                           GainCase { "OutGainOneIsTenfold", 0.5f, 1.0f, 1.0f, 10.0f },
                                           GainCase { "InGainOneIsTenfold", 1.0f, 0.5f, 10.0f, 1.0f },
                                           GainCase { "InGainZeroIsATenth", 0.0f, 0.5f, 0.1f, 1.0f },
                                           GainCase { "OppositeGainsCancel", 0.75f, 0.25f, 3.16227766f,
                                                      0.316227766f }),
                          caseName<GainCase>);

// ---------------------------------------------------------------------------------------------------------

TEST (FlipEngine, MetersHoldBlockPeaksAndFallByPointNinePerIdleBlock)
{
    // A burst recorded early in the second segment is played back at the end of the third; the fourth
    // segment then plays only silence, so blocks from there on are idle on both sides.
    Rig rig ({ 0.0f, 0.0f, 0.5f, 0.5f });
    rig.settle();
    Channels io (2, std::vector<float> (3 * kShortPeriod, 0.0f));
    std::fill (io[0].begin() + kShortPeriod, io[0].begin() + kShortPeriod + 100, 0.5f);
    std::fill (io[1].begin() + kShortPeriod, io[1].begin() + kShortPeriod + 100, -0.25f);
    rig.runBlocks (io, 2, 3 * kShortPeriod);

    const FlipEngine& engine = *rig.engine;
    const auto meters = [&engine]
    {
        return std::vector<float> { engine.inPeakLeft(), engine.inPeakRight(), engine.outPeakLeft(),
                                    engine.outPeakRight() };
    };
    EXPECT_EQ (meters(), (std::vector<float> { 0.5f * 0.9f, 0.25f * 0.9f, 0.5f * 0.9f, 0.25f * 0.9f }));

    for (const int block : { 1, 0, 64, 4096, 0, 333 })
    {
        std::vector<float> expected = meters();
        for (float& m : expected)
            m *= FlipEngine::kMeterDecay;
        Channels idle (2, std::vector<float> (static_cast<std::size_t> (block) + 1, 0.0f));
        float* channels[] = { idle[0].data(), idle[1].data() };
        rig.process (channels, 2, block);
        EXPECT_EQ (meters(), expected) << "block of " << block;
    }
}

TEST (FlipEngine, ZeroLengthBlockOnlyDecaysMetersAndReachesTargets)
{
    Rig rig;
    rig.settle();
    Channels io (2, std::vector<float> (1000, 0.5f));
    rig.runBlocks (io, 2, 1000);
    const std::int64_t counter = rig.engine->segmentCounter();
    const float inPeak = rig.engine->inPeakLeft();

    rig.targets.inGain = 1.0f;
    float untouched[] = { 7.0f, 7.0f };
    float* channels[] = { &untouched[0], &untouched[1] };
    rig.process (channels, 2, 0);

    EXPECT_EQ (rig.engine->segmentCounter(), counter);
    EXPECT_EQ (untouched[0], 7.0f);
    EXPECT_EQ (untouched[1], 7.0f);
    EXPECT_EQ (rig.engine->inPeakLeft(), inPeak * FlipEngine::kMeterDecay);

    // Had the empty block not reached the new input gain, the next block would ramp up from unity to it.
    Channels ones (2, std::vector<float> (4, 1.0f));
    rig.runBlocks (ones, 2, 4);
    EXPECT_FLOAT_EQ (rig.engine->inPeakLeft(), 10.0f * FlipEngine::kMeterDecay);
}

// ---------------------------------------------------------------------------------------------------------

class FlipEngineChannels : public testing::TestWithParam<int>
{
};

TEST_P (FlipEngineChannels, ProcessesOnlyTheFirstTwoChannels)
{
    const int count = GetParam();
    const FlipTargets targets { 0.0f, 0.3f, 0.6f, 0.4f };
    const Channels input = probeChannels (3, 3 * kShortPeriod);

    Rig reference (targets);
    reference.settle();
    Channels stereo = input;
    reference.runBlocks (stereo, 2, 256);

    Rig rig (targets);
    rig.settle();
    Channels io = input;
    rig.runBlocks (io, count, 256);

    EXPECT_EQ (firstDifference (io[0], stereo[0]), -1);
    EXPECT_EQ (firstDifference (io[1], count >= 2 ? stereo[1] : input[1]), -1);
    EXPECT_EQ (firstDifference (io[2], input[2]), -1);
    EXPECT_EQ (rig.engine->inPeakRight() > 0.0f, count >= 2);
    EXPECT_EQ (rig.engine->outPeakRight() > 0.0f, count >= 2);
}

INSTANTIATE_TEST_SUITE_P (FlipEngine, FlipEngineChannels, testing::Values (1, 2, 3),
                          [] (const testing::TestParamInfo<int>& row) {
                              return std::string (row.param == 1   ? "Mono"
                                                  : row.param == 2 ? "Stereo"
                                                                   : "Three");
                          });

// ---------------------------------------------------------------------------------------------------------

// Blocks of one sample go sample by sample; longer ones four samples at a time where they can, and blocks of
// 3 and 65 leave every remainder. The render runs past the rings' end, where reads and writes wrap.
TEST (FlipEngine, OutputDoesNotDependOnBlockSize)
{
    const FlipTargets targets { flipTimeFor (0.3), 0.4f, 0.6f, 0.45f };
    const auto render = [&targets] (int block)
    {
        Rig rig (targets, kRate, 1.0f, 120.0);
        rig.settle();
        Channels io = probeChannels (2, FlipEngine::kRingLength + 40000);
        rig.runBlocks (io, 2, block);
        return io;
    };

    const Channels reference = render (4096);
    for (const int block : { 1, 3, 64, 65, 1000 })
    {
        const Channels io = render (block);
        EXPECT_EQ (firstDifference (io[0], reference[0]), -1) << "blocks of " << block;
        EXPECT_EQ (firstDifference (io[1], reference[1]), -1) << "blocks of " << block;
    }
}

// What a host should never send, every 97th sample: four samples at a time must record it exactly as one at a
// time does (silence for what is not finite, the loudest recordable value for what is beyond it).
TEST (FlipEngine, WildInputGivesTheSameBitsInAnyBlockSize)
{
    constexpr float kWild[] { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0e30f,
                              -1.0e30f,
                              1.0e-40f,
                              -0.0f };
    const auto render = [&kWild] (int block)
    {
        Rig rig ({ flipTimeFor (0.3), 0.4f, 0.6f, 0.45f });
        rig.settle();
        Channels io = probeChannels (2, 200000);
        for (std::size_t c = 0; c < io.size(); ++c)
            for (std::size_t i = 0; i < io[c].size(); i += 97)
                io[c][i] = kWild[(i / 97 + c) % std::size (kWild)];
        rig.runBlocks (io, 2, block);
        return io;
    };
    const auto bits = [] (const std::vector<float>& samples)
    {
        std::vector<std::uint32_t> out (samples.size());
        std::transform (samples.begin(), samples.end(), out.begin(),
                        [] (float x) { return std::bit_cast<std::uint32_t> (x); });
        return out;
    };

    const Channels reference = render (1);
    for (const int block : { 65, 4096 })
    {
        const Channels io = render (block);
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (bits (io[static_cast<std::size_t> (c)]) ==
                         bits (reference[static_cast<std::size_t> (c)]))
                << "blocks of " << block << ", channel " << c;
    }
}

TEST (FlipEngine, ReadsNoPageOfTheRingsBeforeRecordingIt)
{
    // The first segments run back past the first sample recorded, where the rings hold silence. Reading it
    // from pages nobody has written would map each of them on the audio thread.
    for (const float overlap : { 0.15f, 1.0f })
    {
        Rig rig ({ flipTimeFor (1.0), overlap, 0.5f, 0.5f });
        rig.settle();
        Channels io = probeChannels (2, 150000);
        rig.runBlocks (io, 2, 256);
        const auto page = sysconf (_SC_PAGESIZE) / static_cast<long> (sizeof (float));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LE (zt::test::residentPages (rig.engine->recording (channel), FlipEngine::kRingLength),
                       150000 / page + 2)
                << "overlap " << overlap << ", channel " << channel;
    }
}

// ---------------------------------------------------------------------------------------------------------

struct BadSettingsCase
{
    const char* name;
    FlipTargets targets;
    double rate;
    float lock;
    std::optional<double> bpm;
    bool outputStaysFinite;
};

class FlipEngineBadSettings : public testing::TestWithParam<BadSettingsCase>
{
};

TEST_P (FlipEngineBadSettings, KeepsRunningAndRecoversOnceSettingsAreValid)
{
    const BadSettingsCase& c = GetParam();
    Rig rig (c.targets, c.rate, c.lock, c.bpm);
    Channels bad = probeChannels (2, 3 * 4096);
    rig.runBlocks (bad, 2, 4096);
    if (c.outputStaysFinite)
    {
        for (const auto& channel : bad)
            EXPECT_TRUE (
                std::all_of (channel.begin(), channel.end(), [] (float y) { return std::isfinite (y); }));
    }

    rig.targets = { 0.0f, 0.15f, 0.5f, 0.5f };
    rig.sampleRate = kRate;
    rig.store[tamblor::kTempoLock] = 0.0f;
    rig.bpm.reset();
    Channels good = probeChannels (2, 6 * kShortPeriod);
    rig.runBlocks (good, 2, 512);

    // By then both segments read input recorded with valid settings.
    for (const auto& channel : good)
        EXPECT_TRUE (std::all_of (channel.end() - kShortPeriod, channel.end(),
                                  [] (float y) { return std::isfinite (y); }));
    const std::int64_t first = rig.runToFlip();
    EXPECT_EQ (rig.runToFlip() - first, kShortPeriod);
}

INSTANTIATE_TEST_SUITE_P (
    FlipEngine, FlipEngineBadSettings,
    testing::Values (
        BadSettingsCase { "NanFlipTime", { kNan, 0.15f, 0.5f, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "InfiniteFlipTime", { kInf, 0.15f, 0.5f, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "NegativeInfiniteFlipTime", { -kInf, 0.15f, 0.5f, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "NanFlipTimeLocked", { kNan, 0.15f, 0.5f, 0.5f }, kRate, 1.0f, 120.0, false },
        BadSettingsCase { "InfiniteFlipTimeLocked", { kInf, 0.15f, 0.5f, 0.5f }, kRate, 1.0f, 120.0, false },
        BadSettingsCase {
            "NegativeInfiniteFlipTimeLocked", { -kInf, 0.15f, 0.5f, 0.5f }, kRate, 1.0f, 120.0, false },
        BadSettingsCase { "NanOverlap", { 0.5f, kNan, 0.5f, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "InfiniteOverlap", { 0.5f, kInf, 0.5f, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "NegativeInfiniteOverlap", { 0.5f, -kInf, 0.5f, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "NanInGain", { 0.5f, 0.15f, kNan, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "InfiniteInGain", { 0.5f, 0.15f, kInf, 0.5f }, kRate, 0.0f, {}, false },
        BadSettingsCase { "NanOutGain", { 0.5f, 0.15f, 0.5f, kNan }, kRate, 0.0f, {}, false },
        BadSettingsCase { "InfiniteOutGain", { 0.5f, 0.15f, 0.5f, kInf }, kRate, 0.0f, {}, false },
        BadSettingsCase { "ZeroSampleRate", {}, 0.0, 1.0f, 120.0, true },
        BadSettingsCase { "NegativeSampleRate", {}, -1.0, 0.0f, {}, true },
        BadSettingsCase { "NanSampleRate", {}, std::numeric_limits<double>::quiet_NaN(), 1.0f, 120.0, true },
        BadSettingsCase { "InfiniteSampleRate", {}, std::numeric_limits<double>::infinity(), 0.0f, {}, true },
        BadSettingsCase { "NanTempo", {}, kRate, 1.0f, std::numeric_limits<double>::quiet_NaN(), true },
        BadSettingsCase { "TinyTempo", {}, kRate, 1.0f, 1e-40, true },
        BadSettingsCase { "HugeTempo", {}, kRate, 1.0f, 1e300, true }),
    caseName<BadSettingsCase>);

TEST (FlipEngine, TheFirstBlockWithValidSettingsAfterNonFiniteOnesIsFinite)
{
    // A host may stop playing the plug-in right after it sent garbage (its bypass) and set valid values
    // before it plays it again: that first block ramps from the new values, not out of a NaN.
    for (const FlipTargets bad :
         { FlipTargets { kNan, 0.15f, 0.5f, 0.5f }, FlipTargets { 0.5f, kInf, 0.5f, 0.5f },
           FlipTargets { 0.5f, 0.15f, kNan, 0.5f }, FlipTargets { 0.5f, 0.15f, 0.5f, kNan },
           FlipTargets { 0.5f, 0.15f, 0.5f, -kInf } })
    {
        Rig rig (bad);
        Channels warmUp = probeChannels (2, 3 * 4096);
        rig.runBlocks (warmUp, 2, 4096);
        rig.targets = { 0.3f, 0.2f, 0.5f, 0.6f };
        Channels first = probeChannels (2, 512);
        rig.runBlocks (first, 2, 512);
        for (const auto& channel : first)
            EXPECT_TRUE (
                std::all_of (channel.begin(), channel.end(), [] (float y) { return std::isfinite (y); }))
                << bad.flipTime << " " << bad.overlap << " " << bad.inGain << " " << bad.outGain;
    }
}

// ---------------------------------------------------------------------------------------------------------

/** What two engines fed the same signal show once one of them records a huge value after a flip. */
struct ReachProbe
{
    std::vector<std::int64_t> flips;   // samples on which segments started
    std::int64_t firstDifference = -1; // first sample whose outputs differ
};

using TargetsAt = std::function<FlipTargets (std::size_t flips, std::int64_t counter)>;

/** Runs two engines sample by sample on the same signal until `divergeAfter` segments have started, then
    records 1e30 into the second one instead. Up to the next flip, every read with a non-zero weight of
    material recorded after that flip shows as a difference between the outputs; earlier material cannot. */
ReachProbe probeReach (double rate, float lock, std::optional<double> bpm, std::size_t divergeAfter,
                       const TargetsAt& targetsAt)
{
    Rig a ({}, rate, lock, bpm);
    Rig b ({}, rate, lock, bpm);
    ReachProbe probe;
    for (std::int64_t s = 0; probe.flips.size() <= divergeAfter && s < 8 * FlipEngine::kRingLength; ++s)
    {
        a.targets = b.targets = targetsAt (probe.flips.size(), a.engine->segmentCounter());
        if (s == 0)
        {
            a.settle();
            b.settle();
        }

        float xa = probeSignal (s);
        float xb = probe.flips.size() < divergeAfter ? xa : 1e30f;
        float* channelsA[] = { &xa };
        float* channelsB[] = { &xb };
        a.process (channelsA, 1, 1);
        b.process (channelsB, 1, 1);

        if (xa != xb && probe.firstDifference < 0)
            probe.firstDifference = s;
        if (a.engine->segmentCounter() == 0)
            probe.flips.push_back (s);
    }
    return probe;
}

struct ReachCase
{
    const char* name;
    double rate;
    float flipTime;
    float overlap;
    float lock;
    std::optional<double> bpm;
};

class FlipEngineReach : public testing::TestWithParam<ReachCase>
{
};

TEST_P (FlipEngineReach, LimitsLengthSoNoSegmentPlaysMaterialNewerThanItsStart)
{
    const ReachCase& c = GetParam();
    const FlipTargets targets { c.flipTime, c.overlap, 0.5f, 0.5f };
    const ReachProbe probe =
        probeReach (c.rate, c.lock, c.bpm, 2, [&targets] (auto, auto) { return targets; });

    ASSERT_EQ (probe.flips.size(), 3u);
    EXPECT_EQ (probe.firstDifference, -1) << "segment from sample " << probe.flips[1];

    // The limit alone sets the period, which stays regular, and uses most of the ring.
    const std::int64_t period = probe.flips[0] + 1;
    EXPECT_EQ (probe.flips[1] - probe.flips[0], period);
    EXPECT_EQ (probe.flips[2] - probe.flips[1], period);
    const double reach = 2.0 * (1.0 + static_cast<double> (c.overlap)) * static_cast<double> (period);
    EXPECT_LE (reach, static_cast<double> (FlipEngine::kRingLength));
    EXPECT_GT (reach, 0.98 * static_cast<double> (FlipEngine::kRingLength));
}

INSTANTIATE_TEST_SUITE_P (
    FlipEngine, FlipEngineReach,
    testing::Values (ReachCase { "TenSecondsFullOverlapAt96kHz", 96000.0, 1.0f, 1.0f, 0.0f, {} },
                     // Near full overlap the single-precision fade overruns the crossfade the most.
                     ReachCase { "TenSeconds97PercentOverlapAt96kHz", 96000.0, 1.0f, 0.97f, 0.0f, {} },
                     ReachCase { "TenSecondsHalfOverlapAt96kHz", 96000.0, 1.0f, 0.5f, 0.0f, {} },
                     ReachCase { "TenSecondsNoOverlapAt192kHz", 192000.0, 1.0f, 0.0f, 0.0f, {} },
                     ReachCase { "LockedFourBeatsFullOverlapAt48kHz", kRate, 1.0f, 1.0f, 1.0f, 20.0 }),
    caseName<ReachCase>);

TEST (FlipEngine, StartsNextSegmentEarlyRatherThanFadeOutPastTheRing)
{
    // At 192 kHz a 10 s segment without overlap fills half the ring; raising the overlap to 100 % near its
    // end starts a crossfade that would run the long segment back past the oldest recorded sample.
    const TargetsAt targetsAt = [] (std::size_t flips, std::int64_t counter)
    {
        const bool raised = flips >= 2 || (flips == 1 && counter >= 1000000);
        return FlipTargets { 1.0f, raised ? 1.0f : 0.0f, 0.5f, 0.5f };
    };
    const ReachProbe probe = probeReach (192000.0, 0.0f, {}, 2, targetsAt);

    ASSERT_EQ (probe.flips.size(), 3u);
    EXPECT_EQ (probe.firstDifference, -1) << "segment from sample " << probe.flips[1];
}
} // namespace
