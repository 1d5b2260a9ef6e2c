/*
 * Renders the grain engine without the plug-in around it, once per case in a fixed list, and hands
 * the cases and the render function to the golden suite. For each block, render applies that
 * block's parameter changes, turns its MIDI messages into parameter writes through midiWrites,
 * updates the tempo and resets the engine if asked. It then processes one block of the golden test
 * signal in place. Block sizes repeat in turn and the last block is cut to the frames left. The
 * result holds the output channels one after another, followed by the four meters.
 */
#include "brimmel/BrimmelParameters.h"
#include "brimmel/GrainEngine.h"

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

using brimmel::GrainEngine;

// Renders of today's engine kept as digests of their exact bits: any change to any output sample, meter or
// grain shows here. A few short renders are kept whole as well, so a failure says how far off it is.

namespace
{
/** A parameter set to a normalised value before the render starts, or at the start of block `block`. */
struct Change
{
    int block = 0;
    int index = 0;
    float value = 0.0f;
};

/** A MIDI message taken into the store at the start of block `block`, as the processor does. */
struct Note
{
    int block = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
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
    std::vector<Change> changes;
    // Cycled by block index: { 200, 56 } gives blocks of 200, 56, 200 and so on.
    std::vector<int> blocks { 256 }; // block sizes, repeated in turn
    int inputs = 2;
    int outputs = 2;
    double rate = 48000.0;
    // Samples rendered per channel; 48000 is one second at the default rate.
    int frames = 48000;
    std::vector<Tempo> tempi {};
    std::vector<Note> notes {};
    std::vector<int> resets {}; // blocks at whose start the engine is reset
    // Handed to the engine's seed after its first reset.
    std::uint32_t seed = 0;
    // Passed to goldenSignal as the level of the input signal.
    float level = 1.0f;
    bool reference = false; // kept whole in golden/<name>.f32
};

/** The outputs of a render, channel after channel, and its meters at the end. */
std::vector<float> render (const GoldenCase& c)
{
    // The store the engine reads, one atomic per parameter, starting at each parameter's
    // normalised default.
    std::array<std::atomic<float>, brimmel::kNumParameters> store;
    for (std::size_t i = 0; i < store.size(); ++i)
        store[i].store (brimmel::kParameters[i].normalisedDefault);
    const auto set = [&store] (int index, float value)
    { store[static_cast<std::size_t> (index)].store (value); };

    auto engine = std::make_unique<GrainEngine>();
    engine->reset();
    engine->seed (c.seed);

    // Two full-length channels are kept even for one output, because the engine is always handed
    // two channel pointers. Only the first `outputs` channels enter the result.
    std::vector<std::vector<float>> out (2, std::vector<float> (static_cast<std::size_t> (c.frames)));
    // Stays empty until a tempo entry sets it; a nullopt entry returns to no tempo.
    std::optional<double> bpm;
    std::int64_t done = 0;
    // Block indices start at 0, so changes for block 0 land before the first sample is processed.
    for (int block = 0; done < c.frames; ++block)
    {
        for (const auto& change : c.changes)
            if (change.block == block)
                set (change.index, change.value);
        // Notes are applied after the block's changes, so a note's writes win over a change to the
        // same parameter in the same block.
        for (const auto& note : c.notes)
            if (note.block == block)
                for (const auto& write : brimmel::midiWrites ({ note.status, note.data1, note.data2 }))
                    set (write.index, write.value);
        for (const auto& tempo : c.tempi)
            if (tempo.block == block)
                bpm = tempo.bpm;
        // A block listed more than once is still reset only once.
        if (std::find (c.resets.begin(), c.resets.end(), block) != c.resets.end())
            engine->reset();

        const auto size = c.blocks[static_cast<std::size_t> (block) % c.blocks.size()];
        // Cuts the last block to the frames left. 48000 frames in blocks of 256 end with 48000 -
        // 187 * 256 = 128.
        const auto n = static_cast<int> (std::min<std::int64_t> (size, c.frames - done));
        float* channels[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            // The block works directly in the output vectors: the input signal is written there
            // first and then processed in place.
            channels[ch] = out[static_cast<std::size_t> (ch)].data() + done;
            for (int i = 0; i < n; ++i)
                channels[ch][i] = zt::test::goldenSignal (ch, done + i, c.level);
        }
        // Passes the channel pointers, input and output counts and block length, then the store,
        // then the tempo and the sample rate.
        engine->process ({ channels, c.inputs, c.outputs, n }, GrainEngine::Store (store), { bpm, c.rate });
        done += n;
    }

    std::vector<float> result;
    for (int ch = 0; ch < c.outputs; ++ch)
        result.insert (result.end(), out[static_cast<std::size_t> (ch)].begin(),
                       out[static_cast<std::size_t> (ch)].end());
    // The meters close the result in this order: input left, input right, output left, output
    // right.
    for (const float meter :
         { engine->inPeakLeft(), engine->inPeakRight(), engine->outPeakLeft(), engine->outPeakRight() })
        result.push_back (meter);
    return result;
}

using namespace brimmel;

// Each case sets only the fields it needs; the rest keep the defaults of 256-sample blocks, two
// ins and outs, 48 kHz, 48000 frames, seed 0 and level 1. In the notes, 0x90 and 0x91 are note-ons
// on the first and second channel and 0x80 is a note-off. A note-on of velocity 0 releases, and
// 0xb0 with 123 is all notes off.
const std::vector<GoldenCase> kCases {
    { .name = "Defaults", .digest = "5839da84cb0b29ab", .changes = {} },
    { .name = "DefaultsMonoIn", .digest = "15437f710946603d", .changes = {}, .inputs = 1 },
    { .name = "DefaultsMonoInOut", .digest = "4b1184639826011d", .changes = {}, .inputs = 1, .outputs = 1 },
    { .name = "AllVoicesBusy",
      .digest = "960cd53fe6a108c4",
      .changes = { { 0, kDensity, 1.0f } },
      .blocks = { 64 } },
    { .name = "BusyShortTimeKeptWhole",
      .digest = "a7ebe3163bea5066",
      .changes = { { 0, kDensity, 1.0f },
                   { 0, kTime, 0.1f },
                   { 0, kPanVari, 0.7f },
                   { 0, kOctaveVari, 0.5f } },
      .frames = 8192,
      .reference = true },
    { .name = "EveryVariationIrregularBlocks",
      .digest = "0bd6730aed7944df",
      .changes = { { 0, kDensity, 0.9f },
                   { 0, kGStartVari, 0.8f },
                   { 0, kPanVari, 1.0f },
                   { 0, kOctaveVari, 0.7f },
                   { 0, kTimeVari, 0.9f },
                   { 0, kReversal, 0.3f } },
      .blocks = { 1, 17, 256, 1000, 3, 512 },
      .seed = 12345 },
    { .name = "LongGrainsWithFades",
      .digest = "826972fdcb586fd5",
      .changes = { { 0, kGrainSize, 1.0f }, { 0, kTime, 0.45f }, { 0, kDensity, 0.7f } },
      .frames = 96000 },
    { .name = "ShortGrains",
      .digest = "d418282cc7d705e9",
      .changes = { { 0, kGrainSize, 0.01f }, { 0, kDensity, 1.0f } } },
    { .name = "ParametersMoveMidRender",
      .digest = "70f1f2694407fe42",
      .changes = { { 20, kTime, 0.5f },
                   { 40, kGrainSize, 0.6f },
                   { 60, kDensity, 0.9f },
                   { 80, kWetDry, 0.9f },
                   { 100, kTime, 0.15f },
                   { 120, kDensity, 0.0f },
                   { 140, kDensity, 0.6f },
                   { 150, kOctave, 0.75f },
                   { 160, kReversal, 1.0f } },
      .blocks = { 200, 56 },
      .frames = 48000 },
    { .name = "FeedbackBelowUnity",
      .digest = "ce999d8034c13341",
      .changes = { { 0, kFeedback, 0.45f }, { 0, kDensity, 0.8f } },
      .frames = 72000 },
    { .name = "FeedbackAboveUnityKeptWhole",
      .digest = "192b1ea89ced924a",
      .changes = { { 0, kFeedback, 0.7f }, { 0, kDensity, 1.0f }, { 0, kTime, 0.1f } },
      .frames = 8192,
      .reference = true },
    { .name = "FeedbackAboveUnityLong",
      .digest = "06ca8b2a031d9c75",
      .changes = { { 0, kFeedback, 0.8f }, { 0, kDensity, 1.0f }, { 0, kTime, 0.2f } },
      .frames = 72000 },
    { .name = "FilterResonanceAndGains",
      .digest = "a7f6bca3eca464f3",
      .changes = { { 0, kFilterFreq, 0.4f },
                   { 0, kFilterReson, 0.9f },
                   { 0, kFeedback, 0.3f },
                   { 50, kInGain, 0.8f },
                   { 90, kOutGain, 0.2f },
                   { 120, kFilterFreq, 0.96f } },
      .level = 3.0f },
    { .name = "TempoLockWithPlayHead",
      .digest = "c1d9cc9ba13a414b",
      .changes = { { 0, kTimeLock, 1.0f },
                   { 0, kTime, 0.35f },
                   { 100, kTimeLock, 0.0f },
                   { 150, kTimeLock, 1.0f } },
      .frames = 60000,
      .tempi = { { 0, 120.0 }, { 60, 97.5 }, { 130, std::nullopt }, { 170, 140.0 } } },
    { .name = "MidiNotesPickSteps",
      .digest = "63ab1d95aa1dcaa8",
      .changes = { { 0, kDensity, 0.8f }, { 0, kOctaveVari, 0.3f } },
      .frames = 72000,
      .notes = { { 10, 0x90, 60, 100 },
                 { 30, 0x90, 64, 90 },
                 { 50, 0x90, 79, 80 },
                 { 90, 0x80, 64, 0 },
                 { 120, 0x90, 55, 0 },
                 { 150, 0x91, 70, 1 },
                 { 200, 0xb0, 123, 0 },
                 { 230, 0x90, 62, 64 } },
      .seed = 987654321u },
    { .name = "MidiNotesEqualTempered",
      .digest = "bf598077fcdaf37d",
      .changes = { { 0, kJust, 0.0f }, { 0, kDensity, 0.9f } },
      .notes = { { 0, 0x90, 61, 100 }, { 0, 0x90, 66, 100 }, { 40, 0x90, 71, 100 } },
      .seed = 42 },
    { .name = "ResetMidRender",
      .digest = "8fab7426be89f2a5",
      .changes = { { 0, kDensity, 0.8f } },
      .resets = { 60, 61, 130 } },
    { .name = "Rate44100",
      .digest = "1a5107b4610353e1",
      .changes = { { 0, kDensity, 0.7f } },
      .rate = 44100.0 },
    { .name = "Rate96000Block1024",
      .digest = "d842b1cbf20f1ac9",
      .changes = { { 0, kDensity, 0.9f } },
      .blocks = { 1024 },
      .rate = 96000.0,
      .frames = 96000 },
};

// The suite gets its name, the case type, the cases and render.
ZT_GOLDEN_RENDER_SUITE (BrimmelGoldenRender, GoldenCase, kCases, render);
} // namespace
