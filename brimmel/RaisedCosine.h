#pragma once

#include <cmath>
#include <cstdint>

namespace brimmel
{
/** The grain window's raised cosine, 0.5 - 0.5 cos x in double precision rounded to single, giving exactly
   the float the C library's cosine gives, at a fraction of its cost.

    The cosine here is within one unit in the last place of the library's (a quadrant reduction and the
    classic minimax polynomials on [-π/4, π/4]), so the two double results lie within 2.3e-16 of each other;
    whenever the rounding to single precision could tell them apart (the result within kSlack of a point
    half-way between two floats, which near the window's ends happens on a sample or two per grain) the
    library's cosine decides. */
class RaisedCosine
{
public:
    static float of (double x) noexcept
    {
        if (!(std::abs (x) < kReducedRange))
            return library (x);

        const double r = 0.5 - 0.5 * cosine (x);
        const auto below = static_cast<float> (r - kSlack);
        const auto above = static_cast<float> (r + kSlack);
        return below == above ? below : library (x);
    }

    /** What `of` reproduces; kept out of line, as it is rarely taken. */
    [[gnu::cold, gnu::noinline]] static float library (double x) noexcept
    {
        return static_cast<float> (0.5 - 0.5 * std::cos (x));
    }

    /** The cosine itself, for |x| below kReducedRange. */
    static double cosine (double x) noexcept
    {
        // Adding and taking away 1.5 * 2^52 rounds to the nearest whole number.
        constexpr double kShifter = 0x1.8p52;
        const double k = (x * kTwoOverPi + kShifter) - kShifter;
        const double r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
        switch (static_cast<std::int64_t> (k) & 3)
        {
            case 0:
                return cosKernel (r);
            case 1:
                return -sinKernel (r);
            case 2:
                return -cosKernel (r);
            default:
                return sinKernel (r);
        }
    }

    /** Arguments beyond this (or not finite) go to the library: the two-part π/2 keeps the reduction exact
        to well below an ulp only for a modest number of quadrants. */
    static constexpr double kReducedRange = 1.0e5;

    /** Far more than the two cosines can differ by after scaling: a result this close to a rounding point
        is left to the library. */
    static constexpr double kSlack = 1.0e-15;

private:
    static constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    static constexpr double kHalfPiHigh = 1.57079632673412561417e+00; // the first 33 bits of π/2
    static constexpr double kHalfPiLow = 6.07710050650619224932e-11;  // π/2 less kHalfPiHigh

    /** cos r for |r| ≤ π/4. */
    static double cosKernel (double r) noexcept
    {
        constexpr double c1 = 4.16666666666666019037e-02, c2 = -1.38888888888741095749e-03,
                         c3 = 2.48015872894767294178e-05, c4 = -2.75573143513906633035e-07,
                         c5 = 2.08757232129817482790e-09, c6 = -1.13596475577881948265e-11;
        const double z = r * r;
        const double p = z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6)))));
        const double hz = 0.5 * z;
        const double w = 1.0 - hz;
        return w + (((1.0 - w) - hz) + z * p);
    }

    /** sin r for |r| ≤ π/4. */
    static double sinKernel (double r) noexcept
    {
        constexpr double s1 = -1.66666666666666324348e-01, s2 = 8.33333333332248946124e-03,
                         s3 = -1.98412698298579493134e-04, s4 = 2.75573137070700676789e-06,
                         s5 = -2.50507602534068634195e-08, s6 = 1.58969099521155010221e-10;
        const double z = r * r;
        const double v = z * r;
        const double p = s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)));
        return r + v * (s1 + z * p);
    }
};
} // namespace brimmel
