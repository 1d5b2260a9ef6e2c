#include "lagwell/ModulationSection.h"

#include <algorithm>
#include <cmath>

namespace lagwell
{
namespace
{
constexpr double kTableLength = static_cast<double> (Waveforms::kLength);

/** 2^-31: turns a draw of 0 .. 2^31 - 1 into 0 <= r < 1. */
constexpr double kDrawScale = 4.65661287e-10;

/** Any phase, brought into 0 <= phase < N by whole cycles; a phase that is not finite restarts at 0. */
float wrapPhase (double phase) noexcept
{
    if (!(phase >= 0.0 && phase < kTableLength))
        phase -= std::floor (phase / kTableLength) * kTableLength;
    const auto wrapped = static_cast<float> (phase);
    return wrapped >= 0.0f && wrapped < static_cast<float> (kTableLength) ? wrapped : 0.0f;
}

/** The head-2 phase: half a cycle on from head 1. */
float halfCycleOn (float phase) noexcept
{
    return wrapPhase (static_cast<double> (phase) + kTableLength * 0.5);
}
} // namespace

ModulationSection::ModulationSection (const Waveforms& tablesToUse, std::uint64_t seed)
    : tables (tablesToUse)
    , table (tablesToUse.sine())
    , random (seed)
    , ring (static_cast<std::size_t> (kEnvelopeLength), 0.0f)
{
}

void ModulationSection::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    sum = 0.0f;
}

void ModulationSection::selectShape (float shape) noexcept
{
    if (shape < 0.1666666f)
        table = tables.sine();
    else if (shape < 0.33333333f)
        table = tables.triangle();
    else if (shape < 0.5f)
        table = tables.square();
    else if (shape < 0.66666666f)
        table = tables.risingRamp();
    else if (shape < 0.83333333f)
        table = tables.fallingRamp();

    randomRamp = shape > 0.8f;
}

void ModulationSection::drawTarget (int channel, float depth, double cycles) noexcept
{
    // A ramp that ran away on wild settings starts again from the centre.
    if (!std::isfinite (values[channel]))
        values[channel] = 0.0f;

    const double r = static_cast<double> (random.next()) * kDrawScale;
    const auto target = static_cast<float> ((2.0 * r - 1.0) * static_cast<double> (depth));
    slopes[channel] = static_cast<float> (static_cast<double> (target - values[channel]) * cycles);
}

Modulation ModulationSection::step (float xL, float xR, const ModulationControls& controls) noexcept
{
    // The moving sum is never recomputed, so a sample that is not finite would hold it at NaN for good.
    const float level = std::abs (xL + xR);
    const float a = std::isfinite (level) ? level : 0.0f;
    if (ringIndex < 0 || ringIndex >= kEnvelopeLength)
        ringIndex = 0;
    sum = sum - ring[static_cast<std::size_t> (ringIndex)] + a;
    ring[static_cast<std::size_t> (ringIndex)] = a;
    ++ringIndex;

    double rate = std::exp2 (9.965784 * static_cast<double> (controls.speed) - 6.643856);
    if (controls.tempoLock)
        rate = lockToBeat (rate, static_cast<double> (controls.beatsPerSecond));

    Modulation out;
    out.envelope = std::min (1.0f, 6.0f * controls.envelope * (sum / static_cast<float> (kEnvelopeLength)));

    const double cycles = rate / controls.sampleRate;
    increment = static_cast<float> (cycles * kTableLength);

    const float depth = controls.depth;
    const int channels = controls.stereo ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        if (randomRamp)
            values[c] += slopes[c];
        else
            values[c] = table[tableIndex (phases[c])] * depth;
    }

    const float advanced = phases[0] + increment;
    const float right = wrapPhase (static_cast<double> (advanced) +
                                   (static_cast<double> (controls.phase) - 0.5) * kTableLength);

    phases[0] = advanced;
    if (!(advanced >= 0.0f && advanced < static_cast<float> (kTableLength)))
    {
        phases[0] = wrapPhase (static_cast<double> (advanced));
        drawTarget (0, depth, cycles);
    }

    if (controls.stereo)
    {
        if (right < phases[1])
            drawTarget (1, depth, cycles);
        phases[1] = right;
    }

    if (controls.twoHeads)
    {
        for (int c = 0; c < channels; ++c)
        {
            phases2[c] = halfCycleOn (phases[c]);
            // The random ramp has no table: its second head follows the first, and the cross-fade
            // weights of the two phases still add up to one.
            values2[c] = randomRamp ? values[c] : table[tableIndex (phases2[c])] * depth;
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        out.head1[c] = values[c];
        out.head2[c] = values2[c];
        out.phase1[c] = phases[c];
        out.phase2[c] = phases2[c];
    }
    return out;
}
} // namespace lagwell
