#pragma once

#include "lagwell/HeldResult.h"
#include "lagwell/RandomSource.h"
#include "lagwell/Waveforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

/** Where `run` writes each sample's modulation, one entry per sample: per channel (left, right) the values
    that scale the heads' delays and their phases in table entries, and the envelope amount. */
struct ModulationOutputs
{
    float* head1[2] {};
    float* head2[2] {};
    float* phase1[2] {};
    float* phase2[2] {};
    float* envelope = nullptr;

    /** Where given, and where `run` says it wrote them, each head's cross-fade weight with two heads: 1 plus
        the triangle's entry of its phase. */
    float* weight1[2] {};
    float* weight2[2] {};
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

    /** The table shape a normalised "modshape" picks; none above the falling ramp's range, which keeps the
        shape before it. */
    static std::optional<Waveforms::Shape> shapeFor (float value) noexcept;

    /** Picks the shape for the block from the normalised "modshape"; above 0.8 the random ramp. It takes the
        shape's table as it finds it: making or reading tables in is for the threads that choose shapes. */
    void selectShape (float value) noexcept;

    /** Advances by one sample with the gained inputs (xR = xL in mono). */
    Modulation step (float xL, float xR, const ModulationControls& controls) noexcept;

    /** Advances by `count` samples with the gained inputs (xR = xL in mono) and controls that hold still
        over them, exactly as `count` steps would. Returns whether it wrote the cross-fade weights too (two
        heads, table shapes four samples at a time, the weights' outputs given). */
    inline bool run (const float* xL, const float* xR, int count, const ModulationControls& controls,
                     const ModulationOutputs& out) noexcept;

    float phaseIncrement() const noexcept { return increment; }
    bool usesRandomRamp() const noexcept { return randomRamp; }
    Waveforms::Shape currentShape() const noexcept { return shape; }

private:
    static constexpr double kTableLength = static_cast<double> (Waveforms::kLength);

    /** 2^-31: turns a draw of 0 .. 2^31 - 1 into 0 <= r < 1. */
    static constexpr double kDrawScale = 4.65661287e-10;

    /** The rate as cycles per sample, and as table entries per sample. */
    struct Rate
    {
        double cycles = 0.0;
        float increment = 0.0f;
    };

    /** The rate for a normalised "modspeed", locked to the beat when the controls ask for it. */
    static Rate rateFor (float speed, const ModulationControls& controls) noexcept;

    /** Any phase, brought into 0 <= phase < N by whole cycles; a phase that is not finite restarts at 0. */
    static float wrapPhase (double phase) noexcept
    {
        // One cycle off either way is the common case, and exactly what the general form gives.
        if (phase >= kTableLength && phase < 2.0 * kTableLength)
            phase -= kTableLength;
        else if (phase < 0.0 && phase >= -kTableLength)
            phase += kTableLength;
        else if (!(phase >= 0.0 && phase < kTableLength))
            phase -= std::floor (phase / kTableLength) * kTableLength;
        const auto wrapped = static_cast<float> (phase);
        return wrapped >= 0.0f && wrapped < static_cast<float> (kTableLength) ? wrapped : 0.0f;
    }

    /** The head-2 phase: half a cycle on from head 1. */
    static float halfCycleOn (float phase) noexcept
    {
        return wrapPhase (static_cast<double> (phase) + kTableLength * 0.5);
    }

    /** Aims the random ramp of one channel at a new target, reached at the end of the cycle now starting. */
    void drawTarget (float& value, float& slope, float depth, double cycles) noexcept;

    /** Moves the envelope follower on by `count` samples and writes its amount for each. */
    void followEnvelope (const float* xL, const float* xR, int count, float amount, float* out) noexcept;

    /** `run` for one layout: stereo or mono, one head or two. */
    template <bool stereo, bool twoHeads>
    bool runWith (const float* xL, const float* xR, int count, const ModulationControls& controls,
                  const ModulationOutputs& out, double cycles) noexcept;

    /** Samples the table shapes take at a time in `runTables`. */
    static constexpr int kStretch = 64;

    /** The oscillator over samples [first, first + count) of the outputs, count <= kStretch, for a table
        shape with a finite depth, a phase that moves forwards by at most a quarter of a cycle a sample and a
        stereo offset within half a cycle either way, where every wrap is a single cycle: the left phase
        moves first, one sample after another, and everything that follows from it is then formed four
        samples at a time, the same bits as the sample loop in `runWith` gives. */
    template <bool stereo, bool twoHeads>
    void runTables (int first, int count, float depth, double stereoOffset, double cycles,
                    const ModulationOutputs& out) noexcept;

    const Waveforms& tables;
    Waveforms::Shape shape = Waveforms::Shape::sine;
    const float* table; // the shape's table, where it has one
    bool randomRamp = false;
    RandomSource random;

    float increment = 0.0f;
    float phases[2] {};
    float values[2] {};
    float values2[2] {};
    float phases2[2] {};
    float slopes[2] {};

    // The rate moves only with "modspeed", the lock, the tempo and the sample rate; it is kept while they
    // hold still.
    HeldResult<Rate> heldRate;
    bool heldLock = false;
    float heldBeatsPerSecond = 0.0f;
    double heldSampleRate = 0.0;

    std::vector<float> ring;
    std::int64_t ringIndex = 0;
    float sum = 0.0f;
};

bool ModulationSection::run (const float* xL, const float* xR, int count, const ModulationControls& controls,
                             const ModulationOutputs& out) noexcept
{
    if (controls.tempoLock != heldLock || !(controls.beatsPerSecond == heldBeatsPerSecond) ||
        !(controls.sampleRate == heldSampleRate))
    {
        heldRate.forget();
        heldLock = controls.tempoLock;
        heldBeatsPerSecond = controls.beatsPerSecond;
        heldSampleRate = controls.sampleRate;
    }
    const Rate rate =
        heldRate (controls.speed, [&controls] (float speed) { return rateFor (speed, controls); });
    const double cycles = rate.cycles;
    increment = rate.increment;

    if (controls.stereo)
        return controls.twoHeads ? runWith<true, true> (xL, xR, count, controls, out, cycles)
                                 : runWith<true, false> (xL, xR, count, controls, out, cycles);
    return controls.twoHeads ? runWith<false, true> (xL, xR, count, controls, out, cycles)
                             : runWith<false, false> (xL, xR, count, controls, out, cycles);
}

template <bool stereo, bool twoHeads>
inline bool ModulationSection::runWith (const float* xL, const float* xR, int count,
                                        const ModulationControls& controls, const ModulationOutputs& out,
                                        double cycles) noexcept
{
    followEnvelope (xL, xR, count, controls.envelope, out.envelope);

    // The table shapes on settings in their usual ranges take the path that works four samples at a time.
    const float depth = controls.depth;
    const double stereoOffset = (static_cast<double> (controls.phase) - 0.5) * kTableLength;
    if (!randomRamp && count >= 4 && std::isfinite (depth) && increment >= 0.0f &&
        increment <= static_cast<float> (kTableLength / 4) &&
        (!stereo || std::abs (stereoOffset) <= kTableLength / 2))
    {
        for (int first = 0; first < count; first += kStretch)
            runTables<stereo, twoHeads> (first, std::min (kStretch, count - first), depth, stereoOffset,
                                         cycles, out);
        return twoHeads && out.weight1[0] != nullptr;
    }

    // Everything the loop reads or moves is held in locals, which the stores of its results cannot touch.
    struct Channel
    {
        float phase, value, phase2, value2, slope;
    };
    Channel left { phases[0], values[0], phases2[0], values2[0], slopes[0] };
    Channel right { phases[1], values[1], phases2[1], values2[1], slopes[1] };

    const float step = increment;
    const bool ramp = randomRamp;
    const Waveforms::Shape form = shape;

    const auto headValue = [&] (Channel& channel)
    {
        if (ramp)
            channel.value += channel.slope;
        else
            channel.value = tables.entry (form, tableIndex (channel.phase)) * depth;
    };
    const auto secondHead = [&] (Channel& channel)
    {
        channel.phase2 = halfCycleOn (channel.phase);
        // The random ramp has no table: its second head follows the first, and the cross-fade weights of the
        // two phases still add up to one.
        channel.value2 = ramp ? channel.value : tables.entry (form, tableIndex (channel.phase2)) * depth;
    };

    for (int j = 0; j < count; ++j)
    {
        headValue (left);
        if constexpr (stereo)
            headValue (right);

        const float advanced = left.phase + step;
        const float rightPhase = wrapPhase (static_cast<double> (advanced) + stereoOffset);

        left.phase = advanced;
        if (!(advanced >= 0.0f && advanced < static_cast<float> (kTableLength))) [[unlikely]]
        {
            left.phase = wrapPhase (static_cast<double> (advanced));
            drawTarget (left.value, left.slope, depth, cycles);
        }

        if constexpr (stereo)
        {
            if (rightPhase < right.phase) [[unlikely]]
                drawTarget (right.value, right.slope, depth, cycles);
            right.phase = rightPhase;
        }

        if constexpr (twoHeads)
        {
            secondHead (left);
            if constexpr (stereo)
                secondHead (right);
        }

        out.head1[0][j] = left.value;
        out.head1[1][j] = right.value;
        out.head2[0][j] = left.value2;
        out.head2[1][j] = right.value2;
        out.phase1[0][j] = left.phase;
        out.phase1[1][j] = right.phase;
        out.phase2[0][j] = left.phase2;
        out.phase2[1][j] = right.phase2;
    }

    for (auto [c, channel] : { std::pair { 0, left }, std::pair { 1, right } })
    {
        phases[c] = channel.phase;
        values[c] = channel.value;
        phases2[c] = channel.phase2;
        values2[c] = channel.value2;
        slopes[c] = channel.slope;
    }
    return false;
}

inline void ModulationSection::drawTarget (float& value, float& slope, float depth, double cycles) noexcept
{
    // A ramp that ran away on wild settings starts again from the centre.
    if (!std::isfinite (value))
        value = 0.0f;

    const double r = static_cast<double> (random.next()) * kDrawScale;
    const auto target = static_cast<float> ((2.0 * r - 1.0) * static_cast<double> (depth));
    slope = static_cast<float> (static_cast<double> (target - value) * cycles);
}
} // namespace lagwell
