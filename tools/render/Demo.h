#pragma once

#include <filesystem>

namespace render
{
/** Writes the built-in signal and its render through each plug-in into the folder, with a spectrogram of
    before and after for each plug-in when sox is on the PATH, and one of the signal through each of the
    plug-in's factory presets side by side (<plug-in>-presets.png). Returns the exit status. */
int runDemo (const std::filesystem::path& folder, bool verbose);
} // namespace render
