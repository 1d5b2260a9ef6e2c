#pragma once

namespace zt
{
/** One row of a plug-in's parameter table: constant data that the frame answers hosts from. */
struct ParameterSpec
{
    const char* name; // host-visible name, parameter ID and state attribute name
    float scaledMin;  // range in user units
    float scaledMax;
    float scaledDefault;     // as reported to hosts; may differ slightly from toScaled (normalisedDefault)
    float normalisedDefault; // what the store holds after construction
    float (*toScaled) (float normalised);
    float (*toNormalised) (float scaled);
    int textDecimals;       // decimals of the host text; kNoText for an empty text
    bool scaledSetNotifies; // whether a scaled write reaches the host and listeners

    static constexpr int kNoText = -1;
};

/** The identity mapping of switches and plain 0..1 values. */
inline float unmapped (float v) noexcept
{
    return v;
}

/** Percent: 0 to 100 over 0..1. */
inline float toPercent (float v) noexcept
{
    return 100.0f * v;
}

inline float fromPercent (float percent) noexcept
{
    return percent * 0.01f;
}

/** Input and output gain in dB: -20 to +20 over 0..1. */
inline float toDecibels (float v) noexcept
{
    return 40.0f * v - 20.0f;
}

inline float fromDecibels (float dB) noexcept
{
    return (dB + 20.0f) * 0.025f;
}
} // namespace zt
