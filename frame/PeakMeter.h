#pragma once

#include "frame/Lanes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace zt
{
/** A peak meter's value after its block: decayed by the given factor, or back at 0 when a sample that was not
    finite drove it off the scale, since infinity would never decay. */
inline float decayedPeak (float peak, float decay) noexcept
{
    return std::isfinite (peak) ? peak * decay : 0.0f;
}
/** Each lane's peak raised to the magnitude of its value. A value that is not a number never wins, so lanes
    that keep the peaks of their own samples, taken together by `peakOf`, give exactly the peak that
    std::max (peak, |x|) gives sample by sample. */
inline Float4 raisedPeaks (Float4 peaks, Float4 values) noexcept
{
    const auto level = std::bit_cast<Float4> (std::bit_cast<Int4> (values) & 0x7fffffff);
#if defined(__SSE2__)
    // The larger of each pair, or the second where they are equal or one is not a number: the peak.
    return std::bit_cast<Float4> (_mm_max_ps (std::bit_cast<__m128> (level), std::bit_cast<__m128> (peaks)));
#else
    return peaks < level ? level : peaks;
#endif
}

/** A peak raised to the lanes' peaks. */
inline float peakOf (float peak, Float4 peaks) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        peak = std::max (peak, peaks[lane]);
    return peak;
}

/** A peak raised over n samples, four at a time. */
inline float peakOf (float peak, const float* x, std::size_t n) noexcept
{
    Float4 lanes = Float4 {} + peak;
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4)
    {
        Float4 v;
        std::memcpy (&v, x + j, sizeof (v));
        lanes = raisedPeaks (lanes, v);
    }
    peak = peakOf (peak, lanes);
    for (; j < n; ++j)
        peak = std::max (peak, std::abs (x[j]));
    return peak;
}

/** An engine's four peak meters, input and output, left and right: raised on the audio thread block by block
    and read by the panel on another. */
class PeakMeters
{
public:
    /** How much of a peak is left after each block. */
    static constexpr float kMeterDecay = 0.9f;

    float inPeakLeft() const noexcept { return inPeaks[0].load (std::memory_order_relaxed); }
    float inPeakRight() const noexcept { return inPeaks[1].load (std::memory_order_relaxed); }
    float outPeakLeft() const noexcept { return outPeaks[0].load (std::memory_order_relaxed); }
    float outPeakRight() const noexcept { return outPeaks[1].load (std::memory_order_relaxed); }

protected:
    /** A block's own copy of the meters, raised as it runs. */
    struct BlockPeaks
    {
        float in[2];
        float out[2];
    };

    /** The meters as the last block left them. */
    BlockPeaks blockPeaks() const noexcept
    {
        return { { inPeakLeft(), inPeakRight() }, { outPeakLeft(), outPeakRight() } };
    }

    /** Ends a block: its peaks, decayed, become the meters. */
    void storePeaks (const BlockPeaks& peaks) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            inPeaks[c].store (decayedPeak (peaks.in[c], kMeterDecay), std::memory_order_relaxed);
            outPeaks[c].store (decayedPeak (peaks.out[c], kMeterDecay), std::memory_order_relaxed);
        }
    }

private:
    std::atomic<float> inPeaks[2] { 0.0f, 0.0f };
    std::atomic<float> outPeaks[2] { 0.0f, 0.0f };
};
} // namespace zt
