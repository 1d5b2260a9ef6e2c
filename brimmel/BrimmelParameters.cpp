/*
 * Defines the parameter table, one row for each of the thirty parameters, whose position fixes the
 * parameter's index. Each row gives the name, the range and default in user units, and the
 * default's normalised value. It also gives the function pair that maps a normalised 0 to 1 value
 * to user units and back, then a text column and a notification flag. The helpers below are those
 * mappings: logarithmic for delay time and cutoff, linear for the rest. Each pair is arranged so
 * that the normalised default turns into the default in user units.
 */
#include "brimmel/BrimmelParameters.h"

#include <cmath>

namespace brimmel
{
namespace
{
/** Delay time in milliseconds, 10 to 10000 on a power-of-ten curve. */
float toMilliseconds (float v)
{
    // 0 gives 1000 × 10^-2 = 10 ms and 1 gives 1000 × 10 = 10000 ms. The default 0.3 gives 1000 ×
    // 10^-1.1, which is about 79.4 ms.
    return 1000.0f * std::pow (10.0f, 3.0f * v - 2.0f);
}

float fromMilliseconds (float ms)
{
    // 0.33333334 is the float nearest to one third. For example, 100 ms gives (log10 (0.1) + 2) /
    // 3, which is about 0.333, and 10000 ms gives 1.
    return (std::log10 (ms * 0.001f) + 2.0f) * 0.33333334f;
}

/** Percent of 0 to 200, for "feedback" and "density". */
float toDoublePercent (float v)
{
    // Linear: the density default of 0.4 gives 80 %, and 1 gives 200 %.
    return 200.0f * v;
}

float fromDoublePercent (float percent)
{
    // 0.005 is 1 / 200, so 80 % goes back to 0.4.
    return percent * 0.005f;
}

/** Grain length, 0 to 50 percent of the delay time. */
float toHalfPercent (float v)
{
    // The default 0.2 gives 10 % of the delay time.
    return 50.0f * v;
}

float fromHalfPercent (float percent)
{
    // 0.02 is 1 / 50, so 10 % goes back to 0.2.
    return percent * 0.02f;
}

/** Whole octaves of transposition, -4 to +4. */
float toOctaves (float v)
{
    // 0 gives -4 octaves, 0.5 gives 0 and 1 gives +4, so each octave takes 0.125 of the normalised
    // range.
    return 8.0f * v - 4.0f;
}

float fromOctaves (float octaves)
{
    // 0.125 is 1 / 8. For example, +1 octave gives 5 × 0.125 = 0.625.
    return (octaves + 4.0f) * 0.125f;
}

/** Random octave spread, 0 to 2 octaves. */
float toOctaveSpread (float v)
{
    // 0.5 gives 1 octave of spread.
    return 2.0f * v;
}

float fromOctaveSpread (float octaves)
{
    // This is the exact inverse of toOctaveSpread, so 1 octave gives 0.5.
    return octaves * 0.5f;
}

/** log10 (20) to six places: the cutoff runs from 20 Hz to 20 kHz (its text at the top reads 20000.00). */
constexpr double kLog20 = 1.30103;

float toHertz (float v)
{
    // This is worked in double: 0 gives 10^1.30103, about 20 Hz, and 1 gives 10^4.30103, about
    // 20000 Hz.
    return static_cast<float> (std::pow (10.0, 3.0 * static_cast<double> (v) + kLog20));
}

float fromHertz (float hz)
{
    // The inverse: 20000 Hz gives (4.30103 - 1.30103) / 3, which is about 1, the cutoff's default.
    return static_cast<float> ((std::log10 (static_cast<double> (hz)) - kLog20) * 0.33333334);
}

using zt::fromDecibels;
using zt::fromPercent;
using zt::toDecibels;
using zt::toPercent;
using zt::unmapped;
} // namespace

// clang-format off
const std::array<zt::ParameterSpec, kNumParameters> kParameters { {
    // name          min      max       default   normalised to scaled         to normalised        text notifies
    { "time",        10.0f,   10000.0f, 79.4f,    0.3f,      toMilliseconds,   fromMilliseconds,    2,   true },
    { "timevari",    0.0f,    100.0f,   50.0f,    0.5f,      toPercent,        fromPercent,         2,   true },
    { "feedback",    0.0f,    200.0f,   0.0f,     0.0f,      toDoublePercent,  fromDoublePercent,   2,   true },
    { "grainsize",   0.0f,    50.0f,    10.0f,    0.2f,      toHalfPercent,    fromHalfPercent,     2,   true },
    { "panvari",     0.0f,    100.0f,   0.0f,     0.0f,      toPercent,        fromPercent,         2,   true },
    { "density",     0.0f,    200.0f,   80.0f,    0.4f,      toDoublePercent,  fromDoublePercent,   2,   true },
    { "gstartvari",  0.0f,    100.0f,   0.0f,     0.0f,      toPercent,        fromPercent,         2,   true },
    { "octave",      -4.0f,   4.0f,     0.0f,     0.5f,      toOctaves,        fromOctaves,         2,   true },
    { "octavevari",  0.0f,    2.0f,     0.0f,     0.0f,      toOctaveSpread,   fromOctaveSpread,    2,   true },
    { "reversal",    0.0f,    100.0f,   50.0f,    0.5f,      toPercent,        fromPercent,         2,   true },
    { "timelock",    0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "just",        0.0f,    1.0f,     1.0f,     1.0f,      unmapped,         unmapped,            2,   true },
    { "filterfreq",  20.0f,   20000.0f, 20000.0f, 1.0f,      toHertz,          fromHertz,           2,   true },
    { "filterreson", 0.0f,    100.0f,   0.0f,     0.0f,      toPercent,        fromPercent,         2,   true },
    { "p0",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p1",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p2",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p3",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p4",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p5",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p6",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p7",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p8",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p9",          0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p10",         0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "p11",         0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "color",       0.0f,    1.0f,     0.0f,     0.0f,      unmapped,         unmapped,            2,   true },
    { "wetdry",      0.0f,    100.0f,   50.0f,    0.5f,      toPercent,        fromPercent,         2,   true },
    { "ingain",      -20.0f,  20.0f,    0.0f,     0.5f,      toDecibels,       fromDecibels,        2,   true },
    { "outgain",     -20.0f,  20.0f,    0.0f,     0.5f,      toDecibels,       fromDecibels,        2,   true },
} };
// clang-format on
} // namespace brimmel
