/*
 * Drives one GrainEngine through 400 blocks of hostile input and checks it after each block. The
 * input mixes parameter values that include NaN, infinities and huge magnitudes. Tempos and sample
 * rates may be missing, zero, negative or non-finite. Block sizes run up to 9000, and the input
 * and output channel counts are random. After each block every voice's read position and the write
 * position must lie inside the ring, and the newest recorded samples of both channels must not be
 * NaN. The fixed seed makes a failing block reproducible, and SCOPED_TRACE names it.
 */
#include "brimmel/BrimmelParameters.h"
#include "brimmel/GrainEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using brimmel::GrainEngine;

namespace
{
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kNanD = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfD = std::numeric_limits<double>::infinity();

// Returns a uniformly chosen element. N must be at least 1, because the distribution's upper bound
// N - 1 is inclusive.
template <typename T, std::size_t N>
T pick (std::mt19937& random, const std::array<T, N>& values)
{
    return values[std::uniform_int_distribution<std::size_t> (0, N - 1) (random)];
}
} // namespace

TEST (GrainEngineWild, EveryReadStaysInsideTheRecordingsAndEveryBlockEnds)
{
    const std::array<float, 16> values { kNan, kInf, -kInf, 1e30f, -1e30f, 3e38f, -3.0f, 7.0f,
                                         1.5f, 0.0f, 1.0f,  0.5f,  -0.2f,  0.96f, 0.3f,  1e-40f };
    const std::array<std::optional<double>, 8> tempos { std::nullopt, 120.0, 0.0,    -5.0,
                                                        kNanD,        kInfD, 1e-300, 1e300 };
    const std::array<double, 8> rates { 48000.0, 0.0, -1.0, kNanD, kInfD, 1e300, 8000.0, 192000.0 };
    // Includes 0 and reaches 9000, the full length of both channel buffers.
    const std::array<int, 6> sizes { 0, 1, 17, 512, 4096, 9000 };
    const std::array<float, 6> samples { 0.5f, -0.9f, 0.0f, kNan, kInf, 1e30f };

    auto engine = std::make_unique<GrainEngine>();
    std::array<std::atomic<float>, brimmel::kNumParameters> store;
    std::vector<float> left (9000), right (9000);
    float* channels[] { left.data(), right.data() };
    std::mt19937 random (99);

    for (int block = 0; block < 400; ++block)
    {
        SCOPED_TRACE (block);
        // Every fifth block draws each parameter from [-1, 2) instead, so ordinary values are
        // mixed in with the extreme ones.
        for (auto& value : store)
            value.store (block % 5 == 4 ? std::uniform_real_distribution<float> (-1.0f, 2.0f) (random)
                                        : pick (random, values));
        // Resets on block 0 and every 50 blocks after it, so the engine runs both from a fresh
        // state and after long histories.
        if (block % 50 == 0)
            engine->reset();

        const int n = pick (random, sizes);
        for (int i = 0; i < n; ++i)
        {
            // Sample 0 and every 97th sample after it come from the samples table, so NaN,
            // infinity and 1e30 reach the recordings. The right channel is the negated left.
            left[static_cast<std::size_t> (i)] =
                i % 97 == 0 ? pick (random, samples) : std::sin (0.01f * static_cast<float> (i));
            right[static_cast<std::size_t> (i)] = -left[static_cast<std::size_t> (i)];
        }
        // Input and output channel counts are drawn separately, each from 0 to 2.
        const int inputs = std::uniform_int_distribution<int> (0, 2) (random);
        const int outputs = std::uniform_int_distribution<int> (0, 2) (random);
        const zt::HostTime host { pick (random, tempos), pick (random, rates) };
        engine->process ({ channels, inputs, outputs, n }, GrainEngine::Store (store), host);

        for (int v = 0; v < brimmel::GrainVoices::kNumVoices; ++v)
        {
            const double position = engine->grainVoices().voice (v).readPosition;
            ASSERT_TRUE (position >= 0.0 && position < static_cast<double> (GrainEngine::kRingLength)) << v;
        }
        ASSERT_TRUE (engine->writePosition() >= 0 && engine->writePosition() < GrainEngine::kRingLength);
        // Steps back from the write position over the n newest samples, capped at 64, and uses
        // kRingMask to wrap below index 0. With n of 0 nothing is checked.
        for (const int ch : { 0, 1 })
            for (int k = 1; k <= std::min (n, 64); ++k)
                ASSERT_FALSE (std::isnan (
                    engine->recording (ch)[(engine->writePosition() - k) & GrainEngine::kRingMask]));
    }
}
