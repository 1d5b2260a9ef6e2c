#pragma once

#include "frame/FactoryPreset.h"
#include "frame/ParameterSpec.h"

#include <span>
#include <string>

namespace zt::manual
{
/** What the manual says about one parameter beyond its table row: where it sits on the panel, its unit
    and what it does. */
struct Note
{
    const char* name;  ///< the host name, matching the parameter table
    const char* panel; ///< the control on the panel
    const char* unit;  ///< the unit of the scaled value, "switch" for an on/off parameter
    const char* what;
    std::span<const char* const> labels {}; ///< names of a selector's values 0, 1, ...
};

/** One plug-in's page: its parameter table, the notes for its rows, in any order, and its preset bank. */
struct Page
{
    const char* plugin;
    std::span<const ParameterSpec> parameters;
    std::span<const Note> notes;
    std::span<const FactoryPreset> (*presets)();
};

/** The pages of every plug-in. */
std::span<const Page> pages();

/** The control table of a page in Markdown, one row per parameter in host order; empty with `missing`
    naming the parameter when a row has no note. */
std::string controlTable (const Page& page, std::string& missing);

/** The preset table of a page in Markdown, one row per factory preset in the bank's order: its name, what
    it is for and the values it sets, in the units of the control table; empty with `missing` naming the
    parameter when a value has no note. */
std::string presetTable (const Page& page, std::string& missing);
} // namespace zt::manual
