#include "lagwell/ModulationSection.h"

#include <algorithm>
#include <cmath>

namespace lagwell
{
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
