/*
 * Tests GrainVoices sample by sample through VoiceRig. VoiceRig fills both recordings with a
 * constant, sets the engine copies to the parameters' normalised defaults, and advances
 * context.now and the write position after each next() call. Each test edits copies, steps or
 * context before stepping, then inspects the grains at their start, the summed output, or the
 * static helpers delayTime, window, turnedWindow, shapeWindow and wrapPosition. These helpers
 * supply the expected values, so the expectations follow the voices' own formulas.
 */
#include "brimmel/GrainVoices.h"
#include "brimmel/BrimmelParameters.h"

#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

using brimmel::Grain;
using brimmel::GrainVoices;

namespace
{
constexpr double kRate = 48000.0;

/** The voices over two recordings filled with a constant, with the engine copies at the plug-in's
    defaults (the time glide done), stepping the sample counter and write position as the engine does. */
struct VoiceRig
{
    explicit VoiceRig (float fill = 0.5f, std::int64_t startAt = 0)
        : left (static_cast<std::size_t> (GrainVoices::kRingLength), fill)
        , right (static_cast<std::size_t> (GrainVoices::kRingLength), fill)
    {
        // Loads every parameter's default, so a test changes only what it sets itself.
        for (std::size_t i = 0; i < copies.size(); ++i)
            copies[i] = brimmel::kParameters[i].normalisedDefault;
        context.sampleRate = kRate;
        // The beat length equals the sample rate, so one beat lasts one second.
        context.beat = kRate;
        context.left = left.data();
        context.right = right.data();
        context.now = startAt;
    }

    /** One sample; returns the index of the voice that a grain started in, if one did. */
    std::optional<int> step()
    {
        // Snapshots the active flags before next(), so a voice that turns active during the call
        // counts as a start. If several start at once, the highest index is returned.
        std::array<bool, GrainVoices::kNumVoices> wasActive {};
        for (int v = 0; v < GrainVoices::kNumVoices; ++v)
            wasActive[static_cast<std::size_t> (v)] = voices.voice (v).active;
        // Copies steps on every sample, so a change to rig.steps takes effect on the next step.
        context.steps = steps;
        sum = voices.next (copies, context);
        std::optional<int> started;
        for (int v = 0; v < GrainVoices::kNumVoices; ++v)
            if (voices.voice (v).active && !wasActive[static_cast<std::size_t> (v)])
                started = v;
        // Time advances only after next(), so during the call now is the sample being rendered.
        // The write position wraps through kRingMask.
        ++context.now;
        context.writePosition = (context.writePosition + 1) & GrainVoices::kRingMask;
        return started;
    }

    /** Steps until a grain starts (at most a second); returns its voice. */
    int nextGrain()
    {
        // Gives up after 48000 samples, one second at kRate. It then records a failure and returns
        // voice 0, so the calling test can continue.
        for (int i = 0; i < 48000; ++i)
            if (const auto v = step())
                return *v;
        ADD_FAILURE() << "no grain started";
        return 0;
    }

    /** The grains of the next `count` starts. */
    std::vector<Grain> grains (int count)
    {
        std::vector<Grain> out;
        while (static_cast<int> (out.size()) < count)
            out.push_back (voices.voice (nextGrain()));
        return out;
    }

    std::vector<float> left, right;
    brimmel::EngineCopies copies {};
    brimmel::VoiceContext context;
    std::vector<int> steps;
    GrainVoices voices;
    brimmel::GrainSum sum;
};

/** Normalised "grainsize" that gives grains of `samples` at the default "time". */
float grainSizeFor (double samples)
{
    // Takes grain length as size times delay / 2 at time 0.3, and solves for size. For example,
    // 3840 samples over the delay of about 6195.87 gives about 1.2395; test rows check the
    // resulting length within 0.01.
    return static_cast<float> (2.0 * samples /
                               static_cast<double> (GrainVoices::delayTime (0.3f, kRate, false, kRate)));
}
} // namespace

TEST (GrainVoices, DelayTimeSpansTwentyMillisecondsToTenSecondsAndLocksToBeats)
{
    struct Row
    {
        float t;
        bool locked;
        double beat;
        float delay;
    };
    // Expected delays in samples at 48 kHz. Unlocked, 0 and 1 give 962 and 480002, about 20 ms and
    // 10 s. Locked rows are multiples or fractions of the beat, such as 1.0 with a 24000-sample
    // beat giving 480000, twenty beats.
    const Row rows[] {
        { 0.0f, false, kRate, 962.0f },         { 1.0f, false, kRate, 480002.0f },
        { 0.3f, false, kRate, 6195.87f },       { 0.3f, true, 24000.0f, 8000.0f },
        { 0.3f, true, kRate, 48000.0f / 7.0f }, { 1.0f, true, 24000.0f, 480000.0f },
        { 0.9f, true, 24000.0f, 240000.0f },
    };
    // The tolerance is relative: 2 parts per million of the expected delay.
    for (const auto& r : rows)
        EXPECT_NEAR (GrainVoices::delayTime (r.t, kRate, r.locked, r.beat), r.delay, r.delay * 2e-6f)
            << r.t << (r.locked ? " locked" : "");
}

TEST (GrainVoices, DensityZeroStartsNoGrainAndLetsSoundingGrainsFinish)
{
    VoiceRig rig;
    // Maximum density overlaps grains, so some are still sounding when density drops.
    rig.copies[brimmel::kDensity] = 1.0f;
    rig.grains (5);
    int sounding = 0;
    for (int v = 0; v < GrainVoices::kNumVoices; ++v)
        sounding += rig.voices.voice (v).active ? 1 : 0;
    ASSERT_GT (sounding, 0);

    // At zero no grain may start in 20000 samples and lastStart must stay put. Every grain that
    // was sounding must have finished by then.
    rig.copies[brimmel::kDensity] = 0.0f;
    const auto last = rig.voices.lastStart();
    for (int i = 0; i < 20000; ++i)
        ASSERT_FALSE (rig.step().has_value()) << i;
    EXPECT_EQ (rig.voices.lastStart(), last);
    for (int v = 0; v < GrainVoices::kNumVoices; ++v)
        EXPECT_FALSE (rig.voices.voice (v).active) << v;

    // A negative density is clamped to 0 in the copies themselves on the next step.
    rig.copies[brimmel::kDensity] = -0.5f;
    rig.step();
    EXPECT_EQ (rig.copies[brimmel::kDensity], 0.0f);
}

TEST (GrainVoices, ReversalDecidesTheDirection)
{
    // Reversal 0 and 1 leave no chance: every grain runs forwards at 0 and backwards at 1. At the
    // default, between 60 and 140 of 200 grains must run backwards.
    for (const float reversal : { 0.0f, 1.0f })
    {
        VoiceRig rig;
        rig.copies[brimmel::kReversal] = reversal;
        for (const auto& grain : rig.grains (60))
            EXPECT_EQ (grain.increment < 0.0, reversal == 1.0f) << reversal;
    }

    VoiceRig half;
    int reversed = 0;
    for (const auto& grain : half.grains (200))
        reversed += grain.increment < 0.0 ? 1 : 0;
    EXPECT_GT (reversed, 60);
    EXPECT_LT (reversed, 140);
}

TEST (GrainVoices, TranspositionTakesOctavesAndTheEnabledSteps)
{
    struct Row
    {
        const char* what;
        std::vector<int> steps;
        float just;
        float octave;
        float ratio;
    };
    // Just step 7 gives 3/2 and equal step 7 gives 2^(7/12). Octave 0.5 means no shift, and 0 and
    // 1 give four octaves down and up, so 0.375 is one octave down and 0.75 two up.
    const Row rows[] {
        { "no steps", {}, 1.0f, 0.5f, 1.0f },
        { "step 7 just", { 7 }, 1.0f, 0.5f, 1.5f },
        { "step 7 equal", { 7 }, 0.0f, 0.5f, 1.4983071f },
        { "octave +4", {}, 1.0f, 1.0f, 16.0f },
        { "octave -4", {}, 1.0f, 0.0f, 1.0f / 16.0f },
        { "step 4 just, octave -1", { 4 }, 1.0f, 0.375f, 0.625f },
        { "step 11 equal, octave +2", { 11 }, 0.0f, 0.75f, 4.0f * 1.8877486f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        VoiceRig rig;
        rig.steps = row.steps;
        rig.context.just = row.just > 0.5f;
        rig.copies[brimmel::kOctave] = row.octave;
        // With kTimeVari at zero the delay has no random part, so it must equal the base delay
        // times the ratio exactly.
        rig.copies[brimmel::kTimeVari] = 0.0f;
        const float delay = GrainVoices::delayTime (0.3f, kRate, false, kRate);
        for (const auto& grain : rig.grains (10))
        {
            // Checks only the magnitude, because direction comes from reversal.
            EXPECT_EQ (std::abs (grain.increment), static_cast<double> (row.ratio));
            EXPECT_FLOAT_EQ (grain.delay, delay * row.ratio);
        }
    }

    // Every enabled step is picked, and only those.
    VoiceRig rig;
    // With three steps enabled, every grain must use one of their kJustRatios, and each step must
    // be chosen more than 60 times out of 300.
    rig.steps = { 2, 9, 5 };
    std::vector<int> seen (3, 0);
    for (const auto& grain : rig.grains (300))
        for (std::size_t k = 0; k < 3; ++k)
            seen[k] += std::abs (grain.increment) ==
                               static_cast<double> (
                                   GrainVoices::kJustRatios[static_cast<std::size_t> (rig.steps[k])])
                           ? 1
                           : 0;
    EXPECT_EQ (seen[0] + seen[1] + seen[2], 300);
    for (const int count : seen)
        EXPECT_GT (count, 60);
}

TEST (GrainVoices, PanVariZeroGivesEachOutputAQuarterOfTheGrain)
{
    VoiceRig rig (0.8f);
    rig.copies[brimmel::kDensity] = 0.01f; // one grain at a time
    const int v = rig.nextGrain();
    const Grain grain = rig.voices.voice (v);
    EXPECT_EQ (grain.pan, 0.5f);
    // Each output must carry a quarter of the fill times the window. The window is taken at the
    // sample time read before step() advances now.
    for (int i = 0; i < 100; ++i)
    {
        const auto now = static_cast<double> (rig.context.now);
        rig.step();
        const float w = GrainVoices::window (grain, now, kRate);
        ASSERT_FLOAT_EQ (rig.sum.left, 0.25f * 0.8f * w) << i;
        ASSERT_FLOAT_EQ (rig.sum.right, 0.25f * 0.8f * w) << i;
    }

    // Full pan spread must come near both edges within 100 grains.
    VoiceRig wide;
    wide.copies[brimmel::kPanVari] = 1.0f;
    float lowest = 1.0f, highest = 0.0f;
    for (const auto& g : wide.grains (100))
    {
        lowest = std::min (lowest, g.pan);
        highest = std::max (highest, g.pan);
    }
    EXPECT_LT (lowest, 0.1f);
    EXPECT_GT (highest, 0.9f);
}

TEST (GrainVoices, ShortGrainsHaveOneRaisedCosineAndLongOnesFiftyMillisecondFades)
{
    struct Point
    {
        double at; // samples after the grain's start
        float window;
    };
    struct Row
    {
        double length;
        bool fades;
        std::vector<Point> points;
    };
    // The 3840-sample grain is a single raised cosine. The 9600-sample grain has 2400-sample
    // fades, 50 ms at 48 kHz, and holds at 1 from 2400 to 7200.
    const Row rows[] {
        { 3840.0,
          false,
          { { 0.0, 0.0f }, { 960.0, 0.5f }, { 1920.0, 1.0f }, { 2880.0, 0.5f }, { 3840.0, 0.0f } } },
        { 9600.0,
          true,
          { { 0.0, 0.0f },
            { 1200.0, 0.5f },
            { 2400.0, 1.0f },
            { 2401.0, 1.0f },
            { 4800.0, 1.0f },
            { 7199.0, 1.0f },
            { 7200.0, 1.0f },
            { 8400.0, 0.5f },
            { 9600.0, 0.0f } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.length);
        VoiceRig rig;
        rig.copies[brimmel::kGrainSize] = grainSizeFor (row.length);
        const Grain grain = rig.voices.voice (rig.nextGrain());
        EXPECT_NEAR (grain.length, row.length, 0.01);
        EXPECT_EQ (grain.hasFades, row.fades);
        for (const auto& p : row.points)
            EXPECT_NEAR (GrainVoices::window (grain, grain.start + p.at * grain.length / row.length, kRate),
                         p.window, 1e-4f)
                << p.at;
    }
}

TEST (GrainVoices, TurnedWindowIsTheWindowOnEverySampleOfAGrain)
{
    // Short grains, long ones, and long ones whose flat middle holds no sample or one, so that the fade-out
    // follows the fade-in on the next sample; starts on and between samples, late in a session.
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
        for (const double length : { 0.0, 0.4, 1.0, 37.5, 0.1 * rate, 0.1 * rate + 0.25, 0.1 * rate + 0.999,
                                     0.1 * rate + 1.5, 0.3 * rate })
            for (const double offset : { 0.0, 0.6 })
            {
                SCOPED_TRACE (testing::Message()
                              << rate << " Hz, length " << length << ", offset " << offset);
                Grain grain;
                // Starts 5e8 samples in, both on and between samples, so the window's phase is
                // computed from large times.
                grain.start = 5.0e8 + offset;
                grain.length = length;
                grain.end = grain.start + length;
                GrainVoices::shapeWindow (grain, rate);
                int mismatches = 0;
                // Visits every whole sample from the first one at or after the start up to the
                // end.
                for (double now = std::ceil (grain.start); now <= grain.end; now += 1.0)
                {
                    const float exact = GrainVoices::window (grain, now, rate);
                    const float turned = GrainVoices::turnedWindow (grain, now, rate);
                    // Compares bit patterns, so turnedWindow must equal window exactly rather than
                    // just closely.
                    mismatches +=
                        std::bit_cast<std::uint32_t> (exact) != std::bit_cast<std::uint32_t> (turned);
                }
                EXPECT_EQ (mismatches, 0);
            }
}

TEST (GrainVoices, WithoutStartSpreadAGrainStartsOnItsSampleSilently)
{
    // Far beyond 2^31 samples, grain times still fall on whole samples.
    for (const std::int64_t startAt : { std::int64_t { 0 }, std::int64_t { 1 } << 33 })
    {
        SCOPED_TRACE (startAt);
        // A start of 2^33 puts now past the range of a 32-bit int.
        VoiceRig rig (0.7f, startAt);
        rig.copies[brimmel::kGrainSize] = grainSizeFor (3840.0);
        rig.copies[brimmel::kDensity] = 0.02f; // a grain every 24000 samples
        for (int k = 0; k < 3; ++k)
        {
            // The grain must start on the whole sample whose next() call started it (now - 1 once
            // step has advanced), and no earlier than when the search began. Its output there must
            // be silent because the window is zero at the start.
            const auto scheduled = rig.context.now;
            const Grain grain = rig.voices.voice (rig.nextGrain());
            EXPECT_EQ (grain.start, static_cast<double> (rig.context.now - 1));
            EXPECT_GE (rig.context.now - 1, scheduled);
            EXPECT_EQ (rig.sum.left, 0.0f);
            EXPECT_EQ (rig.sum.right, 0.0f);
            EXPECT_NEAR (GrainVoices::window (grain, grain.start + 1920.0, kRate), 1.0f, 1e-6f);
            EXPECT_NEAR (GrainVoices::window (grain, grain.start + 960.0, kRate), 0.5f, 1e-6f);
        }
    }
}

TEST (GrainVoices, ASeedReproducesTheGrainSequence)
{
    // Enables start, pan and octave spread and two steps. It records start, length, pan, read
    // position and increment for 40 grains, so equal seeds must match and different seeds must
    // differ.
    const auto sequence = [] (std::uint32_t seed)
    {
        VoiceRig rig;
        rig.copies[brimmel::kGStartVari] = 0.5f;
        rig.copies[brimmel::kPanVari] = 1.0f;
        rig.copies[brimmel::kOctaveVari] = 0.5f;
        rig.steps = { 3, 8 };
        rig.voices.seed (seed);
        std::vector<std::array<double, 5>> out;
        for (const auto& g : rig.grains (40))
            out.push_back ({ g.start, g.length, static_cast<double> (g.pan), g.readPosition, g.increment });
        return out;
    };
    EXPECT_EQ (sequence (77), sequence (77));
    EXPECT_NE (sequence (77), sequence (78));
}

TEST (GrainVoices, GrainsKeepTheirSpeedAnywhereInTheRecordings)
{
    // Near the top of the recordings a single-precision position would round a semitone up's 1.0594631
    // samples per sample to 1.
    VoiceRig rig;
    // Puts the write position 3000 samples below the ring's end, so grains read near the top of
    // the recordings.
    rig.context.writePosition = GrainVoices::kRingLength - 3000;
    rig.steps = { 1 };
    rig.context.just = false;
    rig.copies[brimmel::kReversal] = 0.0f;
    const int v = rig.nextGrain();
    const double first = rig.voices.voice (v).readPosition;
    for (int i = 0; i < 500; ++i)
        rig.step();
    // Over 500 samples the read position must advance by 500 equal-tempered semitone ratios,
    // within 1e-3.
    EXPECT_NEAR (rig.voices.voice (v).readPosition - first, 500.0 * 1.0594631, 1e-3);
}

TEST (GrainVoices, AGrainReadsFromItsDelayAtItsSpeedAndDirection)
{
    for (const float reversal : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (reversal);
        // Recordings that rise by a thousandth per sample, which the interpolation follows exactly.
        VoiceRig rig;
        for (std::size_t i = 0; i < rig.left.size(); ++i)
            rig.left[i] = rig.right[i] = static_cast<float> (i) * 0.001f;
        rig.context.writePosition = 300000;
        rig.steps = { 7 };
        rig.copies[brimmel::kTimeVari] = 0.0f;
        rig.copies[brimmel::kReversal] = reversal;
        rig.copies[brimmel::kDensity] = 0.01f; // one grain at a time

        const int v = rig.nextGrain();
        const Grain grain = rig.voices.voice (v);
        const double speed = reversal > 0.5f ? -1.5 : 1.5;
        // The grain's first read point is the sample written in the call that started it
        // (writePosition - 1) minus its delay.
        const double from =
            static_cast<double> (rig.context.writePosition - 1) - static_cast<double> (grain.delay);
        EXPECT_FLOAT_EQ (grain.delay, 1.5f * GrainVoices::delayTime (0.3f, kRate, false, kRate));

        int checked = 0;
        for (int k = 1; k < 600; ++k)
        {
            const auto now = static_cast<double> (rig.context.now);
            rig.step();
            const float w = GrainVoices::window (grain, now, kRate);
            if (w < 0.5f)
                continue;
            ++checked;
            // The sum is a quarter of the signal times the window, so multiplying by 4 / w
            // recovers the value read at step k. Only samples with a window of at least 0.5 are
            // checked, which keeps the division well conditioned.
            EXPECT_NEAR (rig.sum.left * 4.0f / w, (from + k * speed) * 0.001, 2e-4) << k;
        }
        EXPECT_GT (checked, 200);
    }
}

TEST (GrainVoices, WrappedPositionsReadWhatTheWholeOnesWould)
{
    // 2^21 samples. Whole multiples wrap to 0 and negative positions wrap up from the top. Huge,
    // NaN and infinite positions all map to 0.
    constexpr double size = 2097152.0;
    const double rows[][2] {
        { 0.0, 0.0 },
        { 12.25, 12.25 },
        { size, 0.0 },
        { size + 3.5, 3.5 },
        { -0.25, size - 0.25 },
        { -size - 1.0, size - 1.0 },
        { 5.0 * size + 7.0, 7.0 },
        { 1e30, 0.0 },
        { -1e300, 0.0 },
        { std::nan (""), 0.0 },
        { std::numeric_limits<double>::infinity(), 0.0 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (GrainVoices::wrapPosition (r[0]), r[1]) << r[0];
}
