#pragma once

#include <algorithm>
#include <cmath>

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
} // namespace brimmel
