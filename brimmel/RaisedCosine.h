#pragma once

#include "frame/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    step, and sin² of the half angle is the window. Two samples in a row are held side by side, each turned
    by the whole step when the window is asked for two samples at a time, so neither waits on the other; a
    window turned over a whole stretch (`run`) holds four, two and two, each turned by twice the whole step.

    The turn drifts from the true value: each turn adds at most 8.3 units in the last place to the error of
   the cosine-sine pair (three roundings in each product sum, the rounded step, whichever of the three steps),
   which squaring doubles, so after n turns the square lies within n × 1.9e-15 of sin², and the phases
   themselves, rounded each on their own, and the library's own rounding add 2e-15 at most. The turn claims
   twice that: kStartError and kStepError a turn (a sample held one turn on from another one turn more). As in
   `of`, a result whose interval holds a rounding point of single precision is left to `of`, so every window
   keeps its bits; near the ends of a window and late in long ones that happens more often. */
class RaisedCosineTurn
{
public:
    /** Starts over with phases `step` times a time in samples; the next call to `at` takes its phase afresh.
     */
    void begin (double step) noexcept
    {
        phaseStep = step;
        halfCos = std::cos (0.5 * step);
        halfSin = std::sin (0.5 * step);
        wholeCos = zt::Double2 {} + std::cos (step);
        wholeSin = zt::Double2 {} + std::sin (step);
        doubleCos = zt::Double2 {} + std::cos (2.0 * step);
        doubleSin = zt::Double2 {} + std::sin (2.0 * step);
        expected = std::numeric_limits<double>::quiet_NaN();
    }

    /** The window at the phase `step` × `time`. The pair turns on only from the previous call's time plus
        exactly one sample (two after `atTwo`); any other time (a window's next part, a skipped sample) starts
        afresh. */
    float at (double time) noexcept
    {
        if (time != expected)
            startAt (time);
        const double r = sines[0] * sines[0];
        const auto below = static_cast<float> (r - error);
        const auto above = static_cast<float> (r + error);

        // The second sample becomes the first, and the second turns on by the half step.
        const double s = sines[1];
        const double c = cosines[1];
        sines = zt::Double2 { s, s * halfCos + c * halfSin };
        cosines = zt::Double2 { c, c * halfCos - s * halfSin };
        error += kStepError;
        expected = time + 1.0;

        return below == above ? below : RaisedCosine::of (phaseStep * time);
    }

    /** The windows at `time` and at `next`, the time of the sample after it (`at` twice when `next` is not
        `time` + 1). */
    [[gnu::always_inline]] zt::Float2 atTwo (double time, double next) noexcept
    {
        if (next != time + 1.0) [[unlikely]]
            return zt::Float2 { at (time), at (next) };
        if (time != expected)
            startAt (time);
        return turnTwo (time);
    }

    /** The windows of `count` samples in a row into `out`: the first at `time`, each next one at the time
        one more, which the caller makes sure is exact (as `at` would be asked for them one by one). */
    void run (double time, int count, float* out) noexcept
    {
        int k = 0;
        if (count >= 2 && time != expected)
            startAt (time);
        if (count >= 4)
        {
            // Four samples side by side: k and k + 1 where the pair stands, k + 2 and k + 3 one turn on from
            // them; each two turn on by twice the whole step, to the four after them.
            zt::Double2 s0 = sines;
            zt::Double2 c0 = cosines;
            zt::Double2 s1 = s0 * wholeCos + c0 * wholeSin;
            zt::Double2 c1 = c0 * wholeCos - s0 * wholeSin;
            // The errors of the first two, as error and error + kStepError would be moved on one at a time.
            zt::Double2 e0 { error, error + kStepError };
            for (; k + 4 <= count; k += 4)
            {
                const zt::Double2 e1 = e0 + kStepError;
                const zt::Double2 r0 = s0 * s0;
                const zt::Double2 r1 = s1 * s1;
                zt::Float4 below = zt::roundedToFour (r0 - e0, r1 - e1);
                const zt::Float4 above = zt::roundedToFour (r0 + e0, r1 + e1);

                const zt::Double2 s = s0;
                s0 = s * doubleCos + c0 * doubleSin;
                c0 = c0 * doubleCos - s * doubleSin;
                const zt::Double2 t = s1;
                s1 = t * doubleCos + c1 * doubleSin;
                c1 = c1 * doubleCos - t * doubleSin;
                e0 += kStepError;

                if (!zt::allLanes (below == above)) [[unlikely]]
                    for (int j = 0; j < 4; ++j)
                        if (below[j] != above[j])
                            below[j] = RaisedCosine::of (phaseStep * (time + static_cast<double> (k + j)));
                zt::storeFour (out + k, below);
            }
            sines = s0;
            cosines = c0;
            error = e0[0];
            expected = time + static_cast<double> (k);
        }
        for (; k + 2 <= count; k += 2)
        {
            const zt::Float2 w = turnTwo (time + static_cast<double> (k));
            std::memcpy (out + k, &w, sizeof (w));
        }
        if (k < count)
            out[k] = at (time + static_cast<double> (k));
    }

    /** Twice the largest difference from the library form at the start and its growth a turn. */
    static constexpr double kStartError = 4.0e-15;
    static constexpr double kStepError = 4.0e-15;

private:
    /** The windows at `time`, where the pair stands, and at the sample after it; turns both on by two. */
    [[gnu::always_inline]] zt::Float2 turnTwo (double time) noexcept
    {
        const zt::Double2 r = sines * sines;
        const zt::Double2 e = zt::Double2 { error, error + kStepError };
        const zt::Float2 below = __builtin_convertvector(r - e, zt::Float2);
        const zt::Float2 above = __builtin_convertvector(r + e, zt::Float2);

        // Both samples turn on by the whole step, to the two after them.
        const zt::Double2 s = sines;
        const zt::Double2 c = cosines;
        sines = s * wholeCos + c * wholeSin;
        cosines = c * wholeCos - s * wholeSin;
        error += kStepError;
        expected = time + 2.0;

        if (zt::bothLanes (below == above)) [[likely]]
            return below;
        return zt::Float2 { below[0] == above[0] ? below[0] : RaisedCosine::of (phaseStep * time),
                            below[1] == above[1] ? below[1] : RaisedCosine::of (phaseStep * (time + 1.0)) };
    }

    /** The pair at `time` from the library, and at the sample after it turned by the half step. */
    void startAt (double time) noexcept
    {
        const double phase = phaseStep * time;
        const double s = std::sin (0.5 * phase);
        const double c = std::cos (0.5 * phase);
        sines = zt::Double2 { s, s * halfCos + c * halfSin };
        cosines = zt::Double2 { c, c * halfCos - s * halfSin };
        error = kStartError;
    }

    double phaseStep = 0.0;
    double halfCos = 1.0; // the half step's cosine and sine
    double halfSin = 0.0;
    zt::Double2 wholeCos { 1.0, 1.0 }; // the whole step's cosine and sine, twice
    zt::Double2 wholeSin { 0.0, 0.0 };
    zt::Double2 doubleCos { 1.0, 1.0 }; // twice the whole step's cosine and sine, twice
    zt::Double2 doubleSin { 0.0, 0.0 };
    zt::Double2 sines { 0.0, 0.0 };   // sine of half the phase at the time `expected` and the sample after
    zt::Double2 cosines { 1.0, 1.0 }; // its cosine, likewise
    double error = 0.0;               // of the first sample's square; the second's is a turn more
    double expected = std::numeric_limits<double>::quiet_NaN();
};
} // namespace brimmel
