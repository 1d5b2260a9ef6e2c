#pragma once

#include "frame/Lanes.h"
#include "frame/ResonantLowpass.h"

namespace lagwell
{
using zt::Double2;

/** One section of direct-form-I filter for both channels side by side (lane 0 left, lane 1 right):
    single-precision coefficients used as doubles, double states, the output rounded to single precision. */
struct BiquadPair
{
    using Coefficients = zt::BiquadCoefficients<double>;

    Double2 process (Double2 in, const Coefficients& c) noexcept
    {
        const Double2 y = zt::roundedToSingle (c.b0 * in + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Starts one channel again from silence. */
    void clear (int lane) noexcept { x1[lane] = x2[lane] = y1[lane] = y2[lane] = 0.0; }

    /** Takes one channel's state back from an earlier copy. */
    void restore (int lane, const BiquadPair& from) noexcept
    {
        x1[lane] = from.x1[lane];
        x2[lane] = from.x2[lane];
        y1[lane] = from.y1[lane];
        y2[lane] = from.y2[lane];
    }

    Double2 x1 {}, x2 {}, y1 {}, y2 {};
};

/** Removes the offset that feedback above 100 % can build up, both channels side by side. */
struct DcBlockerPair
{
    Double2 process (Double2 in, double r) noexcept
    {
        const Double2 y = zt::roundedToSingle (in - x1 + r * y1);
        x1 = in;
        y1 = y;
        return y;
    }

    void clear (int lane) noexcept { x1[lane] = y1[lane] = 0.0; }

    void restore (int lane, const DcBlockerPair& from) noexcept
    {
        x1[lane] = from.x1[lane];
        y1[lane] = from.y1[lane];
    }

    Double2 x1 {}, y1 {};
};

/** The feedback path's filters, both channels side by side. */
struct FeedbackFilters
{
    BiquadPair lowpass, highpass;
    DcBlockerPair dcBlocker;

    /** The resonant low-pass for normalised cutoff v and resonance q at rate fs. */
    static BiquadPair::Coefficients lowpassFor (double v, double q, double fs) noexcept;

    /** The high-pass for normalised cutoff h at rate fs, damped by √2. */
    static BiquadPair::Coefficients highpassFor (double h, double fs) noexcept;
};
} // namespace lagwell
