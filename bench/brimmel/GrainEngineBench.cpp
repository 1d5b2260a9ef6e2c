#include "bench/StereoBlocks.h"
#include "brimmel/BrimmelParameters.h"
#include "brimmel/GrainEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using zt::bench::kBlock;
using zt::bench::kRate;

/** Stereo blocks of 256 frames at 48 kHz, at the plug-in's defaults or with "density" at 200 % so that all
    eight voices sound; a few seconds run first so the recordings and the voices are in steady use. */
void grainEngineStereo (benchmark::State& state, float density)
{
    auto engine = std::make_unique<brimmel::GrainEngine>();
    std::array<std::atomic<float>, brimmel::kNumParameters> store;
    for (std::size_t i = 0; i < store.size(); ++i)
        store[i].store (brimmel::kParameters[i].normalisedDefault);
    store[brimmel::kDensity].store (density);

    zt::bench::StereoBlocks blocks;
    const auto block = [&]
    {
        engine->process ({ blocks.fill(), 2, 2, kBlock }, brimmel::GrainEngine::Store (store),
                         { std::nullopt, kRate });
    };
    for (int warm = 0; warm < 1000; ++warm)
        block();

    for (auto _ : state)
    {
        block();
        blocks.keep();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}
} // namespace

BENCHMARK_CAPTURE (grainEngineStereo, DefaultParameters, 0.4f);
BENCHMARK_CAPTURE (grainEngineStereo, AllVoicesBusy, 1.0f);
