#include "EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace lagwell;
using lagwell::test::EngineRig;
using lagwell::test::kRate;
using lagwell::test::loudest;
using lagwell::test::timeForDelay;

namespace
{
using Channels = std::vector<std::vector<float>>;

/** `numChannels` channels of `samples` samples, all zero but a unit impulse at `at`. */
Channels impulse (int samples, int at = 0, int numChannels = 2)
{
    Channels io (static_cast<std::size_t> (numChannels),
                 std::vector<float> (static_cast<std::size_t> (samples)));
    for (auto& channel : io)
        channel[static_cast<std::size_t> (at)] = 1.0f;
    return io;
}

/** Pseudo-random samples in -0.5 .. 0.5 that differ per channel. */
Channels noise (int samples, int numChannels, std::uint32_t seed)
{
    Channels io (static_cast<std::size_t> (numChannels),
                 std::vector<float> (static_cast<std::size_t> (samples)));
    for (auto& channel : io)
        for (auto& s : channel)
        {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        }
    return io;
}

/** Puts a rig on the plain delay path at "time" 0 (48 samples at 48 kHz), already at its stored values. */
void startPlain (EngineRig& rig)
{
    rig.plainDelay();
    rig.set (kTime, 0.0f);
    rig.settle();
}
} // namespace

TEST (DelayEngine, AnImpulseComesOutOnceAfterTheDelayPlusOneSample)
{
    for (const int numChannels : { 1, 2 })
    {
        SCOPED_TRACE (numChannels);
        EngineRig rig;
        startPlain (rig);
        auto io = impulse (400, 0, numChannels);
        rig.run (io);

        // D = 48 samples; the high-pass at 20 Hz keeps all but 0.1 % of the impulse, the arctangent bends it.
        for (const auto& out : io)
        {
            ASSERT_EQ (loudest (out), 49u);
            EXPECT_NEAR (out[49], std::atan (1.0f), 2e-3f);
            // Elsewhere only the high-pass's small tail: no second pass at 98.
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_LT (std::abs (out[i]), i == 49 ? 1.0f : 6e-3f) << i;
        }
    }
}

TEST (DelayEngine, FullyDryOutputIsTheInputTimesBothGains)
{
    EngineRig rig;
    startPlain (rig);
    rig.set (kWetDry, 0.0f);
    rig.set (kFeedback, 0.4f);
    rig.set (kInGain, 0.6f);
    rig.set (kOutGain, 0.3f);
    rig.settle();

    auto io = noise (2000, 2, 7);
    const auto in = io;
    rig.run (io);

    const float gi = std::pow (10.0f, 2.0f * 0.6f - 1.0f);
    const float go = std::pow (10.0f, 2.0f * 0.3f - 1.0f);
    for (std::size_t c = 0; c < io.size(); ++c)
        for (std::size_t i = 0; i < io[c].size(); ++i)
            ASSERT_EQ (io[c][i], go * (in[c][i] * gi)) << c << ":" << i;
    EXPECT_NEAR (rig.engine->inPeakLeft(), 0.9f * 0.5f * gi, 0.01f);
    EXPECT_NEAR (rig.engine->outPeakRight(), 0.9f * 0.5f * gi * go, 0.01f);
}

TEST (DelayEngine, EchoesAlternateInSignUnlessThePolarityIsSet)
{
    struct Row
    {
        float polarity;
        float secondSign, thirdSign;
    };
    for (const auto& row : { Row { 0.0f, -1.0f, 1.0f }, Row { 1.0f, 1.0f, 1.0f } })
    {
        SCOPED_TRACE (row.polarity);
        EngineRig rig;
        startPlain (rig);
        rig.set (kFeedback, 0.25f);
        rig.set (kFeedbackPolarity, row.polarity);
        rig.settle();
        auto io = impulse (200);
        rig.run (io);

        const auto& out = io[0];
        EXPECT_GT (out[49], 0.5f);
        EXPECT_GT (out[98] * row.secondSign, 0.2f);
        EXPECT_GT (out[147] * row.thirdSign, 0.08f);
    }
}

TEST (DelayEngine, FullFeedbackStaysBoundedByTheArctangentAndFreeOfOffset)
{
    EngineRig rig;
    rig.set (kFeedback, 1.0f);
    rig.set (kFeedbackPolarity, 1.0f);
    rig.set (kWetDry, 1.0f);
    rig.set (kTime, timeForDelay (1000.0));

    // A constant offset at the input: the high-pass and the DC blocker keep it out of the loop.
    Channels io (2, std::vector<float> (96000, 0.5f));
    io[0][5000] = 1.0f;
    rig.run (io);

    constexpr float kHalfPi = 1.5707964f;
    for (int c = 0; c < 2; ++c)
    {
        const auto& line = rig.engine->line (c);
        const auto largest = std::abs (line[loudest (line)]);
        EXPECT_LE (largest, kHalfPi + 1e-6f);
        EXPECT_GT (largest, 0.5f);

        const auto& out = io[static_cast<std::size_t> (c)];
        const double mean = std::accumulate (out.end() - 48000, out.end(), 0.0) / 48000.0;
        EXPECT_LT (std::abs (mean), 0.01) << c;
    }
}

TEST (DelayEngine, TheLowPassIsBypassedOnlyAboveNinetyFivePercent)
{
    const auto responseAt = [] (float lowpass)
    {
        EngineRig rig;
        startPlain (rig);
        rig.set (kLowpassFreq, lowpass);
        rig.settle();
        auto io = impulse (100, 0, 1);
        rig.run (io);
        return io[0];
    };
    const auto open = responseAt (1.0f);
    EXPECT_EQ (responseAt (0.9501f), open);
    const auto filtered = responseAt (0.95f);
    EXPECT_GT (std::abs (filtered[49] - open[49]), 0.05f);
}

TEST (DelayEngine, FreezeLoopsTheLeftOffsetInBothLines)
{
    // Rising ramp, depth 0.5, right channel half a cycle on, the oscillator all but stopped: the left head
    // sits at -0.5, the right at 0, so the left offset is 0.5 D + 2 = 1000.25 and the right one 1998.5.
    EngineRig rig;
    rig.set (kTime, timeForDelay (1996.5));
    rig.set (kWetDry, 1.0f);
    rig.set (kModShape, 0.5f);
    rig.set (kModDepth, 0.5f);
    rig.set (kModPhase, 1.0f);
    rig.set (kModSpeed, -10.0f);
    auto before = noise (8000, 2, 11);
    rig.run (before);
    ASSERT_EQ (rig.engine->smoothed (kTime), rig.store[kTime].load());

    const auto write = rig.engine->writePosition();
    const auto lineCopy = [&rig] (int c)
    {
        const auto line = rig.engine->line (c);
        return std::vector<float> (line.begin(), line.end());
    };
    const Channels lines { lineCopy (0), lineCopy (1) };
    rig.set (kFreeze, 1.0f);
    auto frozen = noise (3500, 2, 12);
    rig.run (frozen);

    for (std::size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        for (std::int64_t i = 0; i < 3500; ++i)
        {
            const auto& out = frozen[c];
            const auto expected =
                lines[c][static_cast<std::size_t> ((write - 1000 + i % 1000) & DelayEngine::kLineMask)];
            ASSERT_EQ (out[static_cast<std::size_t> (i)], expected) << i;
        }
    }
}

TEST (DelayEngine, TheTimeGlideEndsExactlyAfterATenthOfASecond)
{
    EngineRig rig;
    rig.set (kTime, 0.4f);
    rig.silence (6000);
    ASSERT_EQ (rig.engine->smoothed (kTime), 0.4f);

    rig.set (kTime, 0.6f);
    std::vector<float> path;
    Channels one (2, std::vector<float> (1));
    for (int i = 0; i < 5000; ++i)
    {
        rig.run (one);
        path.push_back (rig.engine->smoothed (kTime));
    }

    const auto arrival = std::find (path.begin(), path.end(), 0.6f) - path.begin();
    EXPECT_GE (arrival, 4798);
    EXPECT_LE (arrival, 4800);
    EXPECT_NEAR (path[2399], 0.5f, 1e-4f);
    EXPECT_TRUE (std::is_sorted (path.begin(), path.end()));
    EXPECT_TRUE (std::all_of (path.begin() + arrival, path.end(), [] (float t) { return t == 0.6f; }));
}

// Blocks of one sample take every plain path (a sample's values, reads, filters and writes one after the
// other); blocks of 256 take the fast paths wherever they apply. Both must give the same bits.
TEST (DelayEngine, FastPathsGiveTheBitsOfOneSampleAtATime)
{
    struct Row
    {
        const char* name;
        int numChannels;
        std::vector<std::pair<ParameterIndex, float>> settings;
        float glideTo; // a new "time" once settled, so the glide runs through the render
    };
    const Row rows[] {
        { "two heads reading inside the stretch",
          2,
          { { kTwoHead, 1.0f },
            { kModDepth, 0.5f },
            { kModSpeed, 0.8f },
            { kEnvelopeMod, 0.3f },
            { kFeedback, 0.4f },
            { kTime, timeForDelay (20.0) } },
          timeForDelay (30.0) },
        { "mono, time and modulation locked",
          1,
          { { kTimeTempoLock, 1.0f }, { kModTempoLock, 1.0f }, { kModDepth, 0.7f }, { kTime, 0.3f } },
          0.35f },
        { "feedback beyond 100 % through the filters",
          2,
          { { kFeedback, 0.8f },
            { kFeedbackPolarity, 1.0f },
            { kLowpassFreq, 0.5f },
            { kResonance, 0.8f },
            { kHipassFreq, 0.4f },
            { kModShape, 1.0f },
            { kModDepth, 0.4f },
            { kTime, timeForDelay (600.0) } },
          timeForDelay (90.0) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto render = [&row] (int block)
        {
            EngineRig rig;
            rig.bpm = 120.0;
            for (const auto& [index, value] : row.settings)
                rig.set (index, value);
            rig.settle();
            rig.set (kTime, row.glideTo);
            auto io = noise (6000, row.numChannels, 99);
            rig.run (io, block);
            return io;
        };
        const auto plain = render (1);
        const auto fast = render (256);
        for (std::size_t c = 0; c < plain.size(); ++c)
            for (std::size_t i = 0; i < plain[c].size(); ++i)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (plain[c][i]),
                           std::bit_cast<std::uint32_t> (fast[c][i]))
                    << "channel " << c << ", sample " << i;
    }
}

#if defined(__linux__)
namespace
{
/** Pages of `samples` the system holds in memory (a page never written is not held). */
std::size_t residentPages (std::span<const float> samples)
{
    const auto page = static_cast<std::size_t> (sysconf (_SC_PAGESIZE));
    const auto bytes = samples.size() * sizeof (float);
    std::vector<unsigned char> held ((bytes + page - 1) / page);
    if (mincore (const_cast<float*> (samples.data()), bytes, held.data()) != 0)
        return held.size();
    return static_cast<std::size_t> (
        std::count_if (held.begin(), held.end(), [] (unsigned char h) { return (h & 1) != 0; }));
}
} // namespace

// A fresh engine holds none of its 8 MB of line pages; running holds only the pages written, and clearing
// touches nothing else.
TEST (DelayEngine, LinesHoldMemoryOnlyWhereWritten)
{
    EngineRig rig;
    rig.engine->reset();
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (residentPages (rig.engine->line (c)), 0u);

    rig.silence (48000, 1);
    rig.engine->reset();
    const auto page = static_cast<std::size_t> (sysconf (_SC_PAGESIZE));
    EXPECT_LE (residentPages (rig.engine->line (0)), 48000 * sizeof (float) / page + 2);
    EXPECT_EQ (residentPages (rig.engine->line (1)), 0u);
    for (const float s : rig.engine->line (0))
        ASSERT_EQ (s, 0.0f);
}
#endif
