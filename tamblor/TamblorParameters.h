#pragma once

#include "frame/ParameterSpec.h"

#include <array>

namespace tamblor
{
/** Parameter indices: host order and state order. */
enum ParameterIndex
{
    kFlipTime,
    kOverlap,
    kTempoLock,
    kColor,
    kInGain,
    kOutGain,
    kNumParameters
};

extern const std::array<zt::ParameterSpec, kNumParameters> kParameters;
} // namespace tamblor
