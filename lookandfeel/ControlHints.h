#pragma once

#include <juce_core/juce_core.h>

namespace zt
{
class FrameProcessor;

/** A number's text without the zeros after its last significant decimal ("64.00" reads 64, "425.50"
    reads 425.5), and without a sign on a zero. */
juce::String withoutTrailingZeros (const juce::String& number);

/** The hint of a control: the parameter's host name, its value and the unit where there is one, as in
    "feedback 64 %". */
juce::String hintText (const juce::String& name, const juce::String& value, const juce::String& unit);

/** The hint of a slider's parameter at its stored value: its host text, or the scaled value with two
    decimals where the parameter has no host text, in the unit. */
juce::String parameterHint (FrameProcessor& processor, int index, const juce::String& unit);

/** The hint of a switch: its host name and "on" from 0.5, as the panel shows it, "off" below. */
juce::String switchHint (FrameProcessor& processor, int index);
} // namespace zt
