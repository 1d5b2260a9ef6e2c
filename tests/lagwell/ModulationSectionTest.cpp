/*
 * Checks the modulation oscillator: the shared set of waveforms, the section that steps through
 * them sample by sample, and its random source. Each test builds a ModulationSection on a
 * Waveforms set and picks a shape with selectShape. It then feeds controls and input to step or
 * run and reads the heads, phases and envelope from each Modulation. Exact agreement is checked on
 * bit patterns, so a stretched run, a read-in table and a computed entry must match down to the
 * sign of zero. The helpers at the top convert between the normalised speed, the phase increment
 * and hertz at 48 kHz.
 */
#include "lagwell/ModulationSection.h"
#include "lagwell/DelayEngine.h"

#include "frame/Lanes.h"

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
// The table length as a float, the unit in which phases and the per-sample increment are counted.
constexpr float kTableLength = static_cast<float> (Waveforms::kLength);
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Normalised "modspeed" for a rate in Hz. */
float speedFor (double hertz)
{
    // Takes log2 of the rate, shifts it and divides by a constant, so every doubling of hertz
    // raises the speed by the same 1/9.965784.
    return static_cast<float> ((std::log2 (hertz) + 6.643856) / 9.965784);
}

/** The oscillator rate in Hz that the section's current phase increment stands for. */
double rateOf (const ModulationSection& section)
{
    // The increment is in table entries per sample, so times the sample rate it gives entries per
    // second, and over the table length cycles per second. The 218.45 entries a sample checked
    // below give a cycle every 4,800 samples, 10 Hz at 48 kHz.
    return static_cast<double> (section.phaseIncrement()) * kRate / static_cast<double> (kTableLength);
}

// Every other control keeps its ModulationControls default; tests set tempo lock, phase, stereo,
// two heads and envelope on the returned copy when they need them.
ModulationControls controlsAt (float speed, float depth = 1.0f)
{
    ModulationControls controls;
    controls.speed = speed;
    controls.depth = depth;
    controls.sampleRate = kRate;
    return controls;
}
} // namespace

TEST (Waveforms, ShapesHoldOneCycleEach)
{
    using Shape = Waveforms::Shape;
    const auto& w = Waveforms::shared();
    constexpr auto size = Waveforms::kLength;
    constexpr auto half = size / 2;

    // The square starts its cycle at zero, reaches a magnitude of exactly one somewhere, and is
    // above 0.8 a quarter of the way in.
    EXPECT_EQ (w.entry (Shape::square, 0), 0.0f);
    const auto peak = std::max_element (w.square(), w.square() + size,
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (std::abs (*peak), 1.0f);
    EXPECT_GT (w.entry (Shape::square, size / 4), 0.8f);

    EXPECT_EQ (w.entry (Shape::triangle, 0), -1.0f);
    EXPECT_EQ (w.entry (Shape::triangle, half), 1.0f);
    // The second half mirrors the first with its sign flipped, checked at every 997th entry to
    // keep the loop short.
    for (std::int64_t i = 0; i < half; i += 997)
        ASSERT_EQ (w.entry (Shape::triangle, i + half), -w.entry (Shape::triangle, i)) << i;

    EXPECT_NEAR (w.entry (Shape::sine, size / 4), 1.0f, 1e-6f);
    EXPECT_NEAR (w.entry (Shape::sine, half), 0.0f, 1e-5f);
    EXPECT_EQ (w.entry (Shape::risingRamp, 0), -1.0f);
    EXPECT_EQ (w.entry (Shape::risingRamp, half), 0.0f);
    EXPECT_EQ (w.entry (Shape::fallingRamp, 0), 1.0f);
    // The final entry of each ramp stays strictly inside the extreme the ramp heads toward.
    EXPECT_LT (w.entry (Shape::risingRamp, size - 1), 1.0f);
    EXPECT_GT (w.entry (Shape::fallingRamp, size - 1), -1.0f);
}

// The sine and the square come built into the library where the build can do that, and the straight lines
// are worked out where they are read, one entry or four at a time: every entry must be exactly what the
// formulas write here.
TEST (Waveforms, EveryEntryIsExactlyWhatItsFormulaWrites)
{
    using Shape = Waveforms::Shape;
    const auto& w = Waveforms::shared();
    constexpr auto size = Waveforms::kLength;
    std::vector<float> expected (static_cast<std::size_t> (size));
    // Comparing bit patterns rather than values makes -0 and +0 count as different, so only
    // identical results pass.
    const auto bits = [] (float x) { return std::bit_cast<std::uint32_t> (x); };
    // Each row names a shape and the function that writes its whole cycle into a buffer. For the
    // computed shapes it also gives an entry function that evaluates four indices at once; sine
    // and square leave that null.
    const struct
    {
        const char* name;
        Shape shape;
        void (*write) (float*);
        zt::Float4 (*four) (zt::Float4);
    } rows[] {
        { "sine", Shape::sine, &Waveforms::writeSine, nullptr },
        { "square", Shape::square, &Waveforms::writeSquare, nullptr },
        { "triangle", Shape::triangle, &Waveforms::writeTriangle, &Waveforms::triangleEntry<zt::Float4> },
        { "rising", Shape::risingRamp, &Waveforms::writeRisingRamp, &Waveforms::risingRampEntry<zt::Float4> },
        { "falling", Shape::fallingRamp, &Waveforms::writeFallingRamp,
          &Waveforms::fallingRampEntry<zt::Float4> },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.write (expected.data());
        for (std::int64_t i = 0; i < size; ++i)
            ASSERT_EQ (bits (w.entry (row.shape, i)), bits (expected[static_cast<std::size_t> (i)])) << i;
        // The tabled shapes have no four-wide entry function, so only the single-entry read is
        // checked for them.
        if (row.four == nullptr)
            continue;
        for (std::int64_t i = 0; i < size; i += 4)
        {
            const auto at = static_cast<float> (i);
            // Four consecutive indices go in as floats per call, and each lane must match the
            // entry the writer put at that index.
            const zt::Float4 four = row.four (zt::Float4 { at, at + 1.0f, at + 2.0f, at + 3.0f });
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ (bits (four[k]), bits (expected[static_cast<std::size_t> (i + k)])) << i + k;
        }
    }
}

TEST (Waveforms, OnlyTheSineAndTheSquareHaveTables)
{
    using Shape = Waveforms::Shape;
    const auto& w = Waveforms::shared();
    EXPECT_EQ (w.table (Shape::sine), w.sine());
    EXPECT_EQ (w.table (Shape::square), w.square());
    for (const auto shape : { Shape::triangle, Shape::risingRamp, Shape::fallingRamp })
        EXPECT_EQ (w.table (shape), nullptr);
}

// Reading a table's pages in is the work of the thread that makes an instance or chooses a shape. The audio
// thread takes a table as it finds it, read in or not, and the sound is the same either way.
TEST (Waveforms, AnInstanceReadsInItsStartingShapeAndTheAudioThreadNoTable)
{
    using Shape = Waveforms::Shape;
    // A set built here, not the shared one, starts with no table read in, so the test sees what
    // construction alone does.
    const Waveforms fresh;
    EXPECT_FALSE (fresh.pagedIn (Shape::sine));

    // Constructing a section reads in its starting shape, the sine, and nothing else.
    ModulationSection section (fresh, 3);
    EXPECT_TRUE (fresh.pagedIn (Shape::sine));
    EXPECT_FALSE (fresh.pagedIn (Shape::square));

    // The twin uses the shared set, whose square is read in explicitly next. The two sections
    // differ only in whether the square's pages are in.
    ModulationSection readIn (Waveforms::shared(), 3);
    Waveforms::shared().pageIn (Shape::square);
    // 2/6 selects the square, as the threshold rows further down show. Neither this selection nor
    // the steps read the fresh set's square in, as the check after the loop confirms.
    section.selectShape (2.0f / 6.0f);
    readIn.selectShape (2.0f / 6.0f);
    const auto controls = controlsAt (0.9f, 0.7f);
    for (int i = 0; i < 5000; ++i)
    {
        const auto a = section.step (0.1f, 0.2f, controls);
        const auto b = readIn.step (0.1f, 0.2f, controls);
        ASSERT_EQ (std::bit_cast<std::uint32_t> (a.head1[0]), std::bit_cast<std::uint32_t> (b.head1[0])) << i;
        ASSERT_EQ (std::bit_cast<std::uint32_t> (a.head1[1]), std::bit_cast<std::uint32_t> (b.head1[1])) << i;
    }
    EXPECT_FALSE (fresh.pagedIn (Shape::square));
    // Only an explicit pageIn brings the square in.
    fresh.pageIn (Shape::square);
    EXPECT_TRUE (fresh.pagedIn (Shape::square));
}

TEST (Waveforms, EveryInstanceSharesTheOneSet)
{
    // Engines built with different arguments both start on the sine from the one shared set, and
    // their construction has read that sine in.
    const DelayEngine a (1);
    const DelayEngine b (2);
    EXPECT_EQ (a.modulation().currentShape(), Waveforms::Shape::sine);
    EXPECT_EQ (b.modulation().currentShape(), Waveforms::Shape::sine);
    EXPECT_TRUE (Waveforms::shared().pagedIn (Waveforms::Shape::sine));
}

TEST (ModulationSection, ShapeSelectionFollowsTheThresholds)
{
    using Shape = Waveforms::Shape;
    // Boundaries fall on sixths: 0.1666665 stays the sine while 1/6 switches to the triangle, and
    // 0.8 is still the falling ramp while the next float above it is the random ramp.
    struct Row
    {
        float value;
        Shape shape;
        bool random;
    };
    // A value above the falling ramp's range keeps whatever shape was chosen before it.
    const Row rows[] {
        { 0.0f, Shape::sine, false },
        { 0.1666665f, Shape::sine, false },
        { 1.0f / 6.0f, Shape::triangle, false },
        { 2.0f / 6.0f, Shape::square, false },
        { 0.5f, Shape::risingRamp, false },
        { 4.0f / 6.0f, Shape::fallingRamp, false },
        { 0.8f, Shape::fallingRamp, false },
        { 0.8000001f, Shape::fallingRamp, true },
        { 0.1f, Shape::sine, false },
        { 5.0f / 6.0f, Shape::sine, true },
        { 1.0f, Shape::sine, true },
        { kNan, Shape::sine, false },
        { 0.4f, Shape::square, false },
        { 7.0f, Shape::square, true },
    };
    // Rows run in order on one section, so each expectation depends on the row before. A value
    // above 0.8 keeps the previous table shape: 0.8000001 keeps the falling ramp, 5/6 and 1 keep
    // the sine, and 7 keeps the square. NaN leaves the sine and turns the random ramp off.
    ModulationSection section (Waveforms::shared(), 1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value);
        section.selectShape (row.value);
        EXPECT_EQ (section.currentShape(), row.shape);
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
    // Locked rows snap the rate to the beat. At 2 beats a second, 5 Hz gives 4 Hz, twice the beat,
    // and 0.3 Hz gives 2/6, a sixth of it. At 1 beat a second, 3.2 Hz gives 3 Hz and 0.45 Hz gives
    // 0.5 Hz. Unlocked rows keep their rate, down to 0.01 Hz.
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
        // One step with silent input is enough to set the increment from the controls.
        section.step (0.0f, 0.0f, controls);
        // The tolerance is relative, one part in 10^5 of the expected rate.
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
    // 1/6 selects the triangle.
    section.selectShape (1.0f / 6.0f);
    auto controls = controlsAt (0.6f, 0.8f);

    // Phase 1 puts the right channel half a cycle ahead of the left. The lead is wrapped into [0,
    // table length) before the check, with one entry of slack.
    controls.phase = 1.0f;
    for (int i = 0; i < 1000; ++i)
    {
        const auto m = section.step (0.0f, 0.0f, controls);
        const float lead = std::fmod (m.phase1[1] - m.phase1[0] + kTableLength, kTableLength);
        ASSERT_NEAR (lead, kTableLength / 2, 1.0f) << i;
    }

    // Phase 0.5 means no offset, so both channels read the same value, bounded by the 0.8 depth.
    // One step is taken after the change before the checks begin.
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
    // With amount 1 the envelope reads 1 after constant 0.1 input, and with 0.5 it reads 0.6, not
    // 0.5.
    for (const auto& [amount, expected] : { std::pair { 1.0f, 1.0f }, std::pair { 0.5f, 0.6f } })
    {
        SCOPED_TRACE (amount);
        ModulationSection section (Waveforms::shared(), 1);
        auto controls = controlsAt (0.0f, 0.0f);
        controls.envelope = amount;
        Modulation m;
        // Runs exactly kEnvelopeLength steps of the same input before the envelope is read.
        for (int i = 0; i < ModulationSection::kEnvelopeLength; ++i)
            m = section.step (0.1f, 0.1f, controls);
        EXPECT_NEAR (m.envelope, expected, 1e-4f);

        // reset clears the envelope, so a silent step right after reads zero.
        section.reset();
        EXPECT_NEAR (section.step (0.0f, 0.0f, controls).envelope, 0.0f, 1e-9f);
    }
}

TEST (ModulationSection, RandomRampStaysWithinTheDepthAndTheSecondHeadFollowsIt)
{
    ModulationSection section (Waveforms::shared(), 99);
    // 1.0 selects the random ramp, and depth 0.7 bounds both heads.
    section.selectShape (1.0f);
    auto controls = controlsAt (1.0f, 0.7f);
    controls.twoHeads = true;

    float lowest = 0.0f;
    float highest = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const auto m = section.step (0.0f, 0.0f, controls);
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_LE (std::abs (m.head1[c]), 0.7f + 1e-4f) << i;
            ASSERT_EQ (m.head2[c], m.head1[c]);
            const auto triangle = [] (float phase)
            { return Waveforms::triangleEntry (static_cast<float> (tableIndex (phase))); };
            // Each phase's weight is (1 + triangle)/2, and the two must add to one, so the
            // triangle values cancel. By the triangle's half-cycle mirror, that holds when the two
            // phases are half a cycle apart.
            const float weights = 0.5f * (2.0f + triangle (m.phase1[c]) + triangle (m.phase2[c]));
            ASSERT_NEAR (weights, 1.0f, 1e-5f) << i;
        }
        lowest = std::min (lowest, m.head1[0]);
        highest = std::max (highest, m.head1[0]);
    }
    // Over one second at full speed the ramp must swing past 0.2 in both directions, so it is
    // moving and not stuck near zero.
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
    // Rows feed huge, infinite, NaN and negative speeds, phases, depths and beat rates, and every
    // step also gets a NaN left input. Whatever the heads do, both phases of both channels must
    // stay inside [0, table length).
    const Row rows[] {
        { 5.0f, 0.5f, 1.0f, false, 1.0f },    { 1e30f, 0.5f, 1.0f, false, 1.0f },
        { kInf, 3.7f, 1.0f, true, 2.0f },     { 1.0f, -41.3f, 1e20f, false, 1.0f },
        { kNan, kNan, kNan, false, 1.0f },    { 0.5f, kInf, 1.0f, true, 1e-30f },
        { -1e30f, 0.9f, -5.0f, true, 3e38f }, { 2.0f, 1e9f, 2.0f, true, 0.001f },
    };
    // Shapes 0, 0.5 and 1 cover the sine, the rising ramp and the random ramp.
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

    // The input fills the envelope length and then runs 3,000 more samples.
    std::vector<float> xL (ModulationSection::kEnvelopeLength + 3000);
    std::vector<float> xR (xL.size());
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < xL.size(); ++i)
    {
        // A linear congruential step: the top 24 bits scaled by 2^-24 give a value in [0, 1),
        // shifted to [-0.5, 0.5). The right channel is half the left, with a NaN at index 7, 1007,
        // 2007 and so on.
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
                // Two sections built alike: the stretched one runs over the whole input first, and
                // the stepped one is then compared with it sample by sample.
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
                // Lengths go 1, 14, 27, 40, 53, 66, 79, 22, 35 and so on, never above 69 + 13 =
                // 82, which fits the 96-entry scratch rows. The last stretch is cut to what is
                // left.
                for (int n = 1; at < xL.size(); n = n % 70 + 13)
                {
                    const int count = static_cast<int> (
                        std::min<std::size_t> (static_cast<std::size_t> (n), xL.size() - at));
                    float scratch[9][96];
                    // Scratch rows 0-1 take head 1 left and right, 2-3 head 2, 4-5 phase 1, 6-7
                    // phase 2, and 8 the envelope, the order the copy below reads them back in.
                    const ModulationOutputs out { { scratch[0], scratch[1] },
                                                  { scratch[2], scratch[3] },
                                                  { scratch[4], scratch[5] },
                                                  { scratch[6], scratch[7] },
                                                  scratch[8] };
                    // In mono the left input feeds both channels.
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
                    // An ASSERT inside the lambda only returns from the lambda, so the fatal
                    // failure is checked here to stop at the first mismatching sample.
                    if (testing::Test::HasFatalFailure())
                        return;
                }

                // Switching both to the random ramp afterwards checks that the stretched path left
                // behind the same state as the single steps.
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
        // Equal seeds give equal sequences.
        ASSERT_EQ (r, b.next()) << i;
        ASSERT_GE (r, 0);
        ASSERT_LE (r, RandomSource::kMax);
        sum += static_cast<double> (r);
    }
    // The mean of the draws over kMax must lie within 0.01 of one half.
    EXPECT_NEAR (sum / kDraws / RandomSource::kMax, 0.5, 0.01);
    // A different seed changes even the first draw, and two fresh seeds differ.
    EXPECT_NE (RandomSource (8).next(), RandomSource (7).next());
    EXPECT_NE (RandomSource::freshSeed(), RandomSource::freshSeed());
}
