#pragma once

#include <filesystem>

namespace render
{
/** Writes the built-in signal and its render through each plug-in into the folder, with a spectrogram of
    before and after for each plug-in when sox is on the PATH. Returns the exit status. */
int runDemo (const std::filesystem::path& folder, bool verbose);
} // namespace render
