#include "tamblor/FlipTail.h"

#include "tamblor/FlipEngine.h"

#include <algorithm>
#include <cmath>

namespace tamblor
{
double tailSeconds (std::span<const std::atomic<float>, kNumParameters> store, double sampleRate) noexcept
{
    const auto v = [&store] (int i)
    { return static_cast<double> (store[static_cast<std::size_t> (i)].load (std::memory_order_relaxed)); };
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;

    double length = std::pow (10.0, 2.0 * v (kFlipTime) - 1.0) * fs;
    if (v (kTempoLock) > 0.5)
        length = std::clamp (2.0 * length, 0.05 * fs, 20.0 * fs);
    // Each segment lasts one sample longer than its length; a crossfade never outlasts the next flip.
    const double segment = std::ceil (length) + 1.0;
    const double crossfade = std::min (std::abs (v (kOverlap)) * length, segment);
    // A sample is overwritten once the ring has come round, so nothing plays it later than that.
    const double ring = static_cast<double> (FlipEngine::kRingLength);
    const double samples = 2.0 * (segment + crossfade + 1.0); // a crossfade ends on the sample after it
    return (std::isfinite (samples) ? std::min (samples, ring) : ring) / fs;
}
} // namespace tamblor
