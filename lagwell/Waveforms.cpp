#include "lagwell/Waveforms.h"

#include <algorithm>
#include <cmath>

namespace lagwell
{
namespace
{
/** 2 pi / 2^20 in single precision: one table entry of phase, in radians. */
constexpr float kRadiansPerEntry = 5.99211262e-06f;

/** The square wave is built from the odd harmonics up to this one. */
constexpr int kHighestHarmonic = 25;

constexpr auto kSize = static_cast<std::size_t> (Waveforms::kLength);
} // namespace

const Waveforms& Waveforms::shared()
{
    static const Waveforms tables;
    return tables;
}

Waveforms::Waveforms()
    : sineTable (kSize)
    , triangleTable (kSize)
    , squareTable (kSize)
    , risingTable (kSize)
    , fallingTable (kSize)
{
    constexpr float kStep = 1.0f / static_cast<float> (kSize);
    constexpr std::size_t kHalf = kSize / 2;

    std::vector<double> harmonics (kSize);
    double peak = 0.0;
    for (std::size_t i = 0; i < kSize; ++i)
    {
        const auto fi = static_cast<float> (i);
        sineTable[i] = static_cast<float> (std::sin (static_cast<double> (fi * kRadiansPerEntry)));
        triangleTable[i] = i < kHalf ? 4.0f * fi * kStep - 1.0f : -4.0f * fi * kStep + 3.0f;
        risingTable[i] = fi * kStep * 2.0f - 1.0f;
        fallingTable[i] = fi * kStep * -2.0f + 1.0f;

        double sum = 0.0;
        for (int n = 1; n <= kHighestHarmonic; n += 2)
        {
            const float argument = static_cast<float> (n) * fi * kRadiansPerEntry;
            sum += std::sin (static_cast<double> (argument)) / n;
        }
        harmonics[i] = sum;
        peak = std::max (peak, std::abs (sum));
    }

    // Dividing in double precision makes the largest entry exactly 1 after rounding to float.
    std::transform (harmonics.begin(), harmonics.end(), squareTable.begin(),
                    [peak] (double s) { return static_cast<float> (s / peak); });
}
} // namespace lagwell
