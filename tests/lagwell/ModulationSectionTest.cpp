#include "lagwell/ModulationSection.h"
#include "lagwell/DelayEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace lagwell;

namespace
{
constexpr double kRate = 48000.0;
constexpr float kTableLength = static_cast<float> (Waveforms::kLength);
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Normalised "modspeed" for a rate in Hz. */
float speedFor (double hertz)
{
    return static_cast<float> ((std::log2 (hertz) + 6.643856) / 9.965784);
}

/** The oscillator rate in Hz that the section's current phase increment stands for. */
double rateOf (const ModulationSection& section)
{
    return static_cast<double> (section.phaseIncrement()) * kRate / static_cast<double> (kTableLength);
}

ModulationControls controlsAt (float speed, float depth = 1.0f)
{
    ModulationControls controls;
    controls.speed = speed;
    controls.depth = depth;
    controls.sampleRate = kRate;
    return controls;
}
} // namespace

TEST (Waveforms, TablesHoldOneCycleOfEachShape)
{
    const auto& w = Waveforms::shared();
    const auto size = static_cast<std::size_t> (Waveforms::kLength);
    const auto half = size / 2;

    EXPECT_EQ (w.square()[0], 0.0f);
    const auto peak = std::max_element (w.square(), w.square() + size,
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (std::abs (*peak), 1.0f);
    EXPECT_GT (w.square()[size / 4], 0.8f);

    EXPECT_EQ (w.triangle()[0], -1.0f);
    EXPECT_EQ (w.triangle()[half], 1.0f);
    for (std::size_t i = 0; i < half; i += 997)
        ASSERT_EQ (w.triangle()[i + half], -w.triangle()[i]) << i;

    EXPECT_NEAR (w.sine()[size / 4], 1.0f, 1e-6f);
    EXPECT_NEAR (w.sine()[half], 0.0f, 1e-5f);
    EXPECT_EQ (w.risingRamp()[0], -1.0f);
    EXPECT_EQ (w.risingRamp()[half], 0.0f);
    EXPECT_EQ (w.fallingRamp()[0], 1.0f);
    EXPECT_LT (w.risingRamp()[size - 1], 1.0f);
    EXPECT_GT (w.fallingRamp()[size - 1], -1.0f);
}

// The sine and the square come built into the library where the build can do that: they must hold exactly
// what the formulas give here.
TEST (Waveforms, EveryTableHoldsExactlyWhatItsFormulaGives)
{
    const auto& w = Waveforms::shared();
    const auto size = static_cast<std::size_t> (Waveforms::kLength);
    std::vector<float> expected (size);
    const struct
    {
        const char* name;
        void (*write) (float*);
        const float* table;
    } rows[] {
        { "sine", &Waveforms::writeSine, w.sine() },
        { "square", &Waveforms::writeSquare, w.square() },
        { "triangle", &Waveforms::writeTriangle, w.triangle() },
        { "rising", &Waveforms::writeRisingRamp, w.risingRamp() },
        { "falling", &Waveforms::writeFallingRamp, w.fallingRamp() },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.write (expected.data());
        EXPECT_EQ (std::memcmp (expected.data(), row.table, size * sizeof (float)), 0);
    }
}

TEST (Waveforms, EveryInstanceSharesTheOneSet)
{
    const DelayEngine a (1);
    const DelayEngine b (2);
    EXPECT_EQ (a.modulation().currentTable(), Waveforms::shared().sine());
    EXPECT_EQ (b.modulation().currentTable(), a.modulation().currentTable());
}

TEST (ModulationSection, ShapeSelectionFollowsTheThresholds)
{
    struct Row
    {
        float shape;
        const float* (Waveforms::*table)() const noexcept;
        bool random;
    };
    // A value above the falling ramp's range keeps whatever table was chosen before it.
    const Row rows[] {
        { 0.0f, &Waveforms::sine, false },
        { 0.1666665f, &Waveforms::sine, false },
        { 1.0f / 6.0f, &Waveforms::triangle, false },
        { 2.0f / 6.0f, &Waveforms::square, false },
        { 0.5f, &Waveforms::risingRamp, false },
        { 4.0f / 6.0f, &Waveforms::fallingRamp, false },
        { 0.8f, &Waveforms::fallingRamp, false },
        { 0.8000001f, &Waveforms::fallingRamp, true },
        { 0.1f, &Waveforms::sine, false },
        { 5.0f / 6.0f, &Waveforms::sine, true },
        { 1.0f, &Waveforms::sine, true },
        { kNan, &Waveforms::sine, false },
        { 0.4f, &Waveforms::square, false },
        { 7.0f, &Waveforms::square, true },
    };
    const auto& w = Waveforms::shared();
    ModulationSection section (w, 1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shape);
        section.selectShape (row.shape);
        EXPECT_EQ (section.currentTable(), (w.*row.table)());
        EXPECT_EQ (section.usesRandomRamp(), row.random);
    }
}

TEST (ModulationSection, RateFollowsSpeedAndLocksToTheBeat)
{
    struct Row
    {
        double hertz;
        bool locked;
        float beatsPerSecond;
        double expected;
    };
    const Row rows[] {
        { 10.0, false, 1.0f, 10.0 }, { 5.0, true, 2.0f, 4.0 }, { 0.3, true, 2.0f, 2.0 / 6.0 },
        { 0.01, false, 1.0f, 0.01 }, { 3.2, true, 1.0f, 3.0 }, { 0.45, true, 1.0f, 0.5 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.hertz) + (row.locked ? " locked" : ""));
        ModulationSection section (Waveforms::shared(), 1);
        auto controls = controlsAt (speedFor (row.hertz));
        controls.tempoLock = row.locked;
        controls.beatsPerSecond = row.beatsPerSecond;
        section.step (0.0f, 0.0f, controls);
        EXPECT_NEAR (rateOf (section), row.expected, row.expected * 1e-5);
    }

    // "modspeed" 1 at 48 kHz: 218.45 entries per sample, a cycle every 4,800 samples.
    ModulationSection section (Waveforms::shared(), 1);
    section.step (0.0f, 0.0f, controlsAt (1.0f));
    EXPECT_NEAR (section.phaseIncrement(), 218.453f, 1e-3f);
}

TEST (ModulationSection, RightChannelRunsAtTheSetPhaseOffset)
{
    ModulationSection section (Waveforms::shared(), 1);
    section.selectShape (1.0f / 6.0f);
    auto controls = controlsAt (0.6f, 0.8f);

    controls.phase = 1.0f;
    for (int i = 0; i < 1000; ++i)
    {
        const auto m = section.step (0.0f, 0.0f, controls);
        const float lead = std::fmod (m.phase1[1] - m.phase1[0] + kTableLength, kTableLength);
        ASSERT_NEAR (lead, kTableLength / 2, 1.0f) << i;
    }

    controls.phase = 0.5f;
    section.step (0.0f, 0.0f, controls);
    for (int i = 0; i < 1000; ++i)
    {
        const auto m = section.step (0.0f, 0.0f, controls);
        ASSERT_EQ (m.head1[0], m.head1[1]) << i;
        ASSERT_LE (std::abs (m.head1[0]), 0.8f);
    }
}

TEST (ModulationSection, EnvelopeAmountFollowsTheInputLevel)
{
    for (const auto& [amount, expected] : { std::pair { 1.0f, 1.0f }, std::pair { 0.5f, 0.6f } })
    {
        SCOPED_TRACE (amount);
        ModulationSection section (Waveforms::shared(), 1);
        auto controls = controlsAt (0.0f, 0.0f);
        controls.envelope = amount;
        Modulation m;
        for (int i = 0; i < ModulationSection::kEnvelopeLength; ++i)
            m = section.step (0.1f, 0.1f, controls);
        EXPECT_NEAR (m.envelope, expected, 1e-4f);

        section.reset();
        EXPECT_NEAR (section.step (0.0f, 0.0f, controls).envelope, 0.0f, 1e-9f);
    }
}

TEST (ModulationSection, RandomRampStaysWithinTheDepthAndTheSecondHeadFollowsIt)
{
    ModulationSection section (Waveforms::shared(), 99);
    section.selectShape (1.0f);
    auto controls = controlsAt (1.0f, 0.7f);
    controls.twoHeads = true;

    const float* triangle = Waveforms::shared().triangle();
    float lowest = 0.0f;
    float highest = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const auto m = section.step (0.0f, 0.0f, controls);
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_LE (std::abs (m.head1[c]), 0.7f + 1e-4f) << i;
            ASSERT_EQ (m.head2[c], m.head1[c]);
            const float weights =
                0.5f * (2.0f + triangle[tableIndex (m.phase1[c])] + triangle[tableIndex (m.phase2[c])]);
            ASSERT_NEAR (weights, 1.0f, 1e-5f) << i;
        }
        lowest = std::min (lowest, m.head1[0]);
        highest = std::max (highest, m.head1[0]);
    }
    EXPECT_LT (lowest, -0.2f);
    EXPECT_GT (highest, 0.2f);
}

TEST (ModulationSection, PhasesStayInTheTableForAnySettings)
{
    struct Row
    {
        float speed, phase, depth;
        bool locked;
        float beatsPerSecond;
    };
    const Row rows[] {
        { 5.0f, 0.5f, 1.0f, false, 1.0f },    { 1e30f, 0.5f, 1.0f, false, 1.0f },
        { kInf, 3.7f, 1.0f, true, 2.0f },     { 1.0f, -41.3f, 1e20f, false, 1.0f },
        { kNan, kNan, kNan, false, 1.0f },    { 0.5f, kInf, 1.0f, true, 1e-30f },
        { -1e30f, 0.9f, -5.0f, true, 3e38f }, { 2.0f, 1e9f, 2.0f, true, 0.001f },
    };
    for (const auto& shape : { 0.0f, 0.5f, 1.0f })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::to_string (shape) + " " + std::to_string (row.speed) + " " +
                          std::to_string (row.phase));
            ModulationSection section (Waveforms::shared(), 5);
            section.selectShape (shape);
            auto controls = controlsAt (row.speed, row.depth);
            controls.phase = row.phase;
            controls.tempoLock = row.locked;
            controls.beatsPerSecond = row.beatsPerSecond;
            controls.twoHeads = true;
            for (int i = 0; i < 500; ++i)
            {
                const auto m = section.step (kNan, 1.0f, controls);
                for (int c = 0; c < 2; ++c)
                {
                    ASSERT_GE (m.phase1[c], 0.0f);
                    ASSERT_LT (m.phase1[c], kTableLength);
                    ASSERT_GE (m.phase2[c], 0.0f);
                    ASSERT_LT (m.phase2[c], kTableLength);
                }
            }
        }
}

// Stretches of samples take a path of their own for the table shapes, single steps the sample-by-sample one.
// Both give the same bits and draw the same targets at the same samples, and leave the same values, slopes
// and draws behind, which a later switch to the random ramp carries on from.
TEST (ModulationSection, RunOverStretchesGivesTheBitsOfSingleSteps)
{
    struct Row
    {
        float shape, speed, phase, depth;
    };
    // Speeds past 1 pass a cycle every few hundred samples, or every few; an offset of a whole half cycle
    // either way is the edge of the stereo range, and with none both channels draw at the same samples.
    const Row rows[] {
        { 0.0f, 0.6f, 0.75f, 1.0f }, { 1.0f / 6.0f, 1.5f, 0.0f, 0.8f }, { 2.0f / 6.0f, 1.9f, 1.0f, -5.0f },
        { 0.5f, 1.2f, 0.3f, 1e30f }, { 4.0f / 6.0f, 2.2f, 0.9f, 0.5f }, { 0.0f, 1.7f, 0.5f, kInf },
        { 0.0f, 2.6f, 0.6f, 1.0f },  { 0.0f, 1.6f, 1.5f, 1.0f },        { 1.0f / 6.0f, 1.8f, 0.5f, 1.0f },
    };
    const auto bits = [] (float x) { return std::bit_cast<std::uint32_t> (x); };
    const auto expectSame = [&bits] (const Modulation& a, const Modulation& b)
    {
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (bits (a.head1[c]), bits (b.head1[c])) << c;
            ASSERT_EQ (bits (a.head2[c]), bits (b.head2[c])) << c;
            ASSERT_EQ (bits (a.phase1[c]), bits (b.phase1[c])) << c;
            ASSERT_EQ (bits (a.phase2[c]), bits (b.phase2[c])) << c;
        }
        ASSERT_EQ (bits (a.envelope), bits (b.envelope));
    };

    std::vector<float> xL (ModulationSection::kEnvelopeLength + 3000);
    std::vector<float> xR (xL.size());
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < xL.size(); ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        xL[i] = static_cast<float> (noise >> 8) * 0x1p-24f - 0.5f;
        xR[i] = i % 1000 == 7 ? kNan : 0.5f * xL[i];
    }

    for (const bool stereo : { true, false })
        for (const bool twoHeads : { true, false })
            for (const auto& row : rows)
            {
                SCOPED_TRACE (std::to_string (row.shape) + " " + std::to_string (row.speed) + " " +
                              std::to_string (row.depth) + (stereo ? " stereo" : " mono") +
                              (twoHeads ? " two heads" : " one head"));
                ModulationSection stepped (Waveforms::shared(), 11);
                ModulationSection stretched (Waveforms::shared(), 11);
                stepped.selectShape (row.shape);
                stretched.selectShape (row.shape);
                auto controls = controlsAt (row.speed, row.depth);
                controls.phase = row.phase;
                controls.stereo = stereo;
                controls.twoHeads = twoHeads;
                controls.envelope = 0.7f;

                std::vector<Modulation> runs (xL.size());
                // Stretches of 1 to 82 samples, so some span more than one of the section's own.
                std::size_t at = 0;
                for (int n = 1; at < xL.size(); n = n % 70 + 13)
                {
                    const int count = static_cast<int> (
                        std::min<std::size_t> (static_cast<std::size_t> (n), xL.size() - at));
                    float scratch[9][96];
                    const ModulationOutputs out { { scratch[0], scratch[1] },
                                                  { scratch[2], scratch[3] },
                                                  { scratch[4], scratch[5] },
                                                  { scratch[6], scratch[7] },
                                                  scratch[8] };
                    stretched.run (xL.data() + at, (stereo ? xR : xL).data() + at, count, controls, out);
                    for (int j = 0; j < count; ++j)
                    {
                        auto& m = runs[at + static_cast<std::size_t> (j)];
                        for (int c = 0; c < 2; ++c)
                        {
                            m.head1[c] = scratch[c][j];
                            m.head2[c] = scratch[2 + c][j];
                            m.phase1[c] = scratch[4 + c][j];
                            m.phase2[c] = scratch[6 + c][j];
                        }
                        m.envelope = scratch[8][j];
                    }
                    at += static_cast<std::size_t> (count);
                }
                for (std::size_t i = 0; i < xL.size(); ++i)
                {
                    SCOPED_TRACE (i);
                    expectSame (stepped.step (xL[i], (stereo ? xR : xL)[i], controls), runs[i]);
                    if (testing::Test::HasFatalFailure())
                        return;
                }

                stepped.selectShape (1.0f);
                stretched.selectShape (1.0f);
                for (int i = 0; i < 2000; ++i)
                {
                    SCOPED_TRACE ("random ramp " + std::to_string (i));
                    expectSame (stepped.step (0.1f, 0.1f, controls), stretched.step (0.1f, 0.1f, controls));
                    if (testing::Test::HasFatalFailure())
                        return;
                }
            }
}

TEST (RandomSource, DrawsRepeatablyAndUniformlyFromZeroTo2To31)
{
    RandomSource a (7);
    RandomSource b (7);
    double sum = 0.0;
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i)
    {
        const auto r = a.next();
        ASSERT_EQ (r, b.next()) << i;
        ASSERT_GE (r, 0);
        ASSERT_LE (r, RandomSource::kMax);
        sum += static_cast<double> (r);
    }
    EXPECT_NEAR (sum / kDraws / RandomSource::kMax, 0.5, 0.01);
    EXPECT_NE (RandomSource (8).next(), RandomSource (7).next());
    EXPECT_NE (RandomSource::freshSeed(), RandomSource::freshSeed());
}
