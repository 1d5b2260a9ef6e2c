/*
 * Tests the lagwell DelayEngine through EngineRig, which holds an engine, a parameter store, a
 * tempo and a sample rate: tests set stored values, settle the smoothing, then run channel buffers
 * through the engine in place. Impulse and seeded noise inputs check the delay length, the gains,
 * the feedback's sign and bound, the low-pass bypass, freeze and the time glide. A parameterised
 * suite checks that rendering in any block size gives the same bits as blocks of one sample. On
 * Linux, mincore checks that delay-line memory becomes resident only where the engine writes.
 */
#include "EngineRig.h"

#include "SteppedRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <span>
#include <string>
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
    // `at` must be less than `samples`; every channel gets the impulse at the same position.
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
            // Linear congruential step with 32-bit wraparound: the same seed always gives the same
            // sequence, and since the seed runs on across channels, each channel gets different
            // samples.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^24 lie in 0..1, and subtracting 0.5 gives -0.5..0.5.
            s = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        }
    return io;
}

/** Puts a rig on the plain delay path at "time" 0 (48 samples at 48 kHz), already at its stored values. */
void startPlain (EngineRig& rig)
{
    rig.plainDelay();
    rig.set (kTime, 0.0f);
    // Settling makes the smoothed values equal the stored ones before any audio runs.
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
            // Index 49 is the 48-sample delay plus one sample.
            ASSERT_EQ (loudest (out), 49u);
            EXPECT_NEAR (out[49], std::atan (1.0f), 2e-3f);
            // Elsewhere only the high-pass's small tail: no second pass at 98.
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_LT (std::abs (out[i]), i == 49 ? 1.0f : 6e-3f) << i;
        }
    }
}

// With wet/dry at 0 the output must equal the input times both gains, bit for bit, even with
// feedback set; the gains map as 10^(2v - 1), so 0.6 gives about 1.585 and 0.3 about 0.398.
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
    // The product is formed in the same order as the expected value, go × (in × gi), since float
    // multiplication is compared exactly here.
    for (std::size_t c = 0; c < io.size(); ++c)
        for (std::size_t i = 0; i < io[c].size(); ++i)
            ASSERT_EQ (io[c][i], go * (in[c][i] * gi)) << c << ":" << i;
    // The expected readings are 0.9 times the noise's 0.5 peak times the gain(s), within 0.01.
    EXPECT_NEAR (rig.engine->inPeakLeft(), 0.9f * 0.5f * gi, 0.01f);
    EXPECT_NEAR (rig.engine->outPeakRight(), 0.9f * 0.5f * gi * go, 0.01f);
}

// Each pass round the loop takes 49 samples, so echoes fall at 49, 98 and 147; with polarity 0 the
// second echo is negative, and with polarity 1 all stay positive.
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

// Feedback at full with positive polarity over two seconds; the constant 0.5 input plus a spike at
// 5000 must fill the lines above 0.5 but never past π/2, the arctangent's bound.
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
        // Mean of the last second of each output channel; it must stay within 0.01 of zero.
        const double mean = std::accumulate (out.end() - 48000, out.end(), 0.0) / 48000.0;
        EXPECT_LT (std::abs (mean), 0.01) << c;
    }
}

// Any setting above 0.95 must give exactly the response at 1.0, while 0.95 itself must filter and
// lower the peak at 49 by more than 0.05.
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
    // Time must have finished gliding, or the captured lines would not match the offsets the
    // frozen reads use.
    ASSERT_EQ (rig.engine->smoothed (kTime), rig.store[kTime].load());

    // The write position and both lines are captured just before freeze so the frozen output can
    // be predicted from them.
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
            // With the left offset of 1000, frozen sample i reads the captured line at write -
            // 1000 + i mod 1000, wrapped by kLineMask; the output must match it exactly in both
            // channels.
            const auto expected =
                lines[c][static_cast<std::size_t> ((write - 1000 + i % 1000) & DelayEngine::kLineMask)];
            ASSERT_EQ (out[static_cast<std::size_t> (i)], expected) << i;
        }
    }
}

// Settles time at 0.4 over 6000 silent samples, switches to 0.6 and records the smoothed value
// after each one-sample block.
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

    // Arrival between 4798 and 4800 samples matches a tenth of a second at 48 kHz; 0.5 at sample
    // 2399 shows the glide is linear, and it must rise steadily and then hold exactly 0.6.
    const auto arrival = std::find (path.begin(), path.end(), 0.6f) - path.begin();
    EXPECT_GE (arrival, 4798);
    EXPECT_LE (arrival, 4800);
    EXPECT_NEAR (path[2399], 0.5f, 1e-4f);
    EXPECT_TRUE (std::is_sorted (path.begin(), path.end()));
    EXPECT_TRUE (std::all_of (path.begin() + arrival, path.end(), [] (float t) { return t == 0.6f; }));
}

// Blocks of one sample take every plain path (a sample's values, reads, filters and writes one after the
// other); longer blocks take the fast paths wherever they apply, and blocks of 3 and 65 (and a mix of every
// size) end stretches and runs of four at every offset. Each must give the bits of blocks of one sample.
namespace
{
using Setting = std::pair<ParameterIndex, float>;
using Step = zt::test::SettingsStep<ParameterIndex>;

// One setup rendered at several block sizes; `steps` are settings that playInSteps applies in
// order, each tagged with a frame.
struct BlockSizeCase
{
    const char* name;
    int numChannels;
    std::vector<Step> steps;
    bool wildInput = false; // now and then a sample that is not finite or far too loud
};

// The stored value that switches a toggle parameter on.
constexpr float kOn = 1.0f;

std::vector<BlockSizeCase> blockSizeCases()
{
    std::vector<BlockSizeCase> all {
        { "defaults", 2, {} },
        { "defaults_mono", 1, {} },
        { "two_heads_reading_inside_the_stretch",
          2,
          { { 0,
              { { kTwoHead, kOn },
                { kModDepth, 0.5f },
                { kModSpeed, 0.8f },
                { kEnvelopeMod, 0.3f },
                { kFeedback, 0.4f },
                { kTime, timeForDelay (20.0) } } },
            { 0, { { kTime, timeForDelay (30.0) } } } } },
        { "one_head_reading_inside_the_stretch_mono",
          1,
          { { 0, { { kFeedback, 0.6f }, { kModDepth, 0.2f }, { kTime, 0.0f } } } } },
        { "time_and_modulation_locked_mono",
          1,
          { { 0, { { kTimeTempoLock, kOn }, { kModTempoLock, kOn }, { kModDepth, 0.7f }, { kTime, 0.3f } } },
            { 0, { { kTime, 0.35f } } } } },
        { "feedback_beyond_100_through_the_filters",
          2,
          { { 0,
              { { kFeedback, 0.8f },
                { kFeedbackPolarity, kOn },
                { kLowpassFreq, 0.5f },
                { kResonance, 0.8f },
                { kHipassFreq, 0.4f },
                { kModShape, 1.0f },
                { kModDepth, 0.4f },
                { kTime, timeForDelay (600.0) } } },
            { 0, { { kTime, timeForDelay (90.0) } } } } },
        { "freeze_on_and_off_two_heads",
          2,
          { { 0, { { kFeedback, 0.5f }, { kTwoHead, kOn }, { kModDepth, 0.4f }, { kTime, 0.3f } } },
            { 2500, { { kFreeze, kOn } } },
            { 6000, { { kFreeze, 0.0f }, { kTime, timeForDelay (40.0) } } } } },
        { "wild_input_full_feedback",
          2,
          { { 0,
              { { kFeedback, 1.0f },
                { kModDepth, 0.6f },
                { kTwoHead, kOn },
                { kTime, timeForDelay (50.0) } } } },
          true },
    };

    // Every shape with two heads, the cross-fade's weights included.
    const char* const shapeNames[] { "sine", "triangle", "square", "rising", "falling", "random" };
    // Shape s is stored as s / 6, the same sixths the editor writes.
    for (int s = 0; s < 6; ++s)
        all.push_back ({ shapeNames[s],
                         2,
                         { { 0,
                             { { kModShape, static_cast<float> (s) / 6.0f },
                               { kTwoHead, kOn },
                               { kModDepth, 0.8f },
                               { kModSpeed, 0.95f },
                               { kModPhase, 0.7f },
                               { kFeedback, 0.3f },
                               { kEnvelopeMod, 0.2f },
                               { kTime, timeForDelay (100.0) } } } } });
    return all;
}

/** What a case renders in blocks of `block` samples; a `block` of 0 takes the sizes 1, 3, 64, 65 and 4096
    in turn. */
Channels renderInBlocks (const BlockSizeCase& row, int block)
{
    // 8000 frames of seeded noise; a tempo of 120 bpm gives the tempo-locked case something to
    // follow.
    constexpr int kFrames = 8000;
    EngineRig rig;
    rig.bpm = 120.0;
    auto io = noise (kFrames, row.numChannels, 99);
    // From sample 17 on, every 997th sample becomes NaN, infinity or 1e30, chosen by the index mod
    // 3.
    if (row.wildInput)
        for (auto& channel : io)
            for (std::size_t i = 17; i < channel.size(); i += 997)
                channel[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                        : (i % 3 == 1 ? std::numeric_limits<float>::infinity() : 1e30f);

    zt::test::playInSteps (
        row.steps, kFrames, block, [&rig] (ParameterIndex index, float value) { rig.set (index, value); },
        [&rig] { rig.settle(); },
        [&] (int done, int n)
        {
            std::vector<float*> channels;
            for (auto& channel : io)
                channels.push_back (channel.data() + done);
            // Each call gets channel pointers shifted by the frames already done, so the engine
            // writes into `io` in place.
            rig.engine->process ({ channels.data(), row.numChannels, row.numChannels, n },
                                 DelayEngine::Store (rig.store), { rig.bpm, rig.sampleRate });
        });
    return io;
}

// Lets gtest print a case by its name rather than its raw bytes.
[[maybe_unused]] void PrintTo (const BlockSizeCase& row, std::ostream* os)
{
    *os << row.name;
}

class DelayEngineBlockSize : public testing::TestWithParam<BlockSizeCase>
{
};
} // namespace

// Blocks of one sample are the reference; each other size, and the mixed sizes, must give the same
// output.
TEST_P (DelayEngineBlockSize, GivesTheBitsOfOneSampleBlocks)
{
    const auto plain = renderInBlocks (GetParam(), 1);
    for (const int block : { 3, 64, 65, 4096, 0 })
    {
        const auto rendered = renderInBlocks (GetParam(), block);
        for (std::size_t c = 0; c < plain.size(); ++c)
        {
            // Samples are compared as bit patterns, so a NaN matches the same NaN and -0 differs
            // from +0; the first mismatch is reported.
            const auto [a, b] = std::mismatch (
                plain[c].begin(), plain[c].end(), rendered[c].begin(),
                [] (float x, float y)
                { return std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y); });
            EXPECT_EQ (a, plain[c].end())
                << (block > 0 ? "blocks of " + std::to_string (block) : "mixed blocks") << ", channel " << c
                << ", first differing sample " << (a - plain[c].begin());
        }
    }
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P (DelayEngine, DelayEngineBlockSize, testing::ValuesIn (blockSizeCases()),
                          [] (const auto& row) { return std::string (row.param.name); });

#if defined(__linux__)
namespace
{
/** Pages of `samples` the system holds in memory (a page never written is not held). */
std::size_t residentPages (std::span<const float> samples)
{
    const auto page = static_cast<std::size_t> (sysconf (_SC_PAGESIZE));
    const auto bytes = samples.size() * sizeof (float);
    std::vector<unsigned char> held ((bytes + page - 1) / page);
    // If mincore fails, every page counts as held, so the zero-page checks fail instead of passing
    // on no data.
    if (mincore (const_cast<float*> (samples.data()), bytes, held.data()) != 0)
        return held.size();
    // Bit 0 of each byte marks a page that is in memory.
    return static_cast<std::size_t> (
        std::count_if (held.begin(), held.end(), [] (unsigned char h) { return (h & 1) != 0; }));
}
} // namespace

// A fresh engine holds none of its 8 MB of line pages; running holds only the pages written, and clearing
// touches nothing else.
TEST (DelayEngine, LinesHoldMemoryOnlyWhereWritten)
{
    // A fresh engine, even after reset(), must hold no page of either line.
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
