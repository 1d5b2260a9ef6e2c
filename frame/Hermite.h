#pragma once

#include "frame/Lanes.h"

#include <cstdint>
#include <cstring>

namespace zt
{
/** Four-point, third-order Hermite interpolation between `at` and `after` at fraction t (0 at `at`, 1 at
    `after`), from the points one before and two after as well; for one float, or in every lane of four with
    one fraction for all lanes or one for each. Every form takes the same steps, so each lane has the bits of
    the one-float form. */
template <typename T, typename Fraction>
inline T hermite (T before, T at, T after, T afterNext, Fraction t) noexcept
{
    const T k1 = 0.5f * (after - before);
    const T k3 = 0.5f * (afterNext - before) + 1.5f * (at - after);
    const T k2 = before - at + k1 - k3;
    return ((k3 * t + k2) * t + k1) * t + at;
}

/** Four Hermite reads at once: lane k interpolates the four samples `rk` (as fourAround gives them) at
    fraction t[k]. The samples are turned into points first (lane k of `before` is the first of rk, and so
   on), which moves values and rounds nothing. */
inline Float4 hermiteOfFour (Float4 r0, Float4 r1, Float4 r2, Float4 r3, Float4 t) noexcept
{
    const Float4 firstHalves01 = __builtin_shufflevector (r0, r1, 0, 4, 1, 5);
    const Float4 firstHalves23 = __builtin_shufflevector (r2, r3, 0, 4, 1, 5);
    const Float4 lastHalves01 = __builtin_shufflevector (r0, r1, 2, 6, 3, 7);
    const Float4 lastHalves23 = __builtin_shufflevector (r2, r3, 2, 6, 3, 7);
    return hermite (__builtin_shufflevector (firstHalves01, firstHalves23, 0, 1, 4, 5),
                    __builtin_shufflevector (firstHalves01, firstHalves23, 2, 3, 6, 7),
                    __builtin_shufflevector (lastHalves01, lastHalves23, 0, 1, 4, 5),
                    __builtin_shufflevector (lastHalves01, lastHalves23, 2, 3, 6, 7), t);
}

/** The four samples around index i of a ring of `length` samples (a power of two), in order: the one before
    i, i, and the two after; the ring wraps behind its last sample. */
template <std::int64_t length>
inline Float4 fourAround (const float* ring, std::int64_t i) noexcept
{
    static_assert ((length & (length - 1)) == 0 && length >= 4);
    if (static_cast<std::uint64_t> (i - 1) <= static_cast<std::uint64_t> (length - 4)) [[likely]]
        return loadFour (ring + (i - 1));
    Float4 v;
    for (int k = 0; k < 4; ++k)
        v[k] = ring[(i - 1 + k) & (length - 1)];
    return v;
}
} // namespace zt
