// The tail tamblor reports against the sound an impulse leaves in it.

#include "TailRender.h"
#include "tamblor/TamblorAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamblor;
using zt::test::TailCase;

// Each case pairs a label with parameter values to set before the impulse; an empty list keeps
// every default.
const TailCase kCases[] = {
    { "defaults: 1 s, 15 %", {} },
    { "0.32 s, whole-segment crossfade", { { kFlipTime, 0.25f }, { kOverlap, 1.0f } } },
    { "0.1 s, no crossfade", { { kFlipTime, 0.0f }, { kOverlap, 0.0f } } },
    { "3.2 s, 50 %", { { kFlipTime, 0.75f }, { kOverlap, 0.5f } } },
    { "tempo lock without a host tempo", { { kTempoLock, 1.0f }, { kFlipTime, 0.4f } } },
    { "output at -20 dB", { { kOutGain, 0.0f } } },
};

class FlipTail : public ::testing::TestWithParam<TailCase>
{
};

TEST_P (FlipTail, SilentAfterTheReportedTail)
{
    // The lambda builds a new TamblorAudioProcessor each time it is called and returns it as a
    // zt::FrameProcessor pointer, which is the type measureTail takes.
    const auto m = zt::test::measureTail (
        [] { return std::unique_ptr<zt::FrameProcessor> (std::make_unique<TamblorAudioProcessor>()); },
        GetParam());
    zt::test::printTail ("tamblor", GetParam(), m);
    ASSERT_TRUE (std::isfinite (m.reported)) << "a reverser plays what it recorded and nothing more";
    // The measured tail must fit inside the reported one, and must also be above zero so that a
    // processor giving no sound at all cannot pass.
    EXPECT_LE (m.measured, m.reported) << "sound after the reported tail";
    EXPECT_GT (m.measured, 0.0);
}

// ValuesIn runs the test once for each entry of kCases.
INSTANTIATE_TEST_SUITE_P (Settings, FlipTail, ::testing::ValuesIn (kCases), zt::test::tailCaseName);
} // namespace
