#include "brimmel/GrainTail.h"

#include "brimmel/GrainVoices.h"
#include "frame/TailLength.h"

#include <algorithm>
#include <cmath>

namespace brimmel
{
namespace
{
/** A recorded sample is overwritten after the recordings' length, so no grain reads it later. */
constexpr double kRingSamples = static_cast<double> (GrainVoices::kRingLength);

/** Largest magnitude the arctangent lets into a recording, with the offset added after it. */
constexpr double kRecordedPeak = 1.5707963267948966 + 1.0e-6;

/** Samples the Hermite read adds around a position. */
constexpr double kReadSlack = 3.0;
} // namespace

double tailSeconds (std::span<const std::atomic<float>, kNumParameters> store, double sampleRate) noexcept
{
    const auto v = [&store] (int i)
    { return static_cast<double> (store[static_cast<std::size_t> (i)].load (std::memory_order_relaxed)); };
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;

    // The largest transposition a grain can take: whole octaves, times the highest enabled scale step.
    const double power = std::trunc (8.0 * v (kOctave) - 4.0 + 2.0 * std::abs (v (kOctaveVari)));
    double step = 1.0;
    const auto& ratios = v (kJust) > 0.5 ? GrainVoices::kJustRatios : GrainVoices::kEqualRatios;
    for (int s = 0; s < kNumSteps; ++s)
        if (v (kStep0 + s) > 0.5)
            step = std::max (step, static_cast<double> (ratios[static_cast<std::size_t> (s)]));
    const double ratio = std::exp2 (power) * step;

    // One pass. Tempo lock rounds a delay up to at most twice itself.
    double delay = std::exp2 (8.965784 * v (kTime) - 5.643856) * fs + 2.0;
    if (v (kTimeLock) >= 0.5)
        delay *= 2.0;
    const double size = v (kGrainSize) > 0.0 ? v (kGrainSize) : 0.001;
    const double half = size * 0.5 * delay;
    const double density = v (kDensity);
    const double startSpread = std::abs (v (kGStartVari));
    const double lateStart = density > 0.0 ? startSpread * half / (8.0 * density) : 0.0;
    const double longest = half * (1.0 + startSpread);
    const double reach = delay * (ratio + std::abs (v (kTimeVari))) + lateStart + longest * (1.0 + ratio);
    const double pass = (std::isfinite (reach) ? std::min (reach, kRingSamples) : kRingSamples) + kReadSlack;

    // What the grains give back of a recording: each voice at most half of it, panned, under its window.
    // Where every grain reads at the same delay from the same moment (no delay or start spread) the
    // overlapping windows add up in step: on average half a window per overlapping grain, one whole window
    // at least. Otherwise they read different moments and add up in power only: three eighths of a
    // window's power per overlapping grain, one whole grain at least.
    const double overlap = std::clamp (8.0 * density, 0.0, static_cast<double> (GrainVoices::kNumVoices));
    const bool inStep = v (kTimeVari) == 0.0 && startSpread == 0.0;
    const double windows =
        inStep ? std::max (1.0, 0.5 * overlap + 1.0) : std::max (1.0, std::sqrt (0.375 * overlap));
    const double pan = 0.5 + 0.5 * std::abs (v (kPanVari));
    const double grainGain = 0.5 * pan * windows;
    // The first repeat can meet every overlapping window at once.
    const double firstGrains = 0.5 * pan * std::max (1.0, 0.5 * overlap + 1.0);

    const double wet = std::abs (v (kWetDry));
    const double outGain = std::pow (10.0, 2.0 * v (kOutGain) - 1.0);
    const double firstPeak = outGain * wet * firstGrains * kRecordedPeak;

    const double damping = (1.0 - v (kFilterReson)) * 1.314213562373095 + 0.1;
    if (!(damping > 0.0))
        return zt::tail::kInfinite; // a low-pass without damping rings for ever
    const bool filterOn = !(v (kFilterFreq) > 0.95);
    const double cutoff =
        filterOn ? std::min (std::pow (10.0, 3.0 * v (kFilterFreq) + 1.30103), fs * 0.5) : 0.0;
    const double loopGain = std::abs (2.0 * v (kFeedback)) * zt::tail::filterPeak (damping, cutoff, 0.0, fs) *
                            zt::tail::dcBlockerPeak (1.0 - 126.0 / fs) * grainGain;

    double ring = zt::tail::dcBlockerRingSamples (fs);
    if (filterOn)
        ring += zt::tail::ringSamples (damping, cutoff, fs);
    return zt::tail::loopTailSeconds (pass, loopGain, firstPeak, ring, fs);
}
} // namespace brimmel
