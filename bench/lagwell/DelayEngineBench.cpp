#include "bench/StereoBlocks.h"
#include "lagwell/DelayAudioProcessor.h"
#include "lagwell/DelayEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using zt::bench::kBlock;
using zt::bench::kRate;

using Settings = std::vector<std::pair<lagwell::ParameterIndex, float>>;

/** Stereo blocks of 256 frames at 48 kHz through an engine that has settled on the given settings. */
void delayEngineStereo (benchmark::State& state, const Settings& settings)
{
    std::array<std::atomic<float>, lagwell::kNumParameters> store;
    for (std::size_t i = 0; i < store.size(); ++i)
        store[i].store (lagwell::kParameters[i].normalisedDefault);
    for (const auto& [index, value] : settings)
        store[index].store (value);
    const lagwell::DelayEngine::Store parameters (store);

    auto engine = std::make_unique<lagwell::DelayEngine>();
    zt::bench::StereoBlocks blocks;

    // A second of audio first, so the time glide is over and the line holds signal.
    for (int i = 0; i < 200; ++i)
        engine->process ({ blocks.current(), 2, 2, kBlock }, parameters, { 120.0, kRate });

    for (auto _ : state)
    {
        engine->process ({ blocks.fill(), 2, 2, kBlock }, parameters, { 120.0, kRate });
        blocks.keep();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}

const Settings kTwoHeadsFullModulation { { lagwell::kTwoHead, 1.0f },   { lagwell::kModDepth, 1.0f },
                                         { lagwell::kModSpeed, 0.6f },  { lagwell::kModShape, 1.0f / 6.0f },
                                         { lagwell::kModPhase, 0.75f }, { lagwell::kEnvelopeMod, 0.5f },
                                         { lagwell::kFeedback, 0.3f },  { lagwell::kLowpassFreq, 0.8f } };

const Settings kFrozen { { lagwell::kFreeze, 1.0f }, { lagwell::kWetDry, 1.0f } };

/** A new plug-in instance; the first one in the process also builds the shared waveform tables. */
void newInstance (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<lagwell::DelayAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
} // namespace

// Registered first, so it runs before anything else has built the tables.
BENCHMARK (newInstance)->Name ("firstInstance")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (newInstance)->Name ("laterInstance")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (delayEngineStereo, Defaults, Settings {});
BENCHMARK_CAPTURE (delayEngineStereo, TwoHeadsFullModulation, kTwoHeadsFullModulation);
BENCHMARK_CAPTURE (delayEngineStereo, Freeze, kFrozen);
