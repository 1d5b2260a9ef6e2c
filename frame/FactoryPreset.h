#pragma once

#include <span>

namespace zt
{
/** One value of a factory preset, in the units the panel shows (milliseconds, percent, octaves, a
    shape's number, 0 or 1 for a switch). */
struct PresetValue
{
    const char* parameter;
    float scaled;
};

/** A factory preset: its name (the chunk's presetName), one line on what it is for, and the values that
    differ from the defaults. The first preset of every bank is the defaults. */
struct FactoryPreset
{
    const char* name;
    const char* purpose;
    std::span<const PresetValue> values;
};
} // namespace zt
