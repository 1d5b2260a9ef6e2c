#include "brimmel/BrimmelParameters.h"
#include "brimmel/GrainEngine.h"
#include "lagwell/DelayEngine.h"
#include "lagwell/DelayParameters.h"
#include "lagwell/ModulationSection.h"
#include "tamblor/FlipEngine.h"
#include "tamblor/TamblorParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Three seconds: every engine at its defaults plays back what it recorded within that time. */
constexpr int kListenBlocks = 300;

/** One engine behind its parameter store, processing stereo blocks the way its processor does. */
template <typename Engine, std::size_t N>
struct Rig
{
    explicit Rig (std::span<const zt::ParameterSpec, N> specsIn)
        : specs (specsIn)
    {
        defaults();
    }

    void defaults()
    {
        for (std::size_t i = 0; i < N; ++i)
            store[i].store (specs[i].normalisedDefault);
    }

    /** Stores the value in one parameter, or in every one for index -1. */
    void upset (int index, float value)
    {
        for (std::size_t i = 0; i < N; ++i)
            if (index < 0 || static_cast<int> (i) == index)
                store[i].store (value);
    }

    /** A stereo block at 120 bpm, as the processor hands it over. */
    void process (float* const* channels, int n)
    {
        engine.process ({ channels, 2, 2, n }, typename Engine::Store (store), { 120.0, kRate });
    }

    std::array<float, 4> meters() const
    {
        return { engine.inPeakLeft(), engine.inPeakRight(), engine.outPeakLeft(), engine.outPeakRight() };
    }

    std::span<const zt::ParameterSpec, N> specs;
    std::array<std::atomic<float>, N> store;
    Engine engine;
};

struct TamblorRig final : Rig<tamblor::FlipEngine, tamblor::kNumParameters>
{
    TamblorRig()
        : Rig (tamblor::kParameters)
    {
    }
};

struct LagwellRig final : Rig<lagwell::DelayEngine, lagwell::kNumParameters>
{
    LagwellRig()
        : Rig (lagwell::kParameters)
    {
        store[lagwell::kFeedback].store (0.45f);
    }
};

struct BrimmelRig final : Rig<brimmel::GrainEngine, brimmel::kNumParameters>
{
    BrimmelRig()
        : Rig (brimmel::kParameters)
    {
        store[brimmel::kFeedback].store (0.45f);
    }
};

/** What goes wrong for one block before everything is ordinary again. */
struct Upset
{
    const char* name;
    float input;     // one sample of each channel in the upset block
    float parameter; // every parameter during the upset block, when touchesParameters
    bool touchesParameters;
    int onlyParameter = -1; // the one parameter upset, or -1 for all
};

const Upset kUpsets[] = {
    { "NaNInput", kNaN, 0.0f, false },
    { "InfiniteInput", kInf, 0.0f, false },
    { "NegativeInfiniteInput", -kInf, 0.0f, false },
    { "HugeInput", 3e38f, 0.0f, false },
    { "NaNParameters", 0.5f, kNaN, true },
    { "InfiniteParameters", 0.5f, kInf, true },
    { "HugeParameters", 0.5f, 1e30f, true },
    { "NegativeHugeParameters", 0.5f, -1e30f, true },
};

/** Plays a second of a sine, one upset block, then three seconds of the sine with every parameter back at
    its default (and then adjusted within range); from the second block after the upset on, output and
    meters must be finite. */
template <typename MakeRig, typename Adjust>
void expectRecovery (MakeRig makeRig, const Upset& upset, Adjust adjust)
{
    auto rig = makeRig();
    std::vector<float> left (kBlock), right (kBlock);
    float* channels[] = { left.data(), right.data() };
    long long phase = 0;
    const auto sine = [&]
    {
        for (int i = 0; i < kBlock; ++i, ++phase)
            left[static_cast<std::size_t> (i)] = right[static_cast<std::size_t> (i)] =
                0.5f * std::sin (0.031f * static_cast<float> (phase % 100000));
    };

    for (int b = 0; b < 100; ++b)
    {
        sine();
        rig->process (channels, kBlock);
    }

    sine();
    left[17] = right[17] = upset.input;
    if (upset.touchesParameters)
        rig->upset (upset.onlyParameter, upset.parameter);
    rig->process (channels, kBlock);
    rig->defaults();
    adjust (*rig);

    for (int b = 0; b < kListenBlocks; ++b)
    {
        sine();
        rig->process (channels, kBlock);
        if (b == 0)
            continue;
        bool finite = true;
        for (int i = 0; i < kBlock; ++i)
            finite = finite && std::isfinite (left[static_cast<std::size_t> (i)]) &&
                     std::isfinite (right[static_cast<std::size_t> (i)]);
        ASSERT_TRUE (finite) << upset.name << ": output not finite " << b << " blocks after the upset";
        for (const float meter : rig->meters())
            ASSERT_TRUE (std::isfinite (meter)) << upset.name << ": meter stuck " << b << " blocks after";
    }
}

template <typename MakeRig>
void expectRecovery (MakeRig makeRig, const Upset& upset)
{
    expectRecovery (makeRig, upset, [] (auto&) {});
}

class Recovery : public ::testing::TestWithParam<Upset>
{
};

TEST_P (Recovery, TamblorPlaysFiniteAgainFromTheSecondOrdinaryBlock)
{
    expectRecovery ([] { return std::make_unique<TamblorRig>(); }, GetParam());
}

TEST_P (Recovery, LagwellPlaysFiniteAgainFromTheSecondOrdinaryBlock)
{
    expectRecovery ([] { return std::make_unique<LagwellRig>(); }, GetParam());
}

TEST_P (Recovery, BrimmelPlaysFiniteAgainFromTheSecondOrdinaryBlock)
{
    expectRecovery ([] { return std::make_unique<BrimmelRig>(); }, GetParam());
}

TEST (Recovery, TamblorPlaysAHugeRecordedSampleBackFiniteAtFullOutputGain)
{
    const Upset hugeGainedInput { "HugeGainedInput", 3e38f, 0.5f, true, tamblor::kInGain };
    expectRecovery ([] { return std::make_unique<TamblorRig>(); }, hugeGainedInput,
                    [] (TamblorRig& rig) { rig.store[tamblor::kOutGain].store (1.0f); });
}

TEST (Recovery, BrimmelGrainDrawnFromANaNPanSpreadNeverSounds)
{
    const Upset nanPanSpread { "NaNPanSpread", 0.5f, kNaN, true, brimmel::kPanVari };
    expectRecovery ([] { return std::make_unique<BrimmelRig>(); }, nanPanSpread);
}

TEST (Recovery, LagwellEnvelopeFollowerForgetsNaNAndInfiniteInput)
{
    for (const float upset : { kNaN, kInf })
    {
        lagwell::ModulationSection modulation (lagwell::Waveforms::shared(), 1);
        lagwell::ModulationControls controls;
        controls.envelope = 0.5f;
        controls.sampleRate = kRate;
        modulation.step (upset, upset, controls);

        // A full ring of 0.1 in both channels reads 6 x 0.5 x 0.2.
        float envelope = 0.0f;
        for (int i = 0; i < 16384; ++i)
            envelope = modulation.step (0.1f, 0.1f, controls).envelope;
        EXPECT_NEAR (envelope, 0.6f, 1e-3f) << "after " << upset;
    }
}

INSTANTIATE_TEST_SUITE_P (Upsets, Recovery, ::testing::ValuesIn (kUpsets),
                          [] (const ::testing::TestParamInfo<Upset>& row)
                          { return std::string (row.param.name); });
} // namespace
