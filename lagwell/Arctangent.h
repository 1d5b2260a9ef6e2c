#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace lagwell
{
/** The single-precision arctangent the feedback saturates with, computed step for step as the C library's
    atanf computes it (reduction about 0, 1/2, 1, 3/2 and infinity, then an eleven-term odd polynomial), so
    it gives the same bits for every input while the compiler can inline it into the sample loop. */
inline float arctangent (float x) noexcept
{
    constexpr float kAtanHi[] { 4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f };
    constexpr float kAtanLo[] { 5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f };
    constexpr float kOdd[] { 3.3333334327e-01f, 1.4285714924e-01f, 9.0908870101e-02f,
                             6.6610731184e-02f, 4.9768779427e-02f, 1.6285819933e-02f };
    constexpr float kEven[] { -2.0000000298e-01f, -1.1111110449e-01f, -7.6918758452e-02f, -5.8335702866e-02f,
                              -3.6531571299e-02f };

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

    const float z = x * x;
    const float w = z * z;
    const float s1 =
        z * (kOdd[0] + w * (kOdd[1] + w * (kOdd[2] + w * (kOdd[3] + w * (kOdd[4] + w * kOdd[5])))));
    const float s2 = w * (kEven[0] + w * (kEven[1] + w * (kEven[2] + w * (kEven[3] + w * kEven[4]))));
    if (reduced < 0)
        return x - x * (s1 + s2);

    const auto i = static_cast<std::size_t> (reduced);
    const float result = kAtanHi[i] - ((x * (s1 + s2) - kAtanLo[i]) - x);
    return bits < 0 ? -result : result;
}
} // namespace lagwell
