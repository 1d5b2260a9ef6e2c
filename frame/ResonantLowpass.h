#pragma once

#include "frame/Engine.h"

#include <cmath>

namespace zt
{
/** A biquad section's coefficients, b feed-forward and a feedback (a0 = 1):
    y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. */
template <typename T>
struct BiquadCoefficients
{
    T b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/** The resonant low-pass both delays filter what they record with: a bilinear second-order design, warped
    with single-precision π, whose damping runs from √2 (Butterworth) at no resonance to 0.1 at full
    resonance. The design is worked out in double precision; each engine rounds it to its coefficients in
    its own, defined way. */
struct ResonantLowpass
{
    /** √2 - 0.1: the span of the damping. */
    static constexpr double kDampingSpan = 1.314213562373095;

    double warp = 0.0;    // the bilinear warp of the cutoff
    double damping = 0.0; // 1 / Q
    double gain = 1.0;    // b0, and the factor of every other coefficient

    /** The design for a cutoff in Hz, below half the rate, and a resonance from 0 to 1. */
    static ResonantLowpass design (double cutoff, double sampleRate, double resonance) noexcept
    {
        ResonantLowpass lp;
        const double k = cutoff / sampleRate;
        lp.damping = (1.0 - resonance) * kDampingSpan + 0.1;
        lp.warp = k >= 0.1 ? std::tan (kSinglePi * (0.5 - k)) : 1.0 / (k * kSinglePi);
        lp.gain = 1.0 / (1.0 + lp.damping * lp.warp + lp.warp * lp.warp);
        return lp;
    }

    /** a1 with the gain `g` as the engine rounds it. */
    double a1 (double g) const noexcept { return 2.0 * (1.0 - warp * warp) * g; }

    /** a2 with the gain `g` as the engine rounds it. */
    double a2 (double g) const noexcept { return (1.0 - damping * warp + warp * warp) * g; }
};
} // namespace zt
