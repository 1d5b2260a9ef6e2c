#pragma once

#include "frame/ParameterSpec.h"

#include <array>

namespace brimmel
{
/** Parameter indices: host order and state order. */
enum ParameterIndex
{
    kTime,
    kTimeVari,
    kFeedback,
    kGrainSize,
    kPanVari,
    kDensity,
    kGStartVari,
    kOctave,
    kOctaveVari,
    kReversal,
    kTimeLock,
    kJust,
    kFilterFreq,
    kFilterReson,
    kStep0,
    kStep11 = kStep0 + 11,
    kColor,
    kWetDry,
    kInGain,
    kOutGain,
    kNumParameters
};

/** Scale steps of the twelve-step scale, each switched by one parameter from kStep0 on. */
inline constexpr int kNumSteps = 12;

extern const std::array<zt::ParameterSpec, kNumParameters> kParameters;
} // namespace brimmel
