/*
 * Builds the tooltip text for panel controls from a FrameProcessor's parameters. parameterHint and
 * switchHint read a parameter's name and value, withoutTrailingZeros trims the number, and
 * hintText joins the parts with spaces.
 */
#include "lookandfeel/ControlHints.h"

#include "frame/FrameProcessor.h"

namespace zt
{
juce::String withoutTrailingZeros (const juce::String& number)
{
    // Whole numbers are returned untouched, since trimming zeros would turn "100" into "1".
    if (!number.containsChar ('.'))
        return number;
    // "64.00" becomes "64." and then "64"; "-0.00" becomes "-0", which the next line turns into
    // "0".
    auto trimmed = number.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return trimmed == "-0" ? juce::String ("0") : trimmed;
}

juce::String hintText (const juce::String& name, const juce::String& value, const juce::String& unit)
{
    return unit.isEmpty() ? name + " " + value : name + " " + value + " " + unit;
}

juce::String parameterHint (FrameProcessor& processor, int index, const juce::String& unit)
{
    auto value = processor.getParameterText (index);
    // A scaled value of 64 becomes "64.00" here, and "64" once trimmed.
    if (value.isEmpty())
        value = juce::String (static_cast<double> (processor.getScaledParameter (index)), 2);
    return hintText (processor.getParameterName (index), withoutTrailingZeros (value), unit);
}

juce::String switchHint (FrameProcessor& processor, int index)
{
    return hintText (processor.getParameterName (index),
                     processor.getParameter (index) >= 0.5f ? "on" : "off", {});
}
} // namespace zt
