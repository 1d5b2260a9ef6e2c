/*
 * Checks the hint text helpers: withoutTrailingZeros drops zeros after the point, a bare point and
 * the sign of a zero, and leaves text without a point as given. hintText joins name, value and
 * unit with spaces and drops an empty unit.
 */
#include "lookandfeel/ControlHints.h"

#include <gtest/gtest.h>

namespace
{
TEST (ControlHints, NumbersLoseTheirTrailingZerosAndAZeroItsSign)
{
    const struct
    {
        const char* number;
        const char* shown;
    } rows[] {
        { "64.00", "64" }, { "425.50", "425.5" },   { "-3.20", "-3.2" }, { "0.05", "0.05" }, { "-0.00", "0" },
        { "100", "100" },  { "20000.00", "20000" }, { "1.0", "1" },      { "-10.0", "-10" }, { "nan", "nan" },
        { "", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (zt::withoutTrailingZeros (row.number), row.shown) << row.number;
}

TEST (ControlHints, HintIsNameValueAndUnitWhereThereIsOne)
{
    EXPECT_EQ (zt::hintText ("feedback", "64", "%"), "feedback 64 %");
    EXPECT_EQ (zt::hintText ("time", "425.5", "ms"), "time 425.5 ms");
    EXPECT_EQ (zt::hintText ("color", "0.5", {}), "color 0.5");
}
} // namespace
