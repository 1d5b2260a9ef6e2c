#pragma once

#include "frame/Lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brimmel
{
/** The grain window's raised cosine, 0.5 - 0.5 cos x in double precision rounded to single, giving exactly
   the float the C library's cosine gives, at a fraction of its cost.

    It is taken as sin² (x / 2), the half angle folded into [0, π/2] and its sine from the Taylor series up to
    the 19th power, which ends below 3e-16 there; with rounding, the result lies within 1e-15 of the library
    form. Whenever the rounding to single precision could tell the two apart (the result within kSlack of a
    point half-way between two floats, which near the window's ends happens on a sample or two per grain), or
    the angle lies beyond the fold, the library's cosine decides. */
class RaisedCosine
{
public:
    static float of (double x) noexcept
    {
        const double half = std::abs (0.5 * x);
        if (!(half <= kFoldedRange))
            return library (x);

        const double t = std::min (half, kPi - half);
        const double z = t * t;
        const double p =
            kS3 +
            z * (kS5 + z * (kS7 + z * (kS9 + z * (kS11 + z * (kS13 + z * (kS15 + z * (kS17 + z * kS19)))))));
        const double sine = t + t * z * p;
        const double r = sine * sine;

        const auto below = static_cast<float> (r - kSlack);
        const auto above = static_cast<float> (r + kSlack);
        return below == above ? below : library (x);
    }

    /** What `of` reproduces; kept out of line, as it is rarely taken. */
    [[gnu::cold, gnu::noinline]] static float library (double x) noexcept
    {
        return static_cast<float> (0.5 - 0.5 * std::cos (x));
    }

    /** Half angles up to this fold into [-0.46, π/2], where the series holds. */
    static constexpr double kFoldedRange = 3.6;

    /** Four times what the two forms can differ by: a result this close to a rounding point is left to the
        library. */
    static constexpr double kSlack = 4.0e-15;

private:
    static constexpr double kPi = 3.14159265358979323846;
    static constexpr double kS3 = -1.0 / 6.0;
    static constexpr double kS5 = 1.0 / 120.0;
    static constexpr double kS7 = -1.0 / 5040.0;
    static constexpr double kS9 = 1.0 / 362880.0;
    static constexpr double kS11 = -1.0 / 39916800.0;
    static constexpr double kS13 = 1.0 / 6227020800.0;
    static constexpr double kS15 = -1.0 / 1307674368000.0;
    static constexpr double kS17 = 1.0 / 355687428096000.0;
    static constexpr double kS19 = -1.0 / 121645100408832000.0;
};
/** The raised cosine `RaisedCosine::of` gives, along phases that grow by one fixed step on every sample (a
    grain's window), for less than the series costs: the half angle's cosine and sine are turned by the half
    step, and sin² of the half angle is the window.

    The turn drifts from the true value: each step adds at most 8.3 units in the last place to the error of
   the cosine-sine pair (three roundings in each product sum, the rounded step), which squaring doubles, so
   after n steps the square lies within n × 1.9e-15 of sin², and the phases themselves, rounded each on their
   own, and the library's own rounding add 2e-15 at most. The turn claims twice that: kStartError and
   kStepError a step. As in `of`, a result whose interval holds a rounding point of single precision is left
   to `of`, so every window keeps its bits; near the ends of a window and late in long ones that happens more
   often. */
class RaisedCosineTurn
{
public:
    /** Starts over with phases `step` times a time in samples; the next call to `at` takes its phase afresh.
     */
    void begin (double step) noexcept
    {
        const double c = std::cos (0.5 * step);
        const double s = std::sin (0.5 * step);
        phaseStep = step;
        stepSame = zt::Double2 { c, c };
        stepCross = zt::Double2 { s, -s };
        expected = std::numeric_limits<double>::quiet_NaN();
    }

    /** The window at the phase `step` × `time`. The pair turns on only from the previous call's time plus
        exactly one sample; any other time (a window's next part, a skipped sample) starts afresh. */
    float at (double time) noexcept
    {
        if (time != expected)
        {
            const double phase = phaseStep * time;
            pair = zt::Double2 { std::sin (0.5 * phase), std::cos (0.5 * phase) };
            error = kStartError;
        }
        const double r = pair[0] * pair[0];
        const auto below = static_cast<float> (r - error);
        const auto above = static_cast<float> (r + error);

        // (sine, cosine) becomes (sine C + cosine S, cosine C - sine S).
        pair = pair * stepSame + __builtin_shufflevector (pair, pair, 1, 0) * stepCross;
        error += kStepError;
        expected = time + 1.0;

        return below == above ? below : RaisedCosine::of (phaseStep * time);
    }

    /** Twice the largest difference from the library form at the start and its growth a step. */
    static constexpr double kStartError = 4.0e-15;
    static constexpr double kStepError = 4.0e-15;

private:
    double phaseStep = 0.0;
    zt::Double2 pair { 0.0, 1.0 };      // sine and cosine of half the phase at the time `expected`
    zt::Double2 stepSame { 1.0, 1.0 };  // the half step's cosine, twice
    zt::Double2 stepCross { 0.0, 0.0 }; // its sine and minus its sine
    double error = 0.0;
    double expected = std::numeric_limits<double>::quiet_NaN();
};
} // namespace brimmel
