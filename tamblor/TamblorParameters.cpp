#include "tamblor/TamblorParameters.h"

#include <cmath>

namespace tamblor
{
namespace
{
/** Segment length in seconds, 0.1 to 10 on a power-of-ten curve. */
float flipTimeToSeconds (float v)
{
    return std::pow (10.0f, 2.0f * v - 1.0f);
}

float secondsToFlipTime (float seconds)
{
    return (std::log10 (seconds) + 1.0f) * 0.5f;
}

constexpr auto kNoText = zt::ParameterSpec::kNoText;
} // namespace

// clang-format off
const std::array<zt::ParameterSpec, kNumParameters> kParameters { {
    // name         min     max      default  normalised  to scaled          to normalised      text     notifies
    { "fliptime",   0.1f,   10.0f,   1.0f,    0.5f,       flipTimeToSeconds, secondsToFlipTime, 2,       true },
    { "overlap",    0.0f,   100.0f,  15.0f,   0.15f,      zt::toPercent,     zt::fromPercent,   1,       true },
    { "tempolock",  0.0f,   1.0f,    0.0f,    0.0f,       zt::unmapped,      zt::unmapped,      kNoText, false },
    { "color",      0.0f,   1.0f,    0.0f,    0.0f,       zt::unmapped,      zt::unmapped,      kNoText, false },
    { "ingain",     -20.0f, 20.0f,   0.0f,    0.5f,       zt::toDecibels,    zt::fromDecibels,  kNoText, true },
    { "outgain",    -20.0f, 20.0f,   0.0f,    0.5f,       zt::toDecibels,    zt::fromDecibels,  kNoText, true },
} };
// clang-format on
} // namespace tamblor
