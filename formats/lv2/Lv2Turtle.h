#pragma once

#include <string>

namespace zt
{
class FrameProcessor;
struct FactoryPreset;
} // namespace zt

namespace zt::lv2
{
/** The four Turtle files of a plug-in's bundle. */
struct BundleTurtle
{
    std::string manifest; ///< manifest.ttl: the plug-in, its UI and its presets, pointing at the others
    std::string plugin;   ///< dsp.ttl: classes, project, features, ports
    std::string ui;       ///< ui.ttl: the editor in the host's window
    std::string presets;  ///< presets.ttl: the factory presets, each its port values and state chunk
};

/** Describes a fresh processor (its identity, parameter table, defaults and factory presets) for LV2
    hosts. binaryName is the shared object's file name inside the bundle. The processor ends up holding
    the last factory preset. */
BundleTurtle describe (FrameProcessor& freshProcessor, const std::string& binaryName);

/** The URI of a factory preset: the plug-in's URI, "#preset-" and the preset's file name. */
std::string presetUri (const std::string& pluginUri, const FactoryPreset& preset);

/** A float as a Turtle number: the shortest that reads back as the same float, or rounded to a number
    of significant digits. */
std::string turtleNumber (float value, int significantDigits = 0);

/** Text as a Turtle string literal, quotes and backslashes escaped. */
std::string turtleString (const std::string& text);
} // namespace zt::lv2
