#pragma once

#include <cmath>
#include <optional>

namespace zt
{
/** The rate an engine works at while the host reports none it can use. */
inline constexpr double kFallbackSampleRate = 44100.0;

/** Before a host sets a rate it may report 0, a negative or a non-finite value; the engines then work at
    kFallbackSampleRate. */
inline double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : kFallbackSampleRate;
}

/** π rounded to single precision and widened again, as the engines' filter designs take it. */
inline constexpr double kSinglePi = static_cast<double> (3.1415927f);

/** Added to every sample a feedback loop records after its arctangent, so that a recording never holds exact
    zeros, which would drop into denormals. */
inline constexpr float kRecordOffset = 1.0e-6f;

/** One block as an engine takes it: `numSamples` samples of each channel, processed in place. The first
    `numInputs` channels carry input; an engine writes no channel from `numOutputs` on. */
struct AudioBlock
{
    float* const* channels = nullptr;
    int numInputs = 0;
    int numOutputs = 0;
    int numSamples = 0;
};

/** What the host tells an engine about a block's time. */
struct HostTime
{
    /** The host's tempo, when it gave one (and the caller asked for it). */
    std::optional<double> bpm;

    /** As the host reports it; the engines take usableSampleRate() of it. */
    double sampleRate = kFallbackSampleRate;
};
} // namespace zt
