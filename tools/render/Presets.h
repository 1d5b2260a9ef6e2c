#pragma once

#include "frame/FrameProcessor.h"

#include <string>

namespace render
{
/** Restores the processor from a preset file: a state chunk as --save-preset writes it, or a VST3 preset
    (.vstpreset) that a host saved of the plug-in. A file that is unreadable, not a chunk, or a chunk of
    another plug-in throws a RenderError and leaves the processor as it was. */
void loadPreset (zt::FrameProcessor& processor, const std::string& path);

/** Writes the processor's state chunk to the file, whole or not at all. */
void savePreset (zt::FrameProcessor& processor, const std::string& path);
} // namespace render
