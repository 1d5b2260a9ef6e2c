#pragma once

#include <span>

namespace zt::lv2
{
/** How a host should present a parameter's control port. */
enum class PortKind
{
    continuous,
    toggled,     ///< a switch: 0 off, 1 on
    integer,     ///< whole numbers only
    enumeration, ///< whole numbers, each named by a scale point
};

/** LV2 presentation of one parameter, beyond what the parameter table holds (name, range, default):
    the kind of control, the unit and the names of a selector's values. Rows name their plug-in and
    parameter; a parameter without a row is a continuous control without a unit. */
struct PortHint
{
    const char* plugin;    ///< the plug-in's display name
    const char* parameter; ///< the parameter's name
    PortKind kind = PortKind::continuous;
    const char* unit = nullptr;             ///< an LV2 unit's local name ("ms", "hz", "pc", ...), or none
    bool logarithmic = false;               ///< the user-unit curve is exponential
    std::span<const char* const> labels {}; ///< scale point labels for values 0, 1, ... of a selector
};

/** Every row of every plug-in. */
std::span<const PortHint> portHints();

/** The row for a parameter of a plug-in, or nullptr. */
const PortHint* findPortHint (const char* plugin, const char* parameter);
} // namespace zt::lv2
