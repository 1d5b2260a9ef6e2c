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
constexpr int kBlock = 256;
constexpr double kRate = 48000.0;

/** Stereo blocks of 256 frames at 48 kHz, at the plug-in's defaults or with "density" at 200 % so that all
    eight voices sound; a few seconds run first so the recordings and the voices are in steady use. */
void grainEngineStereo (benchmark::State& state, float density)
{
    auto engine = std::make_unique<brimmel::GrainEngine>();
    engine->prepare (kRate, kBlock);
    std::array<std::atomic<float>, brimmel::kNumParameters> store;
    for (std::size_t i = 0; i < store.size(); ++i)
        store[i].store (brimmel::kParameters[i].normalisedDefault);
    store[brimmel::kDensity].store (density);

    std::vector<float> source (2 * kBlock);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = 0.5f * std::sin (0.05f * static_cast<float> (i));
    std::vector<float> left (kBlock);
    std::vector<float> right (kBlock);
    float* channels[] = { left.data(), right.data() };

    const auto block = [&]
    {
        std::copy (source.begin(), source.begin() + kBlock, left.begin());
        std::copy (source.begin() + kBlock, source.end(), right.begin());
        engine->process (channels, 2, 2, kBlock, brimmel::GrainEngine::Store (store), std::nullopt, kRate);
    };
    for (int warm = 0; warm < 1000; ++warm)
        block();

    for (auto _ : state)
    {
        block();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}
} // namespace

BENCHMARK_CAPTURE (grainEngineStereo, DefaultParameters, 0.4f);
BENCHMARK_CAPTURE (grainEngineStereo, AllVoicesBusy, 1.0f);
