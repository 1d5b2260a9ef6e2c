#pragma once

#include "brimmel/BrimmelParameters.h"

#include <atomic>
#include <span>

namespace brimmel
{
/** How long the granular delay can still sound once its input is silent, in seconds, at the given sample
    rate and the stored parameter values: one pass is the longest a recorded sample can wait before a grain
    plays it (the delay with its spread and transposition, a grain's late start, and a reversed grain
    running away from the write position), limited by the recordings' length; each echo is at most the
    loop's gain (feedback times the filter's peak times the overlapping grains) below the one before, until
    it falls below -120 dBFS; then the filter's ring-down. Infinite when the loop does not lose level. */
double tailSeconds (std::span<const std::atomic<float>, kNumParameters> store, double sampleRate) noexcept;
} // namespace brimmel
