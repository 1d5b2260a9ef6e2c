#pragma once

#include <string>

namespace zt
{
class FrameProcessor;
}

namespace zt::lv2
{
/** The three Turtle files of a plug-in's bundle. */
struct BundleTurtle
{
    std::string manifest; ///< manifest.ttl: the plug-in and its UI, pointing at the other two
    std::string plugin;   ///< dsp.ttl: classes, project, features, ports
    std::string ui;       ///< ui.ttl: the editor in the host's window
};

/** Describes a fresh processor (its identity, parameter table and defaults) for LV2 hosts.
    binaryName is the shared object's file name inside the bundle. */
BundleTurtle describe (FrameProcessor& freshProcessor, const std::string& binaryName);

/** A float as a Turtle number: the shortest that reads back as the same float, or rounded to a number
    of significant digits. */
std::string turtleNumber (float value, int significantDigits = 0);

/** Text as a Turtle string literal, quotes and backslashes escaped. */
std::string turtleString (const std::string& text);
} // namespace zt::lv2
