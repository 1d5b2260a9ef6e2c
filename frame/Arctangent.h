#pragma once

#include "frame/Lanes.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zt
{
namespace arctangentDetail
{
inline constexpr float kAtanHi[] { 4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f,
                                   1.5707962513e+00f };
inline constexpr float kAtanLo[] { 5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f,
                                   7.5497894159e-08f };
inline constexpr float kOdd[] { 3.3333334327e-01f, 1.4285714924e-01f, 9.0908870101e-02f,
                                6.6610731184e-02f, 4.9768779427e-02f, 1.6285819933e-02f };
inline constexpr float kEven[] { -2.0000000298e-01f, -1.1111110449e-01f, -7.6918758452e-02f,
                                 -5.8335702866e-02f, -3.6531571299e-02f };

/** The odd and even parts of the polynomial in z = x², summed, as one expression for one float or four. */
template <typename T>
inline T polynomial (T z) noexcept
{
    const T w = z * z;
    const T s1 = z * (kOdd[0] + w * (kOdd[1] + w * (kOdd[2] + w * (kOdd[3] + w * (kOdd[4] + w * kOdd[5])))));
    const T s2 = w * (kEven[0] + w * (kEven[1] + w * (kEven[2] + w * (kEven[3] + w * kEven[4]))));
    return s1 + s2;
}
} // namespace arctangentDetail

/** The single-precision arctangent the feedback paths saturate with, computed step for step as the C
   library's atanf computes it (reduction about 0, 1/2, 1, 3/2 and infinity, then an eleven-term odd
   polynomial), so it gives the same bits for every input while the compiler can inline it into a sample loop.
 */
inline float arctangent (float x) noexcept
{
    using namespace arctangentDetail;

    const auto bits = std::bit_cast<std::int32_t> (x);
    const std::int32_t magnitude = bits & 0x7fffffff;

    if (magnitude >= 0x4c000000) // |x| >= 2^25, infinity and NaN
    {
        if (magnitude > 0x7f800000)
            return x + x;
        return bits > 0 ? kAtanHi[3] + kAtanLo[3] : -kAtanHi[3] - kAtanLo[3];
    }

    int reduced = -1;
    if (magnitude < 0x3ee00000) // |x| < 7/16
    {
        if (magnitude < 0x31000000) // |x| < 2^-29
            return x;
    }
    else
    {
        x = std::bit_cast<float> (magnitude);
        if (magnitude < 0x3f300000) // |x| < 11/16
        {
            reduced = 0;
            x = (2.0f * x - 1.0f) / (2.0f + x);
        }
        else if (magnitude < 0x3f980000) // |x| < 19/16
        {
            reduced = 1;
            x = (x - 1.0f) / (x + 1.0f);
        }
        else if (magnitude < 0x401c0000) // |x| < 39/16
        {
            reduced = 2;
            x = (x - 1.5f) / (1.0f + 1.5f * x);
        }
        else
        {
            reduced = 3;
            x = -1.0f / x;
        }
    }

    const float s = polynomial (x * x);
    if (reduced < 0)
        return x - x * s;

    const auto i = static_cast<std::size_t> (reduced);
    const float result = kAtanHi[i] - ((x * s - kAtanLo[i]) - x);
    return bits < 0 ? -result : result;
}

/** The same arctangent of four floats at once, without branches: every lane takes each step the one-float
    form takes for its value, so each gives the same bits. */
inline Float4 arctangent (Float4 x) noexcept
{
    using namespace arctangentDetail;

    const auto bits = std::bit_cast<Int4> (x);
    const Int4 magnitude = bits & 0x7fffffff;

    // Four values below 7/16, as a signal below saturation gives them, need neither the reduction nor the
    // table: each lane is the one-float form's x - x s (or x itself where tiny).
    if (allLanes (magnitude < 0x3ee00000)) [[likely]]
    {
        const Float4 small = x - x * polynomial (x * x);
        return magnitude < 0x31000000 ? x : small;
    }

    const Float4 a = std::bit_cast<Float4> (magnitude);

    // Every lane but the tiny, the huge and NaN works on |x| and takes the sign of x at the end, which gives
    // the bits of the one-float form's x - x s for |x| below 7/16 too: there the quotient is |x| / 1 and the
    // table terms are 0, so hi - ((q s - lo) - q) is |x| - |x| s. From 7/16 to 39/16 the quotient is
    // (|x| - c) / (1 + c |x|) with c = 1/2, 1 or 3/2: the one-float form's (2|x| - 1) / (2 + |x|) for c = 1/2
    // is this quotient with both of its parts doubled, which changes no rounding. Beyond it is -1 / |x|.
    const Int4 r0 = magnitude >= 0x3ee00000;
    const Int4 r1 = magnitude >= 0x3f300000;
    const Int4 r2 = magnitude >= 0x3f980000;
    const Int4 r3 = magnitude >= 0x401c0000;
    const Int4 half = std::bit_cast<Int4> (Float4 {} + 0.5f);
    const Float4 c = std::bit_cast<Float4> (r0 & half) + std::bit_cast<Float4> (r1 & half) +
                     std::bit_cast<Float4> (r2 & half);
    const Float4 num = r3 ? Float4 {} - 1.0f : a - c;
    const Float4 den = r3 ? a : 1.0f + c * a;
    const Float4 q = num / den;
    const Float4 s = polynomial (q * q);

    // Each lane's range picks its table terms: the ranges are nested, so each is the one below the next.
    const Int4 e0 = r0 & ~r1;
    const Int4 e1 = r1 & ~r2;
    const Int4 e2 = r2 & ~r3;
    const auto pick = [&] (const float (&terms)[4])
    {
        return std::bit_cast<Float4> ((e0 & std::bit_cast<Int4> (Float4 {} + terms[0])) |
                                      (e1 & std::bit_cast<Int4> (Float4 {} + terms[1])) |
                                      (e2 & std::bit_cast<Int4> (Float4 {} + terms[2])) |
                                      (r3 & std::bit_cast<Int4> (Float4 {} + terms[3])));
    };
    const Float4 unsignedResult = pick (kAtanHi) - ((q * s - pick (kAtanLo)) - q);
    const Int4 sign = bits & static_cast<std::int32_t> (0x80000000u);
    Float4 result = std::bit_cast<Float4> (std::bit_cast<Int4> (unsignedResult) ^ sign);

    result = magnitude < 0x31000000 ? x : result;
    const Float4 limit =
        std::bit_cast<Float4> (std::bit_cast<Int4> (Float4 {} + (kAtanHi[3] + kAtanLo[3])) | sign);
    result = magnitude >= 0x4c000000 ? limit : result;
    result = magnitude > 0x7f800000 ? x + x : result;
    return result;
}
} // namespace zt
