// The tail lagwell reports against the sound an impulse leaves in it.

#include "lagwell/DelayAudioProcessor.h"
#include "TailRender.h"

#include <gtest/gtest.h>

namespace
{
using namespace lagwell;
using zt::test::TailCase;

// Each case names its settings and lists normalised values. Feedback maps 0..1 onto 0..200 %, so
// 0.25 is 50 % and 0.45 is 90 %. Only the freeze case has a second list, which its name says takes
// effect after the impulse.
const TailCase kCases[] = {
    { "defaults", {} },
    { "feedback 50 %, 166 ms", { { kFeedback, 0.25f }, { kTime, 0.6f } } },
    { "feedback 90 %, no resonance, low-pass off",
      { { kFeedback, 0.45f }, { kResonance, 0.0f }, { kLowpassFreq, 1.0f } } },
    { "feedback 60 %, full modulation depth at 2 Hz",
      { { kFeedback, 0.3f }, { kModDepth, 1.0f }, { kModSpeed, 0.7f } } },
    { "feedback 150 % kept from growing by a 20 Hz low-pass and a 2 kHz high-pass",
      { { kFeedback, 0.75f },
        { kFeedbackPolarity, 1.0f },
        { kLowpassFreq, 0.0f },
        { kResonance, 0.0f },
        { kHipassFreq, 1.0f } } },
    { "two heads, envelope, feedback 40 %",
      { { kFeedback, 0.2f }, { kTwoHead, 1.0f }, { kEnvelopeMod, 1.0f } } },
    { "dry only", { { kFeedback, 0.45f }, { kWetDry, 0.0f } } },
    { "feedback 90 % at the default resonance sings for ever", { { kFeedback, 0.45f } } },
    { "feedback 200 %", { { kFeedback, 1.0f }, { kFeedbackPolarity, 1.0f } } },
    { "freeze after the impulse", { { kFreeze, 0.0f }, { kWetDry, 1.0f } }, { { kFreeze, 1.0f } } },
};

class DelayTail : public ::testing::TestWithParam<TailCase>
{
};

TEST_P (DelayTail, SilentAfterTheReportedTailAndEndlessOnlyWhenItNeverDecays)
{
    // Passes a factory that makes a new processor rather than a processor itself.
    const auto m = zt::test::measureTail (
        [] { return std::unique_ptr<zt::FrameProcessor> (std::make_unique<DelayAudioProcessor>()); },
        GetParam());
    zt::test::printTail ("lagwell", GetParam(), m);
    // A finite report must not be exceeded by the measured tail. An endless one passes only if
    // sound still reaches 1e-6 late in the render.
    if (std::isfinite (m.reported))
        EXPECT_LE (m.measured, m.reported) << "sound after the reported tail";
    else
        EXPECT_GE (m.lateLevel, 1.0e-6)
            << "reported endless, but the sound died within " << m.renderedSeconds << " s";
}

// tailCaseName names each instance after its case.
INSTANTIATE_TEST_SUITE_P (Settings, DelayTail, ::testing::ValuesIn (kCases), zt::test::tailCaseName);
} // namespace
