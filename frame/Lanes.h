#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zt
{
/** Four floats worked on together; each lane rounds exactly as a single float would. */
using Float4 = float __attribute__ ((vector_size (16)));

/** Four 32-bit integers: lane masks of comparisons, bit patterns and indices of four floats. */
using Int4 = std::int32_t __attribute__ ((vector_size (16)));

/** Two doubles worked on together: both channels of a filter side by side (lane 0 left, lane 1 right). */
using Double2 = double __attribute__ ((vector_size (16)));

/** Two floats: two doubles rounded to single precision together. */
using Float2 = float __attribute__ ((vector_size (8)));

/** Two 32-bit integers: lane masks of comparisons of two floats. */
using Int2 = std::int32_t __attribute__ ((vector_size (8)));

/** Four floats from memory that need not be aligned. */
inline Float4 loadFour (const float* from) noexcept
{
    Float4 v;
    std::memcpy (&v, from, sizeof (v));
    return v;
}

/** Four floats to memory that need not be aligned. */
inline void storeFour (float* to, Float4 v) noexcept
{
    std::memcpy (to, &v, sizeof (v));
}

/** Whether any lane of a comparison's result is true. */
inline bool anyLane (Int4 mask) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_ps (std::bit_cast<__m128> (mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

/** Whether every lane of a comparison's result is true. */
inline bool allLanes (Int4 mask) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_ps (std::bit_cast<__m128> (mask)) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

/** Whether both lanes of a comparison of two floats are true. */
inline bool bothLanes (Int2 mask) noexcept
{
    return (mask[0] & mask[1]) != 0;
}

/** Both lanes rounded to single precision and held as doubles again, as a filter passes its output on. */
inline Double2 roundedToSingle (Double2 v) noexcept
{
#if defined(__SSE2__)
    // The same two conversions, without the step that clears the upper half between them, which the
    // second one ignores: a filter's recursion waits on every step.
    return std::bit_cast<Double2> (_mm_cvtps_pd (_mm_cvtpd_ps (std::bit_cast<__m128d> (v))));
#else
    return __builtin_convertvector(__builtin_convertvector(v, Float2), Double2);
#endif
}
/** Lanes 0 and 1 of four floats as doubles. */
inline Double2 lowAsDoubles (Float4 v) noexcept
{
#if defined(__SSE2__)
    return std::bit_cast<Double2> (_mm_cvtps_pd (std::bit_cast<__m128> (v)));
#else
    return __builtin_convertvector(__builtin_shufflevector (v, v, 0, 1), Double2);
#endif
}

/** Lanes 2 and 3 of four floats as doubles. */
inline Double2 highAsDoubles (Float4 v) noexcept
{
#if defined(__SSE2__)
    const auto m = std::bit_cast<__m128> (v);
    return std::bit_cast<Double2> (_mm_cvtps_pd (_mm_movehl_ps (m, m)));
#else
    return __builtin_convertvector(__builtin_shufflevector (v, v, 2, 3), Double2);
#endif
}

/** Two pairs of doubles rounded to single precision, the first pair in lanes 0 and 1. */
inline Float4 roundedToFour (Double2 low, Double2 high) noexcept
{
#if defined(__SSE2__)
    return std::bit_cast<Float4> (_mm_movelh_ps (_mm_cvtpd_ps (std::bit_cast<__m128d> (low)),
                                                 _mm_cvtpd_ps (std::bit_cast<__m128d> (high))));
#else
    return __builtin_shufflevector (__builtin_convertvector(low, Float2),
                                    __builtin_convertvector(high, Float2), 0, 1, 2, 3);
#endif
}
} // namespace zt
