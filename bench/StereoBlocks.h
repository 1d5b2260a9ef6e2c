#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zt::bench
{
/** Frames in each block the engine benchmarks process. */
inline constexpr int kBlock = 256;

/** The rate the engine benchmarks run at. */
inline constexpr double kRate = 48000.0;

/** Stereo blocks of kBlock frames of a sine: every block starts from the same input, copied in afresh. */
class StereoBlocks
{
public:
    StereoBlocks()
    {
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = 0.5f * std::sin (0.05f * static_cast<float> (i));
    }

    /** Both channels filled with the input again, for the next block. */
    float* const* fill() noexcept
    {
        std::copy (source.begin(), source.begin() + kBlock, left.begin());
        std::copy (source.begin() + kBlock, source.end(), right.begin());
        return channels;
    }

    /** Both channels as the last block left them. */
    float* const* current() noexcept { return channels; }

    /** Keeps what a block wrote from being optimised away. */
    void keep() noexcept
    {
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<float> source = std::vector<float> (2 * kBlock);
    std::vector<float> left = std::vector<float> (kBlock);
    std::vector<float> right = std::vector<float> (kBlock);
    float* channels[2] { left.data(), right.data() };
};
} // namespace zt::bench
