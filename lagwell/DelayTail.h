#pragma once

#include "lagwell/DelayParameters.h"

#include <atomic>
#include <span>

namespace lagwell
{
/** How long the delay can still sound once its input is silent, in seconds, at the given sample rate and
    the stored parameter values: one delay pass (the longest offset the modulation and tempo lock allow) per
    echo that still reaches -120 dBFS, each echo at most the loop's gain (feedback times the highest gain of
    the filters) below the one before, plus the filters' ring-down. Infinite with freeze on, or when the
    loop does not lose level. */
double tailSeconds (std::span<const std::atomic<float>, kNumParameters> store, double sampleRate) noexcept;
} // namespace lagwell
