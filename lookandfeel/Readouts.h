#pragma once

#include <juce_core/juce_core.h>

namespace zt
{
/** v with a fixed number of decimals (1 or 2), rounded half away from zero; "-" for any negative v, so
    -0.001 reads -0.00. Values whose digits do not fit 64 bits (and non-finite values) fall back to
    generalText with that many significant digits. */
juce::String fixedText (double v, int decimals);

/** v as the standard stream writes a double by default: that many significant digits, no trailing zeros,
    exponent form for very large or small magnitudes. */
juce::String generalText (double v, int significantDigits = 6);

/** The integer part of v (toward zero) in plain decimal, as the mix and meter knobs print it. */
juce::String integerText (double v);

/** 2^trunc(log2 v) in single precision; v itself when it is not a positive finite number, which has no
    power of two. */
float powerOfTwoFloor (float v);

/** The text a large knob prints for its component name (any letter case) and value. */
juce::String largeKnobReadout (const juce::String& name, double v, const juce::String& pitchText);

/** The value a linear slider prints: its own, or the power of two below it for "averaging". */
float linearSliderShownValue (const juce::String& name, float v);
} // namespace zt
