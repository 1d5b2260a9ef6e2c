#pragma once

#include "tamblor/TamblorParameters.h"

#include <atomic>
#include <span>

namespace tamblor
{
/** How long the reverser can still sound once its input is silent, in seconds, at the given sample rate
    and the stored parameter values. The last input is heard, at the latest, in the segment after the one
    that starts next and in that segment's crossfade: two segments and two crossfades. With tempo lock the
    segment can grow to twice the set length (the beat's nearest power-of-two multiple), at most 20 s. */
double tailSeconds (std::span<const std::atomic<float>, kNumParameters> store, double sampleRate) noexcept;
} // namespace tamblor
