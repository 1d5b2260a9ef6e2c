#pragma once

#include "frame/FrameProcessor.h"

#include <gtest/gtest.h>

namespace zt::test
{
/** What a fresh processor answers hosts for one parameter index. */
struct ParameterAnswers
{
    const char* name;
    float min, max, scaledDefault, normalisedDefault;
    const char* text;
};

/** Checks every index-based answer a fresh processor gives for one index, out-of-range ones included. */
inline void expectAnswers (FrameProcessor& p, int index, const ParameterAnswers& expected)
{
    SCOPED_TRACE (testing::Message() << "index " << index << " (" << expected.name << ")");
    EXPECT_EQ (p.getParameterName (index), expected.name);
    EXPECT_EQ (p.getParameterMin (index), expected.min);
    EXPECT_EQ (p.getParameterMax (index), expected.max);
    EXPECT_EQ (p.getParameterDefault (index), expected.scaledDefault);
    EXPECT_EQ (p.getParameterDefaultValue (index), expected.normalisedDefault);
    EXPECT_EQ (p.getParameter (index), expected.normalisedDefault);
    EXPECT_EQ (p.getParameterText (index), expected.text);
}
} // namespace zt::test
