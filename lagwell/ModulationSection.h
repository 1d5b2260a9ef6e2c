#pragma once

#include "lagwell/RandomSource.h"
#include "lagwell/Waveforms.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace lagwell
{
/** A value locked to a beat unit: whole multiples of it from one unit up, whole fractions below. */
template <typename T>
T lockToBeat (T value, T unit) noexcept
{
    return value >= unit ? std::trunc (value / unit) * unit : unit / std::trunc (unit / value);
}

/** What the modulation section reads on every sample: smoothed values (normalised) and switches. */
struct ModulationControls
{
    float speed = 0.0f;    // "modspeed"
    float depth = 0.0f;    // "moddepth"
    float phase = 0.5f;    // "modphase"
    float envelope = 0.0f; // "envelopemod"
    bool tempoLock = false;
    bool twoHeads = false;
    bool stereo = true;
    double sampleRate = 44100.0; // positive
    float beatsPerSecond = 1.0f; // positive
};

/** One sample's modulation: per head and channel (left, right) the value that scales the delay and the
    phase, in table entries, that sets the head's cross-fade weight; and the envelope amount. */
struct Modulation
{
    float head1[2] {};
    float head2[2] {};
    float phase1[2] {};
    float phase2[2] {};
    float envelope = 0.0f;
};

/** The oscillator (five table shapes and a random ramp, stereo phase offset, a second set half a cycle
    away for the second read head) and the envelope follower that shortens the delay. */
class ModulationSection
{
public:
    /** Samples the envelope follower sums over. */
    static constexpr std::int64_t kEnvelopeLength = 16384;

    ModulationSection (const Waveforms& tables, std::uint64_t seed);

    /** Restarts the envelope follower from silence; the oscillator runs on. */
    void reset() noexcept;

    /** Picks the shape for the block from the normalised "modshape"; above 0.8 the random ramp. */
    void selectShape (float shape) noexcept;

    /** Advances by one sample with the gained inputs (xR = xL in mono). */
    Modulation step (float xL, float xR, const ModulationControls& controls) noexcept;

    float phaseIncrement() const noexcept { return increment; }
    bool usesRandomRamp() const noexcept { return randomRamp; }
    const float* currentTable() const noexcept { return table; }

private:
    /** Aims the random ramp of one channel at a new target, reached at the end of the cycle now starting. */
    void drawTarget (int channel, float depth, double cycles) noexcept;

    const Waveforms& tables;
    const float* table;
    bool randomRamp = false;
    RandomSource random;

    float increment = 0.0f;
    float phases[2] {};
    float values[2] {};
    float values2[2] {};
    float phases2[2] {};
    float slopes[2] {};

    std::vector<float> ring;
    std::int64_t ringIndex = 0;
    float sum = 0.0f;
};
} // namespace lagwell
