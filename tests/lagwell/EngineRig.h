#pragma once

#include "lagwell/DelayEngine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace lagwell::test
{
inline constexpr double kRate = 48000.0;

/** Normalised "time" for a base delay of `samples` samples at 48 kHz. */
inline float timeForDelay (double samples)
{
    return static_cast<float> ((std::log2 (samples / kRate) + 9.965784) / 12.28771);
}

/** One engine and the parameter store around it, driven the way the processor drives it. */
struct EngineRig
{
    EngineRig()
    {
        for (std::size_t i = 0; i < store.size(); ++i)
            store[i].store (kParameters[i].normalisedDefault);
    }

    void set (ParameterIndex index, float value) { store[index].store (value); }

    /** Processes the channels in place, in blocks of `block` samples. */
    void run (std::vector<std::vector<float>>& io, int block = 256)
    {
        const auto length = io.empty() ? 0 : static_cast<int> (io[0].size());
        for (int done = 0; done < length; done += block)
        {
            const int n = std::min (block, length - done);
            std::vector<float*> channels;
            for (auto& channel : io)
                channels.push_back (channel.data() + done);
            const auto count = static_cast<int> (channels.size());
            engine->process ({ channels.data(), count, count, n }, DelayEngine::Store (store),
                             { bpm, sampleRate });
        }
    }

    /** Runs `samples` samples of silence through `numChannels` channels and returns the output. */
    std::vector<std::vector<float>> silence (int samples, int numChannels = 2)
    {
        std::vector<std::vector<float>> io (static_cast<std::size_t> (numChannels),
                                            std::vector<float> (static_cast<std::size_t> (samples)));
        run (io);
        return io;
    }

    /** Lets the block ramps reach the stored values (a block of no samples). */
    void settle() { engine->process ({}, DelayEngine::Store (store), { bpm, sampleRate }); }

    /** Sets the one-head, no-feedback, fully wet path whose output is the line read back once. */
    void plainDelay()
    {
        set (kFeedback, 0.0f);
        set (kWetDry, 1.0f);
        set (kModDepth, 0.0f);
        set (kEnvelopeMod, 0.0f);
        set (kLowpassFreq, 1.0f);
        set (kTwoHead, 0.0f);
    }

    std::array<std::atomic<float>, kNumParameters> store;
    std::unique_ptr<DelayEngine> engine = std::make_unique<DelayEngine> (20260704);
    std::optional<double> bpm;
    double sampleRate = kRate;
};

/** Index of the sample with the largest magnitude. */
inline std::size_t loudest (std::span<const float> signal)
{
    const auto it = std::max_element (signal.begin(), signal.end(),
                                      [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return static_cast<std::size_t> (it - signal.begin());
}
} // namespace lagwell::test
