/*
 * Keeps the LV2 presentation of every plug-in's parameters in one constant table, one row per
 * parameter, keyed by plug-in and parameter name. Rows leave off the trailing columns they don't
 * need, and those take PortHint's defaults: no unit, a linear curve and no labels. portHints
 * exposes the whole table, and findPortHint walks it for one row.
 */
#include "formats/lv2/Lv2Hints.h"

#include <array>
#include <cstring>

namespace zt::lv2
{
namespace
{
using enum PortKind;

// Labels of the lagwell modshape selector, by position: value 0 is sine and value 5 is random, so
// reordering them renames the values.
constexpr const char* kShapes[] { "sine", "triangle", "square", "rising ramp", "falling ramp", "random" };

// clang-format off
constexpr PortHint kHints[] {
    // plug-in    parameter            kind         unit      log
    { "brimmel", "time",              continuous,  "ms",     true },
    { "brimmel", "timevari",          continuous,  "pc" },
    { "brimmel", "feedback",          continuous,  "pc" },
    { "brimmel", "grainsize",         continuous,  "pc" },
    { "brimmel", "panvari",           continuous,  "pc" },
    { "brimmel", "density",           continuous,  "pc" },
    { "brimmel", "gstartvari",        continuous,  "pc" },
    { "brimmel", "octave",            integer,     "oct" },
    { "brimmel", "octavevari",        continuous,  "oct" },
    { "brimmel", "reversal",          continuous,  "pc" },
    { "brimmel", "timelock",          toggled },
    { "brimmel", "just",              toggled },
    { "brimmel", "filterfreq",        continuous,  "hz",     true },
    { "brimmel", "filterreson",       continuous,  "pc" },
    { "brimmel", "p0",                toggled },
    { "brimmel", "p1",                toggled },
    { "brimmel", "p2",                toggled },
    { "brimmel", "p3",                toggled },
    { "brimmel", "p4",                toggled },
    { "brimmel", "p5",                toggled },
    { "brimmel", "p6",                toggled },
    { "brimmel", "p7",                toggled },
    { "brimmel", "p8",                toggled },
    { "brimmel", "p9",                toggled },
    { "brimmel", "p10",               toggled },
    { "brimmel", "p11",               toggled },
    { "brimmel", "wetdry",            continuous,  "pc" },
    { "brimmel", "ingain",            continuous,  "db" },
    { "brimmel", "outgain",           continuous,  "db" },

    { "lagwell", "time",              continuous,  "ms",     true },
    { "lagwell", "feedback",          continuous,  "pc" },
    { "lagwell", "modspeed",          continuous,  "hz",     true },
    { "lagwell", "moddepth",          continuous,  "pc" },
    { "lagwell", "modshape",          enumeration, nullptr,  false, kShapes },
    { "lagwell", "modphase",          continuous,  "degree" },
    { "lagwell", "envelopemod",       continuous,  "pc" },
    { "lagwell", "lowpassfreq",       continuous,  "hz",     true },
    { "lagwell", "hipassfreq",        continuous,  "hz",     true },
    { "lagwell", "resonance",         continuous,  "pc" },
    { "lagwell", "feedbackpolarity",  toggled },
    { "lagwell", "freeze",            toggled },
    { "lagwell", "timetempolock",     toggled },
    { "lagwell", "modtempolock",      toggled },
    { "lagwell", "twohead",           toggled },
    { "lagwell", "wetdry",            continuous,  "pc" },
    { "lagwell", "ingain",            continuous,  "db" },
    { "lagwell", "outgain",           continuous,  "db" },

    { "tamblor", "fliptime",          continuous,  "s",      true },
    { "tamblor", "overlap",           continuous,  "pc" },
    { "tamblor", "tempolock",         toggled },
    { "tamblor", "ingain",            continuous,  "db" },
    { "tamblor", "outgain",           continuous,  "db" },
};
// clang-format on
} // namespace

// The span views the static table itself, so it stays valid for the life of the program and
// nothing is copied.
std::span<const PortHint> portHints()
{
    return kHints;
}

// Both arguments must be non-null, null-terminated strings, because strcmp reads them directly.
const PortHint* findPortHint (const char* plugin, const char* parameter)
{
    // Both names must match exactly, case included, and the search stops at the first match;
    // "time" alone matches rows of both brimmel and lagwell, so the plug-in name decides which row
    // is returned.
    for (const auto& hint : kHints)
        if (std::strcmp (hint.plugin, plugin) == 0 && std::strcmp (hint.parameter, parameter) == 0)
            return &hint;
    // Reached for any unknown pair, including a known parameter under the wrong plug-in, such as
    // tamblor with time.
    return nullptr;
}
} // namespace zt::lv2
