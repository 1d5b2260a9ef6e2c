#include "tamblor/FlipEngine.h"

#include "GoldenReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using tamblor::FlipEngine;
using tamblor::FlipTargets;

// Renders of today's engine kept as digests of their exact bits: any change to any output sample or meter
// shows here. A few short renders are kept whole as well, so a failure says how far off it is.

namespace
{
/** Targets and tempo lock from the start of block `block` on. */
struct Settings
{
    int block = 0;
    FlipTargets targets;
    float tempoLock = 0.0f;
};

/** The host tempo from block `block` on (none: the host gives no tempo). */
struct Tempo
{
    int block = 0;
    std::optional<double> bpm;
};

struct GoldenCase
{
    const char* name;
    const char* digest;
    std::vector<Settings> settings { {} };
    std::vector<int> blocks { 256 }; // block sizes, repeated in turn
    int channels = 2;
    double rate = 48000.0;
    int frames = 240000;
    std::vector<Tempo> tempi {};
    std::vector<int> resets {}; // blocks at whose start the engine is reset
    float level = 1.0f;
    bool reference = false; // kept whole in golden/<name>.f32
};

/** The outputs of a render, channel after channel, and its meters at the end; driven as the processor drives
    the engine (the tempo is asked for only while tempo lock is on at block start). */
std::vector<float> render (const GoldenCase& c)
{
    auto engine = std::make_unique<FlipEngine>();
    std::array<std::atomic<float>, tamblor::kNumParameters> store {};
    const auto setTargets = [&store] (const FlipTargets& targets)
    {
        store[tamblor::kFlipTime] = targets.flipTime;
        store[tamblor::kOverlap] = targets.overlap;
        store[tamblor::kInGain] = targets.inGain;
        store[tamblor::kOutGain] = targets.outGain;
    };
    setTargets ({});

    std::vector<std::vector<float>> out (static_cast<std::size_t> (c.channels),
                                         std::vector<float> (static_cast<std::size_t> (c.frames)));
    std::optional<double> bpm;
    std::int64_t done = 0;
    for (int block = 0; done < c.frames; ++block)
    {
        for (const auto& s : c.settings)
            if (s.block == block)
            {
                setTargets (s.targets);
                store[tamblor::kTempoLock] = s.tempoLock;
            }
        for (const auto& tempo : c.tempi)
            if (tempo.block == block)
                bpm = tempo.bpm;
        if (std::find (c.resets.begin(), c.resets.end(), block) != c.resets.end())
            engine->reset();

        const auto size = c.blocks[static_cast<std::size_t> (block) % c.blocks.size()];
        const auto n = static_cast<int> (std::min<std::int64_t> (size, c.frames - done));
        std::vector<float*> channels;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            channels.push_back (out[static_cast<std::size_t> (ch)].data() + done);
            for (int i = 0; i < n; ++i)
                channels.back()[i] = zt::test::goldenSignal (ch, done + i, c.level);
        }
        const bool locked = store[tamblor::kTempoLock].load() > 0.5f;
        engine->process ({ channels.data(), c.channels, c.channels, n }, FlipEngine::Store (store),
                         { locked ? bpm : std::nullopt, c.rate });
        done += n;
    }

    std::vector<float> result;
    for (const auto& channel : out)
        result.insert (result.end(), channel.begin(), channel.end());
    for (const float meter :
         { engine->inPeakLeft(), engine->inPeakRight(), engine->outPeakLeft(), engine->outPeakRight() })
        result.push_back (meter);
    return result;
}

/** Targets from "fliptime", "overlap", "ingain" and "outgain", normalised. */
FlipTargets t (float flipTime, float overlap, float inGain = 0.5f, float outGain = 0.5f)
{
    return { flipTime, overlap, inGain, outGain };
}

const std::vector<GoldenCase> kCases {
    { .name = "Defaults", .digest = "7c3a37507b8fa0f3" },
    { .name = "Mono", .digest = "e3a9b9131d9a3799", .channels = 1 },
    { .name = "ThreeChannelsThirdUntouched", .digest = "01dcd7fb2b6dad6d", .channels = 3, .frames = 48000 },
    { .name = "FullOverlap",
      .digest = "b3c885cf4fafd82d",
      .settings = { { 0, t (0.5f, 1.0f) } },
      .blocks = { 64 } },
    { .name = "ShortSegmentsKeptWhole",
      .digest = "5fed74516012dde3",
      .settings = { { 0, t (0.0f, 0.4f) } },
      .frames = 16384,
      .reference = true },
    { .name = "LongSegments",
      .digest = "1fb32f682937bbc8",
      .settings = { { 0, t (0.9f, 0.3f) } },
      .frames = 600000 },
    { .name = "ParametersMoveMidRender",
      .digest = "b34d5d1f82e3d6b0",
      .settings = { { 0, t (0.2f, 0.15f) },
                    { 40, t (0.35f, 0.6f) },
                    { 41, t (0.1f, 0.9f, 0.7f, 0.3f) },
                    { 200, t (0.6f, 0.0f, 0.5f, 0.8f) },
                    { 400, t (0.05f, 1.0f) } },
      .blocks = { 1, 31, 256, 1000, 7 } },
    { .name = "TempoLockWithPlayHead",
      .digest = "ecea61f45f557096",
      .settings = { { 0, t (0.4f, 0.2f), 1.0f },
                    { 300, t (0.4f, 0.2f), 0.0f },
                    { 400, t (0.3f, 0.5f), 1.0f } },
      .tempi = { { 0, 120.0 }, { 150, 93.0 }, { 500, std::nullopt }, { 600, 174.0 } } },
    { .name = "TempoLockSlowTempo",
      .digest = "25c6472ac524801c",
      .settings = { { 0, t (0.7f, 0.1f), 1.0f } },
      .tempi = { { 0, 20.0 } } },
    { .name = "LoudInputAndGains",
      .digest = "c462a49e1fc20d23",
      .settings = { { 0, t (0.3f, 0.3f, 1.0f, 1.0f) }, { 100, t (0.3f, 0.3f, 0.0f, 0.9f) } },
      .level = 40.0f },
    { .name = "ResetMidRender", .digest = "396a6549572b9389", .resets = { 100, 101, 500 } },
    { .name = "Rate44100",
      .digest = "9acef69532365b1c",
      .settings = { { 0, t (0.3f, 0.5f) } },
      .rate = 44100.0 },
    { .name = "Rate96000Block2048",
      .digest = "1efad168e0bbb5ef",
      .settings = { { 0, t (0.45f, 0.25f) } },
      .blocks = { 2048 },
      .rate = 96000.0 },
};

ZT_GOLDEN_RENDER_SUITE (TamblorGoldenRender, GoldenCase, kCases, render);
} // namespace
