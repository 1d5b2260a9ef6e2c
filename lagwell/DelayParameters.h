/*
 * Names each delay parameter by index and declares their specification table, with one entry per
 * index.
 */
#pragma once

#include "frame/ParameterSpec.h"

#include <array>

namespace lagwell
{
/** Parameter indices: host order and state order. */
enum ParameterIndex
{
    kTime,
    kFeedback,
    kModSpeed,
    kModDepth,
    kModShape,
    kModPhase,
    kEnvelopeMod,
    kLowpassFreq,
    kHipassFreq,
    kResonance,
    kFeedbackPolarity,
    kFreeze,
    kTimeTempoLock,
    kModTempoLock,
    kTwoHead,
    kColor,
    kWetDry,
    kInGain,
    kOutGain,
    // A count, not a parameter: it sizes kParameters.
    kNumParameters
};

extern const std::array<zt::ParameterSpec, kNumParameters> kParameters;
} // namespace lagwell
