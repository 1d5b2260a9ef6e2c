#include "lagwell/ModulationSection.h"

#include "frame/Arctangent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace lagwell
{
namespace
{
using zt::Double2;
using zt::Float4;
using zt::Int4;
using Double4 = double __attribute__ ((vector_size (32)));
using Long2 = std::int64_t __attribute__ ((vector_size (16)));

constexpr auto kLength = static_cast<float> (Waveforms::kLength);
constexpr auto kWideLength = static_cast<double> (Waveforms::kLength);

/** Writes the first `lanes` of the four values. */
void store (float* to, Float4 v, int lanes) noexcept
{
    if (lanes == 4)
        std::memcpy (to, &v, sizeof v);
    else
        for (int k = 0; k < lanes; ++k)
            to[k] = v[k];
}

void fill (float* to, float value, int count) noexcept
{
    std::fill (to, to + count, value);
}

/** The table entries four phases select, scaled by the depth. Every phase here lies in 0 <= phase < N, whose
    whole part is the entry tableIndex picks; the mask only keeps any index inside the table. */
Float4 lookUp (const float* table, Float4 phases, float depth) noexcept
{
    const Int4 at = __builtin_convertvector(phases, Int4) & static_cast<std::int32_t> (Waveforms::kMask);
    // Taken out two at a time: an entry's index is the low or high half of each 64-bit pair.
    std::uint64_t pairs[2];
    std::memcpy (pairs, &at, sizeof pairs);
    constexpr std::uint64_t low = 0xffffffff;
    return Float4 { table[pairs[0] & low], table[pairs[0] >> 32], table[pairs[1] & low],
                    table[pairs[1] >> 32] } *
           depth;
}

/** The same for any shape: the straight lines worked out with their own formulas, no memory to wait for. */
Float4 entriesAt (Waveforms::Shape shape, const float* table, Float4 phases, float depth) noexcept
{
    const Int4 at = __builtin_convertvector(phases, Int4) & static_cast<std::int32_t> (Waveforms::kMask);
    const Float4 entry = __builtin_convertvector(at, Float4);
    switch (shape)
    {
        case Waveforms::Shape::triangle:
            return Waveforms::triangleEntry (entry) * depth;
        case Waveforms::Shape::risingRamp:
            return Waveforms::risingRampEntry (entry) * depth;
        case Waveforms::Shape::fallingRamp:
            return Waveforms::fallingRampEntry (entry) * depth;
        case Waveforms::Shape::sine:
        case Waveforms::Shape::square:
            break;
    }
    return lookUp (table, phases, depth);
}

/** The triangle's entries four phases in 0 <= phase < N select, worked out: the cross-fade weights' shape,
   and the triangle shape's head values before the depth. */
Float4 triangleAt (Float4 phases) noexcept
{
    const Int4 at = __builtin_convertvector(phases, Int4) & static_cast<std::int32_t> (Waveforms::kMask);
    return Waveforms::triangleEntry (__builtin_convertvector(at, Float4));
}

/** The head-2 phases for four phases in 0 <= phase < N, in single precision. For such a phase the double
    form's difference is exact, and its sum rounds to the float the single-precision sum rounds to (so it
    does for every float phase in the table), so both give the same bits; a sum that rounds up to N starts
    again at 0, as it does there. */
Float4 halfCycleOnFour (Float4 phases) noexcept
{
    // Half a cycle back from the upper half, on from the lower: the two steps differ only in their sign bit.
    constexpr float half = kLength * 0.5f;
    const Int4 back = (phases >= half) & std::bit_cast<std::int32_t> (-0.0f);
    const Float4 on = phases + std::bit_cast<Float4> (back ^ std::bit_cast<std::int32_t> (half));
    return on < kLength ? on : Float4 {};
}

/** The right phases for four left phases advanced, by the double operations the one-phase wrap takes where a
    single cycle either way brings a phase into the table, which holds wherever the offset lies within half a
    cycle and no advance passes a quarter of one. */
Float4 wrapFour (Float4 advanced, double offset) noexcept
{
    const auto wrap = [] (Double2 phase)
    {
        const Long2 shift = ((phase >= kWideLength) & std::bit_cast<std::int64_t> (kWideLength)) |
                            ((phase < 0.0) & std::bit_cast<std::int64_t> (-kWideLength));
        return phase - std::bit_cast<Double2> (shift);
    };
    const Double4 phase = __builtin_convertvector(advanced, Double4) + offset;
    const Double2 low = wrap (__builtin_shufflevector (phase, phase, 0, 1));
    const Double2 high = wrap (__builtin_shufflevector (phase, phase, 2, 3));
    const Float4 single = __builtin_convertvector(__builtin_shufflevector (low, high, 0, 1, 2, 3), Float4);
    return single < kLength ? single : Float4 {};
}
} // namespace

ModulationSection::ModulationSection (const Waveforms& tablesToUse, std::uint64_t seed)
    : tables (tablesToUse)
    , table (tablesToUse.table (shape))
    , random (seed)
    , ring (static_cast<std::size_t> (kEnvelopeLength), 0.0f)
{
    tables.pageIn (shape);
}

void ModulationSection::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    sum = 0.0f;
}

std::optional<Waveforms::Shape> ModulationSection::shapeFor (float value) noexcept
{
    using Shape = Waveforms::Shape;
    if (value < 0.1666666f)
        return Shape::sine;
    if (value < 0.33333333f)
        return Shape::triangle;
    if (value < 0.5f)
        return Shape::square;
    if (value < 0.66666666f)
        return Shape::risingRamp;
    if (value < 0.83333333f)
        return Shape::fallingRamp;
    return std::nullopt;
}

void ModulationSection::selectShape (float value) noexcept
{
    if (const auto chosen = shapeFor (value))
    {
        shape = *chosen;
        table = tables.table (shape);
    }
    randomRamp = value > 0.8f;
}

ModulationSection::Rate ModulationSection::rateFor (float speed, const ModulationControls& controls) noexcept
{
    double rate = std::exp2 (9.965784 * static_cast<double> (speed) - 6.643856);
    if (controls.tempoLock)
        rate = lockToBeat (rate, static_cast<double> (controls.beatsPerSecond));

    Rate result;
    result.cycles = rate / controls.sampleRate;
    result.increment = static_cast<float> (result.cycles * kTableLength);
    return result;
}

void ModulationSection::followEnvelope (const float* xL, const float* xR, int count, float amount,
                                        float* out) noexcept
{
    const float scale = 6.0f * amount;
    float* const samples = ring.data();
    float total = sum;
    std::int64_t at = ringIndex;
    float levels[kStretch];
    for (int j = 0; j < count;)
    {
        if (at < 0 || at >= kEnvelopeLength)
            at = 0;
        const auto run =
            static_cast<int> (std::min<std::int64_t> ({ kStretch, count - j, kEnvelopeLength - at }));
        float* const slots = samples + at;
        float* const amounts = out + j;

        // The moving sum is never recomputed, so a sample that is not finite would hold it at NaN for good.
        for (int k = 0; k < run; ++k)
        {
            const float level = std::abs (xL[j + k] + xR[j + k]);
            levels[k] = std::isfinite (level) ? level : 0.0f;
        }
        // Only the sum moves from one sample to the next; the ring and the amounts follow from it.
#pragma GCC unroll 4
        for (int k = 0; k < run; ++k)
        {
            total = total - slots[k] + levels[k];
            amounts[k] = total;
        }
        std::memcpy (slots, levels, static_cast<std::size_t> (run) * sizeof (float));
        for (int k = 0; k < run; ++k)
            amounts[k] = std::min (1.0f, scale * (amounts[k] / static_cast<float> (kEnvelopeLength)));

        j += run;
        at += run;
    }
    sum = total;
    ringIndex = at;
}

template <bool stereo, bool twoHeads>
void ModulationSection::runTables (int first, int count, float depth, double stereoOffset, double cycles,
                                   const ModulationOutputs& out) noexcept
{
    // The phases before and after each sample: entry j holds the phase sample j starts from, entry j + 1 the
    // phase it leaves. The entries past the last fill out its group of four.
    float left[kStretch + 5]; // with four entries past the last, set to zero
    float right[kStretch + 1];

    const float step = increment;
    float phase = phases[0];
    left[0] = phase;
    bool drawn = false;
    const auto advance = [&] (int j)
    {
        // The phase never moves backwards, so leaving the table means passing its end, by less than a quarter
        // of a cycle: the one-cycle wrap, whose difference is exact in either precision.
        phase += step;
        if (!(phase < kLength)) [[unlikely]]
        {
            phase -= kLength;
            drawn = true;
        }
        left[j + 1] = phase;
    };
    int moved = 0;
    for (; moved + 4 <= count; moved += 4)
    {
        // Where the fourth phase is still inside the table, so are the three before it.
        const float p1 = phase + step;
        const float p2 = p1 + step;
        const float p3 = p2 + step;
        const float p4 = p3 + step;
        if (p4 < kLength) [[likely]]
        {
            const Float4 four { p1, p2, p3, p4 };
            std::memcpy (left + moved + 1, &four, sizeof four);
            phase = p4;
        }
        else
        {
            for (int k = moved; k < moved + 4; ++k)
                advance (k);
        }
    }
    for (; moved < count; ++moved)
        advance (moved);
    const Float4 nothing {};
    std::memcpy (left + count + 1, &nothing, sizeof nothing);
    right[0] = phases[1];

    const Waveforms::Shape form = shape;
    const float* const lookedUp = table;
    const auto entries = [&] (Float4 at) { return entriesAt (form, lookedUp, at, depth); };
    Int4 fell {};
    // The right phases the last four samples left, kept in registers: the next four start from the last of
    // them, and loading that back beside the ones just stored would wait for both stores.
    Float4 rightLeft { phases[1], phases[1], phases[1], phases[1] };
    Float4 lastEntries[2] {}; // each channel's triangle entries of the phases the last four samples left
    const auto fourSamples = [&] (auto whole, int j)
    {
        constexpr bool allFour = decltype (whole)::value;
        const int lanes = allFour ? 4 : count - j;
        // A channel's head values from the phases its samples start from, and the phases they leave.
        const auto heads = [&] (int c, Float4 before, Float4 after)
        {
            if constexpr (twoHeads)
            {
                // With two heads, the cross-fade weights of the phases left as well: 1 plus the triangle's
                // entry, which the triangle shape's head values share. A head value is the entry of the phase
                // its sample starts from, which the sample before left: after the first four, the last of
                // their entries and three of these.
                const Float4 second = halfCycleOnFour (after);
                const Float4 leftEntries = triangleAt (after);
                const Float4 secondEntries = triangleAt (second);
                if (form == Waveforms::Shape::triangle)
                {
                    const Float4 startEntries =
                        j == 0 ? triangleAt (before)
                               : __builtin_shufflevector (lastEntries[c], leftEntries, 3, 4, 5, 6);
                    store (out.head1[c] + first + j, startEntries * depth, lanes);
                    store (out.head2[c] + first + j, secondEntries * depth, lanes);
                }
                else
                {
                    store (out.head1[c] + first + j, entries (before), lanes);
                    store (out.head2[c] + first + j, entries (second), lanes);
                }
                lastEntries[c] = leftEntries;
                store (out.phase1[c] + first + j, after, lanes);
                store (out.phase2[c] + first + j, second, lanes);
                if (out.weight1[c] != nullptr)
                {
                    store (out.weight1[c] + first + j, 1.0f + leftEntries, lanes);
                    store (out.weight2[c] + first + j, 1.0f + secondEntries, lanes);
                }
            }
            else
            {
                store (out.head1[c] + first + j, entries (before), lanes);
                store (out.phase1[c] + first + j, after, lanes);
            }
        };
        const Float4 leftBefore = zt::loadFour (left + j);
        heads (0, leftBefore, zt::loadFour (left + j + 1));

        if constexpr (stereo)
        {
            // From the phase the left one advanced to, before it was brought back into the table.
            const Float4 rightAfter = wrapFour (leftBefore + step, stereoOffset);
            std::memcpy (right + j + 1, &rightAfter, sizeof rightAfter);
            const Float4 rightBefore = __builtin_shufflevector (rightLeft, rightAfter, 3, 4, 5, 6);
            rightLeft = rightAfter;
            // The right phase starts a cycle where it falls back.
            if constexpr (allFour)
                fell |= rightAfter < rightBefore;
            else
                fell |= (rightAfter < rightBefore) & (Int4 { 0, 1, 2, 3 } < lanes);
            heads (1, rightBefore, rightAfter);
        }
    };
    int formed = 0;
    for (; formed + 4 <= count; formed += 4)
        fourSamples (std::true_type {}, formed);
    if (formed < count)
        fourSamples (std::false_type {}, formed);

    // A draw takes the head value of its sample; left before right, in the order the samples come.
    if (drawn || zt::anyLane (fell)) [[unlikely]]
    {
        const auto draw = [&] (int c, int k)
        {
            float value = out.head1[c][first + k];
            drawTarget (value, slopes[c], depth, cycles);
        };
        for (int k = 0; k < count; ++k)
        {
            if (!(left[k] + step < kLength))
                draw (0, k);
            if constexpr (stereo)
                if (right[k + 1] < right[k])
                    draw (1, k);
        }
    }

    const int last = first + count - 1;
    constexpr int channels = stereo ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        values[c] = out.head1[c][last];
        if constexpr (twoHeads)
        {
            phases2[c] = out.phase2[c][last];
            values2[c] = out.head2[c][last];
        }
    }
    phases[0] = left[count];
    if constexpr (stereo)
        phases[1] = right[count];

    // What does not move over the stretch holds its value.
    for (int c = twoHeads ? channels : 0; c < 2; ++c)
    {
        fill (out.head2[c] + first, values2[c], count);
        fill (out.phase2[c] + first, phases2[c], count);
    }
    if constexpr (!stereo)
    {
        fill (out.head1[1] + first, values[1], count);
        fill (out.phase1[1] + first, phases[1], count);
    }
}

template void ModulationSection::runTables<true, true> (int, int, float, double, double,
                                                        const ModulationOutputs&) noexcept;
template void ModulationSection::runTables<true, false> (int, int, float, double, double,
                                                         const ModulationOutputs&) noexcept;
template void ModulationSection::runTables<false, true> (int, int, float, double, double,
                                                         const ModulationOutputs&) noexcept;
template void ModulationSection::runTables<false, false> (int, int, float, double, double,
                                                          const ModulationOutputs&) noexcept;

Modulation ModulationSection::step (float xL, float xR, const ModulationControls& controls) noexcept
{
    Modulation m;
    const ModulationOutputs out { { &m.head1[0], &m.head1[1] },
                                  { &m.head2[0], &m.head2[1] },
                                  { &m.phase1[0], &m.phase1[1] },
                                  { &m.phase2[0], &m.phase2[1] },
                                  &m.envelope };
    run (&xL, &xR, 1, controls, out);
    return m;
}

} // namespace lagwell
