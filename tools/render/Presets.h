#pragma once

#include "frame/FrameProcessor.h"

#include <string>

namespace render
{
/** Restores the processor from a preset file: a state chunk as --save-preset writes it, or a VST3 preset
    (.vstpreset) that a host saved of the plug-in; or, when no file has that name, from the factory preset
    of that name (in any letter case). A file that is unreadable, not a chunk, damaged or of another
    plug-in, or a name that is neither, throws a RenderError and leaves the processor as it was. */
void loadPreset (zt::FrameProcessor& processor, const std::string& pathOrName);

/** The plug-in's factory presets, one line each: name and what it is for. */
std::string describeFactoryPresets (zt::FrameProcessor& processor);

/** Writes the processor's state chunk to the file, whole or not at all. */
void savePreset (zt::FrameProcessor& processor, const std::string& path);
} // namespace render
