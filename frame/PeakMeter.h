#pragma once

#include <cmath>

namespace zt
{
/** A peak meter's value after its block: decayed by the given factor, or back at 0 when a sample that was not
    finite drove it off the scale, since infinity would never decay. */
inline float decayedPeak (float peak, float decay) noexcept
{
    return std::isfinite (peak) ? peak * decay : 0.0f;
}
} // namespace zt
