/*
 * Builds a list of render cases, each with a deterministic input signal, a channel count, a cycle
 * of block sizes, timed parameter changes or resets, a tempo and a sample rate. render turns a
 * case into one flat float vector: the four meter readings after every block, followed by every
 * output sample. cases() and render go to the suite macro, and a separate test hands a render
 * driven by wild draws to expectGolden. Inputs come only from fixed seeds and integer arithmetic,
 * so they repeat from run to run.
 */
#include "EngineRig.h"
#include "GoldenReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Renders kept bit for bit: every case runs a fixed input through a fresh engine with a fixed seed and
// compares a digest of every meter reading and every output sample with the one recorded when the case was
// written. A few cases also keep the whole render in a file, so a failure says how far off it is.

using namespace lagwell;
using lagwell::test::EngineRig;

namespace
{
using Channels = std::vector<std::vector<float>>;

// The input kinds makeSignal can build.
enum class Signal
{
    noise,
    sweep,
    bursts,
    impulses,
    wild
};

/** A parameter change at the start of block `atBlock`; kReset there resets the engine instead. */
struct Change
{
    // Counts blocks from 0, including blocks of zero samples.
    int atBlock;
    int index;
    float value;
};

// No parameter has index -1, so render treats a change with this index as a reset.
constexpr int kReset = -1;

struct GoldenCase
{
    std::string name;
    int numChannels;
    std::vector<int> blocks; // block sizes, used in turn
    Signal signal;
    std::vector<Change> changes;
    std::optional<double> bpm;
    double sampleRate;
    // The digest the render must match.
    const char* digest;
    bool reference = false; // kept whole in golden/<name>.f32
    // Cases with reference set are cut to 8000 frames in cases().
    int frames = 20000;
};

/** A fixed input: the same numbers on every machine with the same maths library. */
Channels makeSignal (Signal signal, int numChannels, int frames)
{
    Channels io (static_cast<std::size_t> (numChannels),
                 std::vector<float> (static_cast<std::size_t> (frames)));
    // One generator state is shared by all channels, so channel 1 continues the sequence where
    // channel 0 stopped and gets different noise.
    std::uint32_t seed = 12345u;
    const auto next = [&seed]
    {
        // Unsigned arithmetic wraps modulo 2^32. The top 24 bits over 2^24 give [0, 1), shifted to
        // [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    };
    for (std::size_t c = 0; c < io.size(); ++c)
        for (std::size_t i = 0; i < io[c].size(); ++i)
        {
            // Time in seconds at 48 kHz, whatever the case's sample rate.
            const double t = static_cast<double> (i) / 48000.0;
            float& s = io[c][i];
            switch (signal)
            {
                case Signal::noise:
                    s = next();
                    break;
                case Signal::sweep:
                    // The frequency rises from 50 Hz, and each channel's phase is offset by its
                    // index in radians.
                    s = static_cast<float> (0.7 *
                                            std::sin (2.0 * 3.141592653589793 * (50.0 + 4000.0 * t) * t +
                                                      static_cast<double> (c)));
                    break;
                case Signal::bursts:
                    // Windows of 2000 samples, one in three carrying noise up to ±0.75: samples
                    // 0–1999 sound, 2000–5999 are silent and 6000 starts the next burst; next()
                    // advances only inside bursts.
                    s = (i / 2000) % 3 == 0 ? 1.5f * next() : 0.0f;
                    break;
                case Signal::impulses:
                    // One impulse every 3001 samples, delayed 7 samples per channel: channel 0 at
                    // 0, 3001 and so on; channel 1 at 7, 3008 and so on.
                    s = i % 3001 == c * 7 ? 1.0f : 0.0f;
                    break;
                case Signal::wild:
                    s = next();
                    // The checks run in order, so where patterns coincide NaN wins over infinity
                    // and infinity over 1e30. The first NaN is at 17, the first infinity at 3 and
                    // the first 1e30 at 5.
                    if (i % 4999 == 17)
                        s = std::numeric_limits<float>::quiet_NaN();
                    else if (i % 7001 == 3)
                        s = std::numeric_limits<float>::infinity();
                    else if (i % 3001 == 5)
                        s = 1e30f;
                    break;
            }
        }
    return io;
}

/** The meters after every block of a render, then its outputs channel after channel. */
std::vector<float> render (const GoldenCase& golden)
{
    EngineRig rig;
    rig.bpm = golden.bpm;
    rig.sampleRate = golden.sampleRate;
    // Reset after tempo and rate are set and before the first block.
    rig.engine->reset();

    auto io = makeSignal (golden.signal, golden.numChannels, golden.frames);
    std::vector<float> rendered;
    int block = 0;
    for (int done = 0; done < golden.frames; ++block)
    {
        // Changes apply at the start of their block in list order, so a later entry for the same
        // parameter and block wins.
        for (const auto& change : golden.changes)
            if (change.atBlock == block)
            {
                if (change.index == kReset)
                    rig.engine->reset();
                else
                    rig.set (static_cast<ParameterIndex> (change.index), change.value);
            }

        // Sizes cycle by block number. A zero size processes nothing but still records four meter
        // readings and moves on to the next block.
        const int size = golden.blocks[static_cast<std::size_t> (block) % golden.blocks.size()];
        // The last block is cut to the frames left: 20,000 frames in blocks of 256 end with a
        // block of 32.
        const int n = std::min (size, golden.frames - done);
        std::vector<float*> channels;
        for (auto& channel : io)
            channels.push_back (channel.data() + done);
        rig.engine->process ({ channels.data(), golden.numChannels, golden.numChannels, n },
                             DelayEngine::Store (rig.store), { rig.bpm, rig.sampleRate });
        // Four readings per block, in this order, ahead of all the output samples.
        rendered.insert (rendered.end(), { rig.engine->inPeakLeft(), rig.engine->inPeakRight(),
                                           rig.engine->outPeakLeft(), rig.engine->outPeakRight() });
        done += n;
    }
    for (const auto& channel : io)
        rendered.insert (rendered.end(), channel.begin(), channel.end());
    return rendered;
}

constexpr float kOn = 1.0f;
// The six shape values k/6 for k from 0 to 5, in the order of shapeNames.
constexpr float kShapes[] { 0.0f, 1.0f / 6.0f, 2.0f / 6.0f, 3.0f / 6.0f, 4.0f / 6.0f, 5.0f / 6.0f };

std::vector<GoldenCase> cases()
{
    const std::vector<int> b256 { 256 };
    // The zero among the sizes puts blocks with no samples in the middle of the render.
    const std::vector<int> ragged { 1, 7, 256, 0, 1000, 33, 64, 4096, 3 };

    std::vector<GoldenCase> all {
        { "defaults_stereo", 2, b256, Signal::noise, {}, std::nullopt, 48000.0, "85e4d385b49cf43d", true },
        { "defaults_mono_sweep", 1, { 64 }, Signal::sweep, {}, std::nullopt, 48000.0, "0b2dc3f8cff8784e" },
        { "ragged_blocks",
          2,
          ragged,
          Signal::sweep,
          { { 0, kFeedback, 0.3f }, { 0, kModDepth, 0.2f } },
          120.0,
          48000.0,
          "8b50d20eea706f6f" },
        { "filters_negative_feedback",
          2,
          b256,
          Signal::impulses,
          { { 0, kFeedback, 0.4f },
            { 0, kLowpassFreq, 0.5f },
            { 0, kResonance, 0.9f },
            { 0, kHipassFreq, 0.3f },
            { 0, kTime, 0.2f } },
          std::nullopt,
          48000.0,
          "09bdba68cfc3f502" },
        { "lowpass_at_bypass_edge",
          2,
          b256,
          Signal::noise,
          { { 0, kFeedback, 0.3f }, { 0, kLowpassFreq, 0.95f }, { 40, kLowpassFreq, 0.9500001f } },
          std::nullopt,
          48000.0,
          "3d26af55ead3ee48" },
        { "feedback_150_positive",
          2,
          b256,
          Signal::bursts,
          { { 0, kFeedback, 0.75f }, { 0, kFeedbackPolarity, kOn }, { 0, kTime, 0.25f } },
          std::nullopt,
          48000.0,
          "87606b02bacbeaec",
          true },
        { "feedback_200_mono_loud",
          1,
          { 128 },
          Signal::bursts,
          { { 0, kFeedback, 1.0f },
            { 0, kFeedbackPolarity, kOn },
            { 0, kInGain, 1.0f },
            { 0, kTime, 0.15f },
            { 30, kModDepth, 0.3f },
            { 30, kModSpeed, 0.9f } },
          std::nullopt,
          48000.0,
          "7cedf6fc75b5d6c4" },
        { "feedback_crossing_100",
          2,
          { 100 },
          Signal::noise,
          { { 0, kFeedbackPolarity, kOn },
            { 0, kFeedback, 0.45f },
            { 50, kFeedback, 0.55f },
            { 120, kFeedback, 0.3f } },
          std::nullopt,
          48000.0,
          "dbb2e31683a35a97" },
        { "freeze_on_and_off",
          2,
          b256,
          Signal::sweep,
          { { 0, kFeedback, 0.2f },
            { 20, kFreeze, kOn },
            { 20, kModDepth, 0.4f },
            { 20, kModSpeed, 0.7f },
            { 55, kFreeze, 0.0f } },
          std::nullopt,
          48000.0,
          "5c69a51aca20c1a4" },
        { "freeze_mono_envelope",
          1,
          { 200 },
          Signal::bursts,
          { { 0, kEnvelopeMod, 0.5f }, { 10, kFreeze, kOn }, { 10, kWetDry, 1.0f } },
          std::nullopt,
          44100.0,
          "48fc0c9b7d490a11" },
        { "time_glides",
          2,
          { 160 },
          Signal::noise,
          { { 0, kFeedback, 0.25f }, { 10, kTime, 0.6f }, { 25, kTime, 0.2f }, { 70, kTime, 0.45f } },
          std::nullopt,
          48000.0,
          "f4ff7e9fe1f80c01" },
        { "gains_and_mix_move",
          2,
          { 300 },
          Signal::sweep,
          { { 0, kInGain, 0.8f },
            { 0, kOutGain, 0.3f },
            { 0, kWetDry, 0.7f },
            { 20, kInGain, 0.2f },
            { 21, kOutGain, 0.9f },
            { 30, kWetDry, 0.0f },
            { 40, kWetDry, 1.0f } },
          std::nullopt,
          48000.0,
          "2a7e02ce9a7e8332" },
        { "time_tempo_lock_120",
          2,
          b256,
          Signal::impulses,
          { { 0, kTimeTempoLock, kOn },
            { 0, kFeedback, 0.35f },
            { 0, kModDepth, 0.3f },
            { 0, kModSpeed, 0.8f },
            { 40, kTime, 0.55f } },
          120.0,
          48000.0,
          "f70f6f0d04845372" },
        { "tempo_locks_without_play_head",
          2,
          b256,
          Signal::noise,
          { { 0, kTimeTempoLock, kOn },
            { 0, kModTempoLock, kOn },
            { 0, kModDepth, 0.5f },
            { 0, kModSpeed, 0.9f },
            { 0, kTime, 0.3f } },
          std::nullopt,
          48000.0,
          "607bcbe3bb5a1c7c" },
        { "mod_tempo_lock_93",
          2,
          { 512 },
          Signal::sweep,
          { { 0, kModTempoLock, kOn },
            { 0, kModDepth, 0.6f },
            { 0, kModSpeed, 0.85f },
            { 0, kTwoHead, kOn } },
          93.0,
          48000.0,
          "881a2a696e73d485" },
        { "envelope_follower",
          2,
          b256,
          Signal::bursts,
          { { 0, kEnvelopeMod, 1.0f }, { 0, kFeedback, 0.3f }, { 30, kEnvelopeMod, 0.3f } },
          std::nullopt,
          48000.0,
          "4a62aa93daaaa9ca" },
        { "modulation_moves",
          2,
          { 96 },
          Signal::noise,
          { { 0, kModDepth, 0.3f },
            { 0, kModSpeed, 0.5f },
            { 20, kModSpeed, 1.0f },
            { 40, kModPhase, 1.0f },
            { 60, kModPhase, 0.1f },
            { 80, kModDepth, 0.9f },
            { 100, kModShape, 2.0f / 6.0f },
            { 140, kTwoHead, kOn } },
          std::nullopt,
          48000.0,
          "16b8f2036d4df224" },
        { "reset_mid_render",
          2,
          b256,
          Signal::noise,
          { { 0, kFeedback, 0.5f }, { 0, kEnvelopeMod, 0.4f }, { 30, kReset, 0.0f }, { 60, kReset, 0.0f } },
          std::nullopt,
          48000.0,
          "7fb44a9ff5501ea2" },
        { "rate_96k_two_heads",
          2,
          { 480 },
          Signal::sweep,
          { { 0, kTwoHead, kOn }, { 0, kModDepth, 0.5f }, { 0, kModSpeed, 0.75f }, { 0, kFeedback, 0.3f } },
          std::nullopt,
          96000.0,
          "285b15be455b8203" },
        { "wild_input",
          2,
          { 256 },
          Signal::wild,
          { { 0, kFeedback, 0.9f },
            { 0, kFeedbackPolarity, kOn },
            { 0, kModDepth, 0.7f },
            { 0, kModSpeed, 1.0f },
            { 0, kTwoHead, kOn },
            { 0, kEnvelopeMod, 0.5f } },
          std::nullopt,
          48000.0,
          "12344eeb37d6b432" },
    };

    // Every shape with two heads in stereo (the cross-fade), and with one head in mono.
    const char* const twoHeadDigests[] { "59196fcfadfa3861", "00f6a5b3a0cdc936", "aacc1590afe9253a",
                                         "3673258404cda1e6", "f727f21b4f44d903", "33d3f24e14cb9033" };
    const char* const oneHeadDigests[] { "887ed1733c7218d3", "89af1c3634fde959", "161aac201e1d43e7",
                                         "c9f1bd1d31d0b67c", "19b8a2f20e7e5223", "ff308ea9c0f3519c" };
    const char* const shapeNames[] { "sine", "triangle", "square", "rising", "falling", "random" };
    // Two cases per shape, twelve in all; only the random shape's two-head case (s == 5) keeps its
    // whole render.
    for (std::size_t s = 0; s < std::size (kShapes); ++s)
    {
        const std::string shape = std::string ("shape_") + shapeNames[s];
        all.push_back ({ shape + "_two_heads",
                         2,
                         b256,
                         Signal::noise,
                         { { 0, kModShape, kShapes[s] },
                           { 0, kTwoHead, kOn },
                           { 0, kModDepth, 0.8f },
                           { 0, kModSpeed, 0.95f },
                           { 0, kModPhase, 0.7f },
                           { 0, kFeedback, 0.3f },
                           { 0, kEnvelopeMod, 0.2f } },
                         std::nullopt,
                         48000.0,
                         twoHeadDigests[s],
                         s == 5 });
        all.push_back ({ shape + "_one_head_mono",
                         1,
                         { 200 },
                         Signal::sweep,
                         { { 0, kModShape, kShapes[s] },
                           { 0, kModDepth, 0.5f },
                           { 0, kModSpeed, 1.0f },
                           { 60, kModSpeed, 0.6f } },
                         std::nullopt,
                         48000.0,
                         oneHeadDigests[s] });
    }

    // The cases that keep their whole render in a file stay short.
    for (auto& golden : all)
        if (golden.reference)
            golden.frames = 8000;
    return all;
}

/** Wild parameter values, tempos and rates from a fixed generator, as the sanitizer run draws them. */
std::vector<float> wildParameters()
{
    const float wildValues[] { std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               1e30f,
                               -1e30f,
                               1e9f,
                               -3.0f,
                               1.5f,
                               0.0f,
                               1.0f,
                               0.95f,
                               1e-30f };
    // Unlike the sanitizer test, no NaN tempo or rate is drawn here.
    const std::optional<double> tempos[] { std::nullopt, 120.0, 0.0, -5.0, 1e-300, 1e12 };
    const double rates[] { 48000.0, 0.0, -44100.0, 1.0, 8000.0, 96000.0 };
    const int blocks[] { 0, 1, 7, 256, 2048 };

    // pick indexes by modulo of the raw mt19937 output, which the standard fixes bit for bit,
    // while uniform distributions may differ between libraries.
    std::mt19937 random (7);
    const auto pick = [&random] (const auto& choices) { return choices[random() % std::size (choices)]; };

    std::vector<float> rendered;
    EngineRig rig;
    Channels io (2, std::vector<float> (2048));
    for (int round = 0; round < 120; ++round)
    {
        // Non-wild parameter values run from -2.000 to 2.999 in steps of 0.001.
        for (int i = 0; i < kNumParameters; ++i)
            rig.set (static_cast<ParameterIndex> (i),
                     random() % 3 == 0 ? pick (wildValues)
                                       : static_cast<float> (random() % 5000) / 1000.0f - 2.0f);
        rig.bpm = pick (tempos);
        rig.sampleRate = pick (rates);
        const int n = pick (blocks);
        const int numChannels = 1 + static_cast<int> (random() % 2);
        // Both pointers are always passed; with numChannels 1 the engine is told to use only the
        // first.
        float* channels[] { io[0].data(), io[1].data() };
        // Samples run from -1.000 to 0.999, with about one in 500 wild.
        for (auto& channel : io)
            for (auto& s : channel)
                s = random() % 500 == 0 ? pick (wildValues)
                                        : static_cast<float> (random() % 2000) / 1000.0f - 1.0f;
        rig.engine->process ({ channels, numChannels, numChannels, n }, DelayEngine::Store (rig.store),
                             { rig.bpm, rig.sampleRate });
        // Only the first n samples of each processed channel are kept, so a round with n = 0 adds
        // nothing.
        for (int c = 0; c < numChannels; ++c)
            rendered.insert (rendered.end(), io[static_cast<std::size_t> (c)].begin(),
                             io[static_cast<std::size_t> (c)].begin() + n);
    }
    return rendered;
}

// Hands the case list and render to the suite macro.
ZT_GOLDEN_RENDER_SUITE (LagwellGoldenRender, GoldenCase, cases(), render);

TEST (LagwellGoldenWildParameters, KeepsEveryBitOfTodaysRender)
{
    // Its own mix of channels, block sizes, tempos and rates, drawn as it goes.
    const GoldenCase wild { "wild_parameters", 2, {}, Signal::wild, {}, std::nullopt, 48000.0,
                            "70a80d93f9abb10d" };
    // wildParameters takes nothing from the case and draws its own sizes and channels, so the
    // empty block list is never used; the case supplies the name and digest.
    zt::test::expectGolden (ZT_GOLDEN_DIR, wild, wildParameters());
}
} // namespace
