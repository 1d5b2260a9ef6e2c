#include "lagwell/DelayTail.h"

#include "frame/TailLength.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lagwell
{
namespace
{
/** The delay lines' length: an offset wraps within it, and a sample is overwritten after it. */
constexpr double kLineSamples = static_cast<double> (std::int64_t { 1 } << 20);

/** Largest magnitude the arctangent lets into a line, with the offset added after it. */
constexpr double kStoredPeak = 1.5707963267948966 + 1.0e-6;

/** A four-point Hermite read overshoots the samples it reads by at most a quarter. */
constexpr double kHermiteOvershoot = 1.25;

/** Samples the Hermite read and the two-sample floor add to an offset. */
constexpr double kReadSlack = 4.0;
} // namespace

double tailSeconds (std::span<const std::atomic<float>, kNumParameters> store, double sampleRate) noexcept
{
    const auto v = [&store] (ParameterIndex i)
    { return static_cast<double> (store[i].load (std::memory_order_relaxed)); };
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;

    if (v (kFreeze) >= 0.5)
        return zt::tail::kInfinite;

    const double wet = std::abs (v (kWetDry));
    const double outGain = std::pow (10.0, 2.0 * v (kOutGain) - 1.0);
    const double firstPeak = outGain * wet * kStoredPeak * kHermiteOvershoot;

    // One pass: the modulation swings the delay by up to its depth; the envelope only shortens it unless a
    // host stored a negative amount; tempo lock rounds an offset up to at most twice itself.
    const double base = fs * std::exp2 (12.28771 * v (kTime) - 9.965784);
    double offset = base * (1.0 + std::abs (v (kModDepth))) + 2.0;
    if (v (kTimeTempoLock) >= 0.5)
        offset *= 2.0;
    if (v (kEnvelopeMod) < 0.0 || !std::isfinite (offset))
        offset = kLineSamples;
    const double pass = std::min (offset, kLineSamples) + kReadSlack;

    const double damping = (1.0 - v (kResonance)) * 1.3142135623730951 + 0.1;
    if (!(damping > 0.0))
        return zt::tail::kInfinite; // a low-pass without damping rings for ever
    const bool lowpassOn = !(v (kLowpassFreq) > 0.95);
    const double lowHz =
        lowpassOn ? std::min (std::exp2 (v (kLowpassFreq) * 9.965784 + 4.321928), fs * 0.5) : 0.0;
    const double highHz = std::min (std::pow (10.0, 2.0 * v (kHipassFreq) + 1.30103), fs * 0.5);

    const double feedback = 2.0 * v (kFeedback);
    const bool dcBlocked = v (kFeedbackPolarity) >= 0.5 && feedback > 1.0;
    const double dcCoefficient = 1.0 - 126.0 / fs;
    double loopGain = std::abs (feedback) * zt::tail::filterPeak (damping, lowHz, highHz, fs);
    if (dcBlocked)
        loopGain *= zt::tail::dcBlockerPeak (dcCoefficient);

    double ring = zt::tail::ringSamples (std::sqrt (2.0), highHz, fs);
    if (lowpassOn)
        ring += zt::tail::ringSamples (damping, lowHz, fs);
    if (dcBlocked)
        ring += zt::tail::dcBlockerRingSamples (fs);

    return zt::tail::loopTailSeconds (pass, loopGain, firstPeak, ring, fs);
}
} // namespace lagwell
