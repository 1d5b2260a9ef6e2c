#include "bench/StereoBlocks.h"
#include "tamblor/FlipEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

/** How a run sets the targets. */
enum class Setting
{
    defaults,
    fullOverlap,    // "overlap" 100 %: every sample of every segment crossfades
    rampEveryBlock, // the targets alternate, so every block ramps all four parameters and recomputes the
                    // gains and the segment length on every sample
};

/** Stereo blocks of 256 frames at 48 kHz. */
void flipEngineStereo (benchmark::State& state, Setting setting)
{
    auto engine = std::make_unique<tamblor::FlipEngine>();
    std::array<std::atomic<float>, tamblor::kNumParameters> defaults;
    std::array<std::atomic<float>, tamblor::kNumParameters> moved;
    for (std::size_t i = 0; i < defaults.size(); ++i)
    {
        defaults[i].store (tamblor::kParameters[i].normalisedDefault);
        moved[i].store (tamblor::kParameters[i].normalisedDefault);
    }
    moved[tamblor::kFlipTime].store (0.55f);
    moved[tamblor::kOverlap].store (0.2f);
    moved[tamblor::kInGain].store (0.55f);
    moved[tamblor::kOutGain].store (0.45f);
    if (setting == Setting::fullOverlap)
        defaults[tamblor::kOverlap].store (1.0f);
    const bool rampEveryBlock = setting == Setting::rampEveryBlock;

    zt::bench::StereoBlocks blocks;
    bool odd = false;

    for (auto _ : state)
    {
        odd = !odd;
        const tamblor::FlipEngine::Store store (rampEveryBlock && odd ? moved : defaults);
        engine->process ({ blocks.fill(), 2, 2, kBlock }, store, { std::nullopt, kRate });
        blocks.keep();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}
} // namespace

BENCHMARK_CAPTURE (flipEngineStereo, DefaultParameters, Setting::defaults);
BENCHMARK_CAPTURE (flipEngineStereo, FullOverlap, Setting::fullOverlap);
BENCHMARK_CAPTURE (flipEngineStereo, RampInProgress, Setting::rampEveryBlock);
