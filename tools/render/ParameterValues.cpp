/*
 * Turns command-line parameter settings into values a processor can store, and lists a processor's
 * parameters with their units. A parameter's unit comes from its name in kUnits, or from its range
 * when the name is not listed. parseSetting resolves the name, then takes an n: value as a stored
 * 0..1 number, or reads the text through readScaled. readScaled accepts switch words, shape names,
 * or a number followed by one of the unit's suffixes, which it multiplies by that suffix's factor.
 * The result is checked against the parameter's range before it reaches a Setting, and apply later
 * picks the normalised or scaled setter from the Setting's flag.
 */
#include "tools/render/ParameterValues.h"

#include "tools/render/Plugins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace render
{
namespace
{
// Decides both how a value is shown (unitText, withUnit) and which words and suffixes readScaled
// accepts for it.
enum class Unit
{
    plain,
    onOff,
    milliseconds,
    seconds,
    percent,
    hertz,
    decibels,
    octaves,
    degrees,
    shape
};

// One row of kUnits; its name is matched exactly, letter case included, against the parameter's
// name.
struct UnitRow
{
    const char* name;
    Unit unit;
};

/** The unit of every parameter that has one. A name means the same in every plug-in of the line; a parameter
    not listed here that runs from 0 to 1 is a switch, any other is a plain number. */
// clang-format off
constexpr std::array kUnits {
    UnitRow { "time",         Unit::milliseconds },
    UnitRow { "fliptime",     Unit::seconds },
    UnitRow { "timevari",     Unit::percent },
    UnitRow { "feedback",     Unit::percent },
    UnitRow { "grainsize",    Unit::percent },
    UnitRow { "panvari",      Unit::percent },
    UnitRow { "density",      Unit::percent },
    UnitRow { "gstartvari",   Unit::percent },
    UnitRow { "reversal",     Unit::percent },
    UnitRow { "filterreson",  Unit::percent },
    UnitRow { "moddepth",     Unit::percent },
    UnitRow { "envelopemod",  Unit::percent },
    UnitRow { "resonance",    Unit::percent },
    UnitRow { "overlap",      Unit::percent },
    UnitRow { "wetdry",       Unit::percent },
    UnitRow { "octave",       Unit::octaves },
    UnitRow { "octavevari",   Unit::octaves },
    UnitRow { "filterfreq",   Unit::hertz },
    UnitRow { "modspeed",     Unit::hertz },
    UnitRow { "lowpassfreq",  Unit::hertz },
    UnitRow { "hipassfreq",   Unit::hertz },
    UnitRow { "modphase",     Unit::degrees },
    UnitRow { "ingain",       Unit::decibels },
    UnitRow { "outgain",      Unit::decibels },
    UnitRow { "modshape",     Unit::shape },
    UnitRow { "color",        Unit::plain },
};
// clang-format on

/** The modulation shapes in the order of their numbers, as the panel names them. */
constexpr std::array<std::string_view, 6> kShapes { "sine", "tri", "square", "ramp+", "ramp-", "rand" };

/** A suffix the user may write, and the factor that takes its number to the parameter's own unit. */
struct Suffix
{
    // Compared with the lower-cased text after the number, so every text in the suffix lists is
    // lower case.
    std::string_view text;
    double factor;
};

// Names listed in kUnits win; only unlisted parameters fall back to their range. Only a range of
// exactly 0 to 1 makes a switch, so a 0 to 2 parameter stays plain.
Unit unitOf (zt::FrameProcessor& processor, int index)
{
    const auto name = processor.getParameterName (index);
    for (const auto& row : kUnits)
        if (name == row.name)
            return row.unit;
    return processor.getParameterMin (index) == 0.0f && processor.getParameterMax (index) == 1.0f
               ? Unit::onOff
               : Unit::plain;
}

/** The suffix shown after a value; empty for plain numbers and switches. */
std::string_view unitText (Unit unit)
{
    switch (unit)
    {
        case Unit::milliseconds:
            return " ms";
        case Unit::seconds:
            return " s";
        case Unit::percent:
            return "%";
        case Unit::hertz:
            return " Hz";
        case Unit::decibels:
            return " dB";
        case Unit::octaves:
            return " oct";
        case Unit::degrees:
            return " deg";
        case Unit::plain:
        case Unit::onOff:
        case Unit::shape:
            break;
    }
    return "";
}

/** The suffixes each unit accepts; the empty suffix means the parameter's own unit. */
std::vector<Suffix> suffixesOf (Unit unit)
{
    // Every list includes the empty suffix, so a bare number passes unscaled. For milliseconds
    // "1.5s" reads as 1.5 × 1000 = 1500, and for hertz "10k" reads as 10000.
    switch (unit)
    {
        case Unit::milliseconds:
            return { { "", 1.0 }, { "ms", 1.0 }, { "s", 1000.0 } };
        case Unit::seconds:
            return { { "", 1.0 }, { "s", 1.0 }, { "ms", 0.001 } };
        case Unit::percent:
            return { { "", 1.0 }, { "%", 1.0 } };
        case Unit::hertz:
            return { { "", 1.0 }, { "hz", 1.0 }, { "k", 1000.0 }, { "khz", 1000.0 } };
        case Unit::decibels:
            return { { "", 1.0 }, { "db", 1.0 } };
        case Unit::octaves:
            return { { "", 1.0 }, { "oct", 1.0 } };
        case Unit::degrees:
            return { { "", 1.0 }, { "deg", 1.0 } };
        case Unit::plain:
        case Unit::onOff:
        case Unit::shape:
            break;
    }
    return { { "", 1.0 } };
}

// Each char goes through unsigned char, so bytes above 127 never reach tolower as negative values.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

// Strips only spaces and tabs, at both ends; text made only of those becomes empty before
// find_last_not_of is reached.
std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t") - first + 1);
}

/** A number with up to six significant digits and no trailing zeros. */
std::string number (double value)
{
    char text[32];
    // %.6g prints 1500 as "1500" and 0.000012 as "1.2e-05".
    std::snprintf (text, sizeof text, "%.6g", value);
    return text;
}

// A switch reads as on above 0.5. A shape rounds down after adding 0.001, so a stored 2.9996 shows
// as kShapes[3], "ramp+"; values outside the table clamp to its first or last name.
std::string withUnit (double value, Unit unit)
{
    if (unit == Unit::onOff)
        return value > 0.5 ? "on" : "off";
    if (unit == Unit::shape)
    {
        const auto shape = std::clamp (static_cast<int> (std::floor (value + 0.001)), 0,
                                       static_cast<int> (kShapes.size()) - 1);
        return std::string (kShapes[static_cast<size_t> (shape)]);
    }
    return number (value) + std::string (unitText (unit));
}

// The range in the form the user must write it: switch words, the shape names joined by commas, or
// min to max followed by the unit's suffix.
std::string rangeText (zt::FrameProcessor& processor, int index, Unit unit)
{
    if (unit == Unit::onOff)
        return "off or on (0 to 1)";
    if (unit == Unit::shape)
    {
        std::string names;
        for (const auto& shape : kShapes)
            names += (names.empty() ? "" : ", ") + std::string (shape);
        return names;
    }
    return number (processor.getParameterMin (index)) + " to " + number (processor.getParameterMax (index)) +
           std::string (unitText (unit));
}

/** The number at the start of text and what follows it, or nothing when text does not start with one. */
std::optional<std::pair<double, std::string>> splitNumber (const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (end == start || !std::isfinite (value))
        return std::nullopt;
    // strtod reads "inf", "nan" and hexadecimal numbers too; a value here is plain decimal.
    if (text.find_first_of ("xXpP") < static_cast<size_t> (end - start))
        return std::nullopt;
    // The remainder is trimmed and lower-cased, so "250 MS" leaves "ms" for suffix matching.
    // "0x10" was refused above because its x lies inside the part strtod consumed.
    return std::pair { value, lowerCase (trimmed (std::string (end))) };
}

// Searches linearly for an exact, case-sensitive name; the error points the user to --list for
// that plug-in.
int findParameter (zt::FrameProcessor& processor, const std::string& name)
{
    for (int i = 0; i < processor.getNumParameters(); ++i)
        if (processor.getParameterName (i) == juce::String (name))
            return i;
    throw RenderError { processor.getName().toStdString() + " has no parameter '" + name + "' (see --list " +
                        processor.getName().toStdString() + ")" };
}

/** The value in the parameter's own unit, or nothing when the text does not read as one. */
std::optional<double> readScaled (const std::string& text, Unit unit)
{
    // Words are tried before numbers. on/true/off/false count only for switches, and shape names
    // only for shape parameters; "on" for any other unit falls through to splitNumber and fails.
    const auto lower = lowerCase (text);
    if (unit == Unit::onOff && (lower == "on" || lower == "true"))
        return 1.0;
    if (unit == Unit::onOff && (lower == "off" || lower == "false"))
        return 0.0;
    if (unit == Unit::shape)
        for (size_t i = 0; i < kShapes.size(); ++i)
            if (lower == kShapes[i])
                return static_cast<double> (i);

    const auto split = splitNumber (text);
    if (!split)
        return std::nullopt;
    // Only a suffix of this unit matches, so "db" on a milliseconds parameter finds no row and
    // yields nothing.
    for (const auto& suffix : suffixesOf (unit))
        if (split->second == suffix.text)
            return split->first * suffix.factor;
    return std::nullopt;
}
} // namespace

// Name and value are each trimmed around the first '=', so " time = 250ms " works. The name is
// resolved before the value is read, so an unknown name is reported first.
Setting parseSetting (zt::FrameProcessor& processor, const std::string& text)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos)
        throw RenderError { "--set wants name=value, not '" + text + "'" };

    const auto name = trimmed (text.substr (0, equals));
    const auto valueText = trimmed (text.substr (equals + 1));
    Setting setting;
    setting.index = findParameter (processor, name);

    // The n: prefix skips units and the parameter's own range. Only a bare number from 0 to 1 with
    // nothing after it is accepted, and it is stored as normalised.
    if (valueText.rfind ("n:", 0) == 0)
    {
        const auto split = splitNumber (valueText.substr (2));
        if (!split || !split->second.empty() || split->first < 0.0 || split->first > 1.0)
            throw RenderError { name + "=" + valueText + ": a normalised value runs from n:0 to n:1" };
        setting.normalised = true;
        setting.value = static_cast<float> (split->first);
        return setting;
    }

    const auto unit = unitOf (processor, setting.index);
    // Built before the value is read, so both error messages below can show it.
    const auto range = rangeText (processor, setting.index, unit);
    const auto scaled = readScaled (valueText, unit);
    if (!scaled)
        throw RenderError { name + "=" + valueText + " is not a value of " + name + ", which takes " +
                            range };

    // The bounds are single-precision numbers; a value written as the bound itself is inside.
    const auto low = static_cast<double> (processor.getParameterMin (setting.index));
    const auto high = static_cast<double> (processor.getParameterMax (setting.index));
    // The tolerance scales with the larger bound: for 20 to 20000 it is 0.02, so 20000.01 passes
    // and is then clamped to 20000.
    const auto slack = 1.0e-6 * std::max ({ 1.0, std::abs (low), std::abs (high) });
    if (*scaled < low - slack || *scaled > high + slack)
        throw RenderError { name + "=" + valueText + " is out of range: " + name + " takes " + range };

    setting.value = static_cast<float> (std::clamp (*scaled, low, high));
    return setting;
}

// Rejects a space or tab anywhere, including the leading blanks strtod would skip, and any text
// after the number; "3s" and " 3" both give nothing.
std::optional<double> parseNumber (const std::string& text)
{
    const auto split = splitNumber (text);
    if (!split || !split->second.empty() || text.find_first_of (" \t") != std::string::npos)
        return std::nullopt;
    return split->first;
}

// A bare number counts as seconds and "ms" scales by 0.001, so "500ms" gives 0.5.
std::optional<double> parseSeconds (const std::string& text)
{
    return readScaled (trimmed (text), Unit::seconds);
}

// The flag set by parseSetting picks the setter; the value is not range-checked again here.
void apply (zt::FrameProcessor& processor, const Setting& setting)
{
    if (setting.normalised)
        processor.setParameter (setting.index, setting.value);
    else
        processor.setScaledParameter (setting.index, setting.value);
}

// For the current value, a row prefers the host's own text plus this unit's suffix. Switches and
// shapes keep their words instead, and every row ends with the stored 0..1 value as n:.
std::string describeParameters (zt::FrameProcessor& processor)
{
    char line[256];
    std::snprintf (line, sizeof line, "%-18s %-38s %-14s %s\n", "name", "range", "default", "value");
    std::string text = line;
    for (int i = 0; i < processor.getNumParameters(); ++i)
    {
        const auto unit = unitOf (processor, i);
        const auto defaultText = withUnit (processor.getParameterDefault (i), unit);
        const auto hostText = processor.getParameterText (i).toStdString();
        auto valueText = withUnit (processor.getScaledParameter (i), unit);
        if (!hostText.empty() && unit != Unit::onOff && unit != Unit::shape)
            valueText = hostText + std::string (unitText (unit));
        valueText += "  (n:" + number (processor.getParameter (i)) + ")";
        std::snprintf (line, sizeof line, "%-18s %-38s %-14s %s\n",
                       processor.getParameterName (i).toRawUTF8(), rangeText (processor, i, unit).c_str(),
                       defaultText.c_str(), valueText.c_str());
        text += line;
    }
    return text;
}
} // namespace render
