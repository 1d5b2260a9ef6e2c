#pragma once

#include "frame/FrameProcessor.h"

#include <optional>
#include <string>

namespace render
{
/** A parameter value from the command line, resolved against one processor. */
struct Setting
{
    int index = -1;
    bool normalised = false; // value is the stored 0..1 value, not one in the parameter's own units
    float value = 0.0f;
};

/** Reads "name=value": the value in the units the parameter's host text uses ("250ms", "1.5s", "60%", "-6dB",
    "10k", "on", a shape name, or a bare number in the parameter's own unit), or normalised as "n:0.37".
    Unknown names, foreign units and values outside the parameter's range throw a RenderError that names
    the valid range. */
Setting parseSetting (zt::FrameProcessor& processor, const std::string& text);

/** Stores a parsed setting in the processor's parameter store. */
void apply (zt::FrameProcessor& processor, const Setting& setting);

/** A plain decimal number that makes up the whole text; nothing otherwise. */
std::optional<double> parseNumber (const std::string& text);

/** A length of time: "3s", "500ms" or a bare number of seconds; nothing when the text is not one. */
std::optional<double> parseSeconds (const std::string& text);

/** Every parameter of the processor: name, range and units, default and current value, one line each. */
std::string describeParameters (zt::FrameProcessor& processor);
} // namespace render
