/*
 * Checks the text a large knob prints for each slider name and the number-formatting helpers that
 * text is built from: fixed decimals, six-significant-digit general form, integers cut toward
 * zero, and the averaging slider's shown value. A parameterised suite sends rows of name, value
 * and expected text through largeKnobReadout. The plain tests then push each helper to its edges:
 * half-way rounding, tiny negatives, NaN, infinity and magnitudes beyond 64-bit integers.
 */
#include "lookandfeel/Readouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One case: a slider name, a value and the exact text expected. Rows that differ from others only
// in letter case expect the same format.
struct ReadoutRow
{
    const char* name;
    double value;
    const char* text;
};

class LargeKnobReadout : public ::testing::TestWithParam<ReadoutRow>
{
};

TEST_P (LargeKnobReadout, PrintsTheTextOfItsName)
{
    const auto& row = GetParam();
    // The third argument is the pitch text. The pitchslider row expects it back unchanged whatever
    // the value.
    EXPECT_EQ (zt::largeKnobReadout (row.name, row.value, "+7 st"), juce::String (row.text))
        << row.name << " at " << row.value;
}

// The rows fix where each form switches. On timeslider, 999.96 rounds to 1000.0 but keeps the
// plain form, while 1000.0 prints 1.0s. On ratioslider, 0.5 prints the inverse first (2.0:1). On
// feedbackslider, 9.999 gets two decimals and prints 10.00, while 10.0 itself gets one.
INSTANTIATE_TEST_SUITE_P (
    ByName, LargeKnobReadout,
    ::testing::Values (
        ReadoutRow { "timeslider", 999.96, "1000.0" }, ReadoutRow { "timeslider", 1000.0, "1.0s" },
        ReadoutRow { "TimeSlider", 2500.0, "2.5s" }, ReadoutRow { "freqslider", 1500.0, "1.5k" },
        ReadoutRow { "freqslider", 20.0, "20.0" }, ReadoutRow { "filterhifreqslider", 1500.0, "1.5k" },
        ReadoutRow { "FilterLoFreqSlider", 15000.0, "15.0k" }, ReadoutRow { "ratioslider", 0.5, "2.0:1" },
        ReadoutRow { "ratioslider", 1.0, "1:1.0" }, ReadoutRow { "ratioslider", 4.0, "1:4.0" },
        ReadoutRow { "lfoshapeslider", 0.5, "ramp" }, ReadoutRow { "lfoshapeslider", 3.99, "square" },
        ReadoutRow { "lfoshapeslider", 4.0, "rand" }, ReadoutRow { "lfoshapeslider3", 1.5, "tri" },
        ReadoutRow { "lfoshapeslider3", 2.0, "rand" }, ReadoutRow { "lfoshapeslider6", 0.0, "sine" },
        ReadoutRow { "lfoshapeslider6", 3.5, "ramp+" }, ReadoutRow { "lfoshapeslider6", 4.0, "ramp-" },
        ReadoutRow { "lfoshapeslider6", 9.0, "rand" }, ReadoutRow { "bandsslider", 6.0, "4" },
        ReadoutRow { "bandsslider", 16.0, "16" }, ReadoutRow { "responseslider", 1234567.0, "1.23457e+06" },
        ReadoutRow { "voicesslider", 2.5, "2.5" }, ReadoutRow { "rateslider", 3.14159, "3.14" },
        ReadoutRow { "rateslider", 12.0, "12.00" }, ReadoutRow { "pitchslider", 5.0, "+7 st" },
        ReadoutRow { "feedbackslider", 9.999, "10.00" }, ReadoutRow { "feedbackslider", 10.0, "10.0" },
        ReadoutRow { "feedbackslider", -10.0, "-10.0" }, ReadoutRow { "feedbackslider", -9.5, "-9.50" },
        ReadoutRow { "", -0.001, "-0.00" }));

// Two rows show the rounding rules: -2.25 to one decimal gives -2.3 (half away from zero), and
// -0.001 to two decimals keeps its minus sign although every digit is zero.
TEST (FixedText, RoundsHalfAwayFromZeroAndKeepsTheSignOfTinyNegatives)
{
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } rows[] { { 3.14159, 2, "3.14" },        { 0.05, 1, "0.1" }, { 999.96, 1, "1000.0" },
               { -0.001, 2, "-0.00" },        { 0.0, 2, "0.00" }, { -2.25, 1, "-2.3" },
               { 123456.789, 2, "123456.79" } };
    for (const auto& row : rows)
        EXPECT_EQ (zt::fixedText (row.value, row.decimals), juce::String (row.text)) << row.value;
}

// 1e19 is past the largest 64-bit integer (about 9.22e18), so these values come back in general
// form rather than as fixed digits.
TEST (FixedText, FallsBackToGeneralFormWhereTheDigitsOutgrowSixtyFourBits)
{
    EXPECT_EQ (zt::fixedText (1e19, 1), "1e+19");
    EXPECT_EQ (zt::fixedText (-1e25, 2), "-1e+25");
    EXPECT_EQ (zt::fixedText (std::numeric_limits<double>::quiet_NaN(), 2), "nan");
    EXPECT_EQ (zt::fixedText (std::numeric_limits<double>::infinity(), 1), "inf");
}

TEST (GeneralText, WritesSixSignificantDigitsWithoutTrailingZeros)
{
    EXPECT_EQ (zt::generalText (16.0), "16");
    EXPECT_EQ (zt::generalText (2.5), "2.5");
    EXPECT_EQ (zt::generalText (1234567.0), "1.23457e+06");
    EXPECT_EQ (zt::generalText (0.0001), "0.0001");
    EXPECT_EQ (zt::generalText (0.00001), "1e-05");
}

TEST (IntegerText, DropsTheFractionTowardZero)
{
    EXPECT_EQ (zt::integerText (7.9), "7");
    EXPECT_EQ (zt::integerText (-7.9), "-7");
    EXPECT_EQ (zt::integerText (-20.0), "-20");
    EXPECT_EQ (zt::integerText (std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ (zt::integerText (1e300), "1e+300");
}

// 12 shows 8 and 16 stays 16, yet below 1 the rows expect 0.75 to show 1 and 0.2 to show 0.25.
// Zero, negatives and other slider names pass through unchanged, and the name matches whatever its
// case.
TEST (LinearSliderShownValue, AveragingShowsThePowerOfTwoBelow)
{
    const struct
    {
        const char* name;
        float value;
        float shown;
    } rows[] { { "averaging", 12.0f, 8.0f }, { "averaging", 0.75f, 1.0f },   { "AVERAGING", 16.0f, 16.0f },
               { "averaging", 0.2f, 0.25f }, { "fliplength", 12.0f, 12.0f }, { "averaging", 0.0f, 0.0f },
               { "averaging", -3.0f, -3.0f } };
    for (const auto& row : rows)
        EXPECT_EQ (zt::linearSliderShownValue (row.name, row.value), row.shown)
            << row.name << " " << row.value;
    // fixedText formats the shown value: 12 on averaging reaches it as 8 and prints 8.00.
    EXPECT_EQ (zt::fixedText (static_cast<double> (zt::linearSliderShownValue ("averaging", 12.0f)), 2),
               "8.00");
}
} // namespace
