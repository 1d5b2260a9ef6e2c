#include "tamblor/FlipEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr int kBlock = 256;
constexpr double kRate = 48000.0;

/** Stereo blocks of 256 frames at 48 kHz; with `rampEveryBlock` the targets alternate, so every block ramps
    all four parameters and recomputes the gains and the segment length on every sample. */
void flipEngineStereo (benchmark::State& state, bool rampEveryBlock)
{
    auto engine = std::make_unique<tamblor::FlipEngine>();
    const std::atomic<float> tempoLock { 0.0f };

    std::vector<float> source (2 * kBlock);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = 0.5f * std::sin (0.05f * static_cast<float> (i));
    std::vector<float> left (kBlock);
    std::vector<float> right (kBlock);
    float* channels[] = { left.data(), right.data() };

    const tamblor::FlipTargets defaults;
    const tamblor::FlipTargets moved { 0.55f, 0.2f, 0.55f, 0.45f };
    bool odd = false;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.begin() + kBlock, left.begin());
        std::copy (source.begin() + kBlock, source.end(), right.begin());
        odd = !odd;
        engine->process (channels, 2, kBlock, rampEveryBlock && odd ? moved : defaults, tempoLock,
                         std::nullopt, kRate);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}
} // namespace

BENCHMARK_CAPTURE (flipEngineStereo, DefaultParameters, false);
BENCHMARK_CAPTURE (flipEngineStereo, RampInProgress, true);
