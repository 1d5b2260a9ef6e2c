#include "lagwell/DelayParameters.h"

#include <cmath>

namespace lagwell
{
namespace
{
/** Delay time in ms: 5000 to the power v (1 ms at 0, 5 s at 1). */
float timeToMilliseconds (float v)
{
    return 1000.0f * std::exp2 (12.2877102f * v - 9.96578407f);
}

float millisecondsToTime (float ms)
{
    return (std::log2 (ms * 0.001f) + 9.96578407f) * 0.0813821256f;
}

float toFeedbackPercent (float v)
{
    return 200.0f * v;
}

float fromFeedbackPercent (float percent)
{
    return percent * 0.005f;
}

/** Oscillator rate in Hz: 0.01 times 1000 to the power v. */
float speedToHertz (float v)
{
    return std::exp2 (9.96578407f * v - 6.64385605f);
}

float hertzToSpeed (float hz)
{
    return (std::log2 (hz) + 6.64385605f) * 0.100343332f;
}

/** Six shapes over 0..1; the reported maximum is 5, the last shape's number. */
float toShape (float v)
{
    return 6.0f * v;
}

float fromShape (float shape)
{
    return shape * 0.16666667f;
}

float toDegrees (float v)
{
    return 360.0f * v - 180.0f;
}

float fromDegrees (float degrees)
{
    return (degrees + 180.0f) * 0.0027777778f;
}

/** Low-pass cutoff in Hz: 20 times 1000 to the power v. */
float lowpassToHertz (float v)
{
    return std::exp2 (9.96578407f * v + 4.32192802f);
}

float hertzToLowpass (float hz)
{
    return (std::log2 (hz) - 4.32192802f) * 0.100343332f;
}

/** High-pass cutoff in Hz: 20 times 100 to the power v. */
float hipassToHertz (float v)
{
    return std::pow (10.0f, 2.0f * v + 1.30103f);
}

float hertzToHipass (float hz)
{
    return (std::log10 (hz) - 1.30103f) * 0.5f;
}
} // namespace

// Every text has two decimals and every scaled write notifies the host, switches included.
// clang-format off
const std::array<zt::ParameterSpec, kNumParameters> kParameters { {
    // name                 min      max       default   normalised  to scaled           to normalised        text notifies
    { "time",               1.0f,    10000.0f, 30.2f,    0.4f,       timeToMilliseconds, millisecondsToTime,  2,   true },
    { "feedback",           0.0f,    200.0f,   0.0f,     0.0f,       toFeedbackPercent,  fromFeedbackPercent, 2,   true },
    { "modspeed",           0.01f,   10.0f,    0.0f,     0.0f,       speedToHertz,       hertzToSpeed,        2,   true },
    { "moddepth",           0.0f,    100.0f,   0.0f,     0.0f,       zt::toPercent,      zt::fromPercent,     2,   true },
    { "modshape",           0.0f,    5.0f,     0.0f,     0.0f,       toShape,            fromShape,           2,   true },
    { "modphase",           -180.0f, 180.0f,   0.0f,     0.5f,       toDegrees,          fromDegrees,         2,   true },
    { "envelopemod",        0.0f,    100.0f,   0.0f,     0.0f,       zt::toPercent,      zt::fromPercent,     2,   true },
    { "lowpassfreq",        20.0f,   20000.0f, 10000.0f, 0.9f,       lowpassToHertz,     hertzToLowpass,      2,   true },
    { "hipassfreq",         20.0f,   2000.0f,  20.0f,    0.0f,       hipassToHertz,      hertzToHipass,       2,   true },
    { "resonance",          0.0f,    100.0f,   50.0f,    0.5f,       zt::toPercent,      zt::fromPercent,     2,   true },
    { "feedbackpolarity",   0.0f,    1.0f,     0.0f,     0.0f,       zt::unmapped,       zt::unmapped,        2,   true },
    { "freeze",             0.0f,    1.0f,     0.0f,     0.0f,       zt::unmapped,       zt::unmapped,        2,   true },
    { "timetempolock",      0.0f,    1.0f,     0.0f,     0.0f,       zt::unmapped,       zt::unmapped,        2,   true },
    { "modtempolock",       0.0f,    1.0f,     0.0f,     0.0f,       zt::unmapped,       zt::unmapped,        2,   true },
    { "twohead",            0.0f,    1.0f,     0.0f,     0.0f,       zt::unmapped,       zt::unmapped,        2,   true },
    { "color",              0.0f,    1.0f,     0.0f,     0.0f,       zt::unmapped,       zt::unmapped,        2,   true },
    { "wetdry",             0.0f,    100.0f,   50.0f,    0.5f,       zt::toPercent,      zt::fromPercent,     2,   true },
    { "ingain",             -20.0f,  20.0f,    0.0f,     0.5f,       zt::toDecibels,     zt::fromDecibels,    2,   true },
    { "outgain",            -20.0f,  20.0f,    0.0f,     0.5f,       zt::toDecibels,     zt::fromDecibels,    2,   true },
} };
// clang-format on
} // namespace lagwell
