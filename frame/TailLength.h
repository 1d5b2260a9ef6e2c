#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace zt
{
/** How long a plug-in can still sound once its input is silent: the level below which it counts as silent
    (-120 dBFS) and the arithmetic of a feedback loop that loses a fixed share of its level on every pass. */
namespace tail
{
/** -120 dBFS as a linear amplitude. */
inline constexpr double kSilence = 1.0e-6;

inline constexpr double kInfinite = std::numeric_limits<double>::infinity();

/** Peak gain of a DC blocker y = x - x1 + r y1: at the Nyquist frequency, 2 / (1 + r). */
inline double dcBlockerPeak (double r) noexcept
{
    return 2.0 / (1.0 + r);
}

/** Samples until the DC blocker y = x - x1 + (1 - 126 / fs) y1 rings down by 120 dB. */
inline double dcBlockerRingSamples (double sampleRate) noexcept
{
    return -std::log (kSilence) * sampleRate / 126.0;
}

/** Samples until a two-pole section of damping d (1 / Q) at the given cutoff rings down by 120 dB: its
    envelope falls as exp (-d w t / 2) with w the cutoff in radians per sample. */
inline double ringSamples (double damping, double cutoffHz, double sampleRate) noexcept
{
    const double w = 2.0 * 3.141592653589793 * std::max (cutoffHz, 1.0) / sampleRate;
    return -std::log (kSilence) * 2.0 / (std::max (damping, 1.0e-3) * w);
}

/** The highest gain, over all frequencies, of a resonant low-pass (damping dLow, cutoff lowHz) in series
    with an optional Butterworth high-pass (cutoff highHz, 0 for none), both bilinear designs: the gain of
    their analogue prototypes on a dense grid of prewarped frequencies, which the bilinear mapping keeps.
    A bypassed low-pass is given as lowHz = 0. */
inline double filterPeak (double dLow, double lowHz, double highHz, double sampleRate) noexcept
{
    constexpr double kPi = 3.141592653589793;
    const auto warp = [sampleRate] (double hz)
    { return std::tan (kPi * std::min (hz, 0.4999 * sampleRate) / sampleRate); };
    // The low-pass designs replace the tangent by its argument below a tenth of the sample rate.
    const double lowW = lowHz / sampleRate;
    const double low = lowHz <= 0.0 ? 0.0 : lowW >= 0.1 ? warp (lowHz) : kPi * lowW;
    const double high = highHz > 0.0 ? warp (highHz) : 0.0;
    double peak = 0.0;
    constexpr int kPoints = 4000;
    for (int i = 0; i <= kPoints; ++i)
    {
        // Digital frequencies from 0.1 Hz-ish to just below Nyquist, logarithmically spaced.
        const double theta = kPi * std::pow (1.0e-7, 1.0 - static_cast<double> (i) / kPoints) * 0.9999;
        const std::complex<double> s { 0.0, std::tan (theta * 0.5) };
        std::complex<double> h { 1.0, 0.0 };
        if (low > 0.0)
        {
            const auto x = s / low;
            h /= x * x + dLow * x + 1.0;
        }
        if (high > 0.0)
        {
            const auto x = s / high;
            h *= x * x / (x * x + std::sqrt (2.0) * x + 1.0);
        }
        peak = std::max (peak, std::abs (h));
    }
    // The grid steps by 0.4 % in frequency; a resonance falls between points by less than this.
    return peak * 1.01;
}

/** The tail of a loop that repeats what it holds every passSamples (at most), each pass scaling it by at
    most loopGain, whose first repeat reaches the output at no more than firstPeak: the passes until the
    output is below -120 dBFS, plus ringSamples for the filters to settle, in seconds. Infinite when the
    loop does not lose level. */
inline double loopTailSeconds (double passSamples, double loopGain, double firstPeak, double ringSamples,
                               double sampleRate) noexcept
{
    if (!(firstPeak > kSilence))
        return 0.0;
    if (!(loopGain < 1.0))
        return kInfinite;
    double passes = 1.0;
    if (loopGain > 0.0)
        passes += std::max (0.0, std::ceil (std::log (kSilence / firstPeak) / std::log (loopGain)));
    const double seconds = (passes * passSamples + ringSamples) / sampleRate;
    return std::isfinite (seconds) ? seconds : kInfinite;
}
} // namespace tail
} // namespace zt
