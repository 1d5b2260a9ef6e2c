/*
 * Turns normalised cutoffs into coefficients for the feedback path's low-pass and high-pass. Each
 * maps its value exponentially to hertz, capped at half the sample rate, and rounds the gain and
 * the feedback coefficients to single precision before storing them as doubles.
 */
#include "lagwell/FeedbackFilters.h"

#include <algorithm>
#include <cmath>

namespace lagwell
{
namespace
{
/** √2 in single precision: the high-pass damping. */
constexpr double kSqrt2 = static_cast<double> (1.41421354f);
} // namespace

BiquadPair::Coefficients FeedbackFilters::lowpassFor (double v, double q, double fs) noexcept
{
    // The gain is rounded to single precision before it scales the feedback coefficients.
    const double cutoff = std::min (std::exp2 (v * 9.965784 + 4.321928), fs * 0.5);
    const auto design = zt::ResonantLowpass::design (cutoff, fs, q);
    const auto gain = static_cast<float> (design.gain);

    BiquadPair::Coefficients c;
    c.b0 = static_cast<double> (gain);
    // Doubling the float gain is exact, so the numerator keeps the low-pass's exact 1, 2, 1 ratio.
    c.b1 = static_cast<double> (2.0f * gain);
    c.b2 = static_cast<double> (gain);
    c.a1 = static_cast<double> (static_cast<float> (design.a1 (static_cast<double> (gain))));
    c.a2 = static_cast<double> (static_cast<float> (design.a2 (static_cast<double> (gain))));
    return c;
}

BiquadPair::Coefficients FeedbackFilters::highpassFor (double h, double fs) noexcept
{
    // 10^1.30103 is 20, so h = 0 gives 20 Hz and h = 1 gives 2000 Hz before the cap.
    const double cutoff = std::min (std::pow (10.0, 2.0 * h + 1.30103), fs * 0.5);
    const double w = std::tan (zt::kSinglePi * cutoff / fs);
    const auto gain = static_cast<float> (1.0 / (1.0 + kSqrt2 * w + w * w));

    BiquadPair::Coefficients c;
    c.b0 = static_cast<double> (gain);
    c.b1 = static_cast<double> (-2.0f * gain);
    c.b2 = static_cast<double> (gain);
    c.a1 = static_cast<double> (static_cast<float> (2.0 * (w * w - 1.0) * static_cast<double> (gain)));
    c.a2 = static_cast<double> (static_cast<float> ((1.0 - kSqrt2 * w + w * w) * static_cast<double> (gain)));
    return c;
}
} // namespace lagwell
