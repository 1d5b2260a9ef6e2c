// The tail brimmel reports against the sound an impulse leaves in it.

#include "brimmel/BrimmelAudioProcessor.h"
#include "TailRender.h"

#include <gtest/gtest.h>

namespace
{
using namespace brimmel;
using zt::test::TailCase;

// Each case pairs a name with normalised parameter values; the defaults case passes an empty list.
// The names give the setting in user terms, so 0.25 on kFeedback is labelled 50 %.
const TailCase kCases[] = {
    { "defaults", {} },
    { "feedback 50 %", { { kFeedback, 0.25f } } },
    { "feedback 80 %, full pan spread", { { kFeedback, 0.4f }, { kPanVari, 1.0f } } },
    { "one octave up, steps 0 and 7, all reversed, start spread",
      { { kFeedback, 0.25f },
        { kOctave, 0.625f },
        { kStep0, 1.0f },
        { kStep0 + 7, 1.0f },
        { kReversal, 1.0f },
        { kGStartVari, 1.0f } } },
    { "resonant 500 Hz filter, feedback 30 %",
      { { kFeedback, 0.15f }, { kFilterFreq, 0.46f }, { kFilterReson, 0.9f } } },
    { "one second, big grains, density 200 %",
      { { kFeedback, 0.1f }, { kTime, 0.8f }, { kGrainSize, 1.0f }, { kDensity, 1.0f } } },
    { "dry only", { { kFeedback, 0.5f }, { kWetDry, 0.0f } } },
    { "feedback 200 %", { { kFeedback, 1.0f } } },
    { "feedback 100 %, grains in step, density 100 %",
      { { kFeedback, 0.5f }, { kTimeVari, 0.0f }, { kDensity, 0.5f }, { kReversal, 0.0f } } },
    { "feedback 200 %, full pan spread, density 200 %",
      { { kFeedback, 1.0f }, { kPanVari, 1.0f }, { kDensity, 1.0f } } },
};

// Fixture with no state of its own. INSTANTIATE_TEST_SUITE_P turns each kCases entry into one test
// named by tailCaseName.
class GrainTail : public ::testing::TestWithParam<TailCase>
{
};

TEST_P (GrainTail, SilentAfterTheReportedTailAndEndlessOnlyWhenItNeverDecays)
{
    // Hands measureTail a lambda that builds a new BrimmelAudioProcessor on each call, rather than
    // a processor instance.
    const auto m = zt::test::measureTail (
        [] { return std::unique_ptr<zt::FrameProcessor> (std::make_unique<BrimmelAudioProcessor>()); },
        GetParam());
    zt::test::printTail ("brimmel", GetParam(), m);
    // A finite reported tail must cover the measured one. An infinite or NaN report passes only if
    // the late level stays at or above 1e-6.
    if (std::isfinite (m.reported))
        EXPECT_LE (m.measured, m.reported) << "sound after the reported tail";
    else
        EXPECT_GE (m.lateLevel, 1.0e-6)
            << "reported endless, but the sound died within " << m.renderedSeconds << " s";
}

INSTANTIATE_TEST_SUITE_P (Settings, GrainTail, ::testing::ValuesIn (kCases), zt::test::tailCaseName);
} // namespace
