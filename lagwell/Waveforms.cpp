#include "lagwell/Waveforms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(LAGWELL_BUILT_IN_WAVEFORMS)
/** The sine table and then the square table, built into the library (BuiltInWaveforms.cpp). */
extern "C" const float lagwell_built_in_waveforms[];
#endif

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

bool Waveforms::builtIn() noexcept
{
#if defined(LAGWELL_BUILT_IN_WAVEFORMS)
    return true;
#else
    return false;
#endif
}

Waveforms::Waveforms()
{
#if defined(LAGWELL_BUILT_IN_WAVEFORMS)
    sineTable = lagwell_built_in_waveforms;
    squareTable = lagwell_built_in_waveforms + kSize;
#else
    // Not value-initialised: every entry is written below.
    built.reset (new float[2 * kSize]);
    float* const sine = built.get();
    float* const square = sine + kSize;
    writeSine (sine);
    writeSquare (square);
    sineTable = sine;
    squareTable = square;
#endif
}

void Waveforms::pageIn (Shape shape) const noexcept
{
    const float* const pages = table (shape);
    if (pages == nullptr)
        return;
    if (pagedIn (shape))
        return;

    // One read in every page brings the whole table in.
    constexpr std::size_t kEntriesPerPage = 4096 / sizeof (float);
    const volatile float* const entries = pages;
    for (std::size_t i = 0; i < kSize; i += kEntriesPerPage)
        static_cast<void> (entries[i]);
    static_cast<void> (entries[kSize - 1]);
    (shape == Shape::sine ? sinePagedIn : squarePagedIn).store (true, std::memory_order_release);
}

void Waveforms::writeSine (float* out) noexcept
{
    for (std::size_t i = 0; i < kSize; ++i)
        out[i] =
            static_cast<float> (std::sin (static_cast<double> (static_cast<float> (i) * kRadiansPerEntry)));
}

void Waveforms::writeSquare (float* out)
{
    std::vector<double> harmonics (kSize);
    double peak = 0.0;
    for (std::size_t i = 0; i < kSize; ++i)
    {
        const auto fi = static_cast<float> (i);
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
    std::transform (harmonics.begin(), harmonics.end(), out,
                    [peak] (double s) { return static_cast<float> (s / peak); });
}

void Waveforms::writeTriangle (float* out) noexcept
{
    for (std::size_t i = 0; i < kSize; ++i)
        out[i] = static_cast<float> (i) < static_cast<float> (kSize / 2)
                     ? 4.0f * static_cast<float> (i) * kStep - 1.0f
                     : -4.0f * static_cast<float> (i) * kStep + 3.0f;
}

void Waveforms::writeRisingRamp (float* out) noexcept
{
    for (std::size_t i = 0; i < kSize; ++i)
        out[i] = static_cast<float> (i) * kStep * 2.0f - 1.0f;
}

void Waveforms::writeFallingRamp (float* out) noexcept
{
    for (std::size_t i = 0; i < kSize; ++i)
        out[i] = static_cast<float> (i) * kStep * -2.0f + 1.0f;
}
} // namespace lagwell
