/*
 * Drives one engine for 300 rounds with parameters, tempos, sample rates, block sizes and channel
 * counts drawn from a fixed-seed generator. The draws mix plausible values with NaN, infinities
 * and huge or tiny numbers. After each call the test checks that the write position lies in [0,
 * kLineLength). After the rounds it resets the engine, restores every default and expects 2048
 * samples of silence to come out finite.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace lagwell;
using lagwell::test::EngineRig;

namespace
{
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

// This binary is built with the address and undefined-behaviour checks, which stop it at the first read or
// write outside a line, a table or the envelope ring, and at any float-to-integer conversion out of range.
TEST (DelayEngineWild, EveryIndexStaysInRangeForWildValuesAndTheEngineRecovers)
{
    // Non-finite, huge, negative, tiny and edge values, each drawn with equal chance whenever a
    // wild value is picked.
    const float wildValues[] {
        kNan, kInf, -kInf, 1e30f, -1e30f, 1e9f, -3.0f, 1.5f, 0.0f, 1.0f, 0.95f, 1e-30f
    };
    const std::optional<double> tempos[] {
        std::nullopt, 120.0, 0.0, -5.0, std::nan (""), 1e300, 1e-300, 1e12
    };
    const double rates[] { 48000.0, 0.0, -44100.0, std::nan (""), 1e12, 1.0, 8000.0 };
    const int blocks[] { 0, 1, 7, 256, 4096 };

    // A fixed seed makes every run draw the same sequence, so a failure repeats.
    std::mt19937 random (4);
    const auto pick = [&random] (const auto& choices)
    { return choices[std::uniform_int_distribution<std::size_t> (0, std::size (choices) - 1) (random)]; };
    // Reaches past the normalised 0 to 1 range on both sides.
    std::uniform_real_distribution<float> nearRange (-2.0f, 3.0f);

    EngineRig rig;
    // Three channels of 4096 samples, which is the largest block drawn; a round passes only its
    // first numChannels of them.
    std::vector<std::vector<float>> io (3, std::vector<float> (4096));
    for (int round = 0; round < 300; ++round)
    {
        // About one parameter in three gets a wild value, the rest a near-range one.
        for (int i = 0; i < kNumParameters; ++i)
            rig.set (static_cast<ParameterIndex> (i),
                     random() % 3 == 0 ? pick (wildValues) : nearRange (random));
        rig.bpm = pick (tempos);
        rig.sampleRate = pick (rates);

        const int n = pick (blocks);
        const int numChannels = 1 + static_cast<int> (random() % 3);
        std::vector<float*> channels;
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = io[static_cast<std::size_t> (c)];
            for (auto& s : channel)
                s = random() % 500 == 0 ? pick (wildValues) : nearRange (random);
            channels.push_back (channel.data());
        }
        rig.engine->process ({ channels.data(), numChannels, numChannels, n }, DelayEngine::Store (rig.store),
                             { rig.bpm, rig.sampleRate });
        ASSERT_GE (rig.engine->writePosition(), 0);
        ASSERT_LT (rig.engine->writePosition(), DelayEngine::kLineLength);
    }

    // Cleared and given sane values again, the engine plays finite audio at once.
    rig.engine->reset();
    // reset leaves the stored parameters as the last round drew them, so they go back to the table
    // defaults before the finiteness check.
    for (std::size_t i = 0; i < rig.store.size(); ++i)
        rig.store[i].store (kParameters[i].normalisedDefault);
    rig.bpm = 120.0;
    rig.sampleRate = 48000.0;
    auto out = rig.silence (2048);
    for (const auto& channel : out)
        for (const float s : channel)
            ASSERT_TRUE (std::isfinite (s));
}
