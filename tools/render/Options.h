#pragma once

#include "tools/render/Renderer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render
{
/** The command line, read but not yet checked against a plug-in. */
struct Options
{
    std::optional<std::string> plugin;
    std::vector<std::string> files;
    std::optional<std::string> outDir;
    std::vector<std::string> settings;
    std::optional<std::string> preset;
    std::optional<std::string> savePreset;
    std::optional<std::string> midiFile;
    std::optional<double> tempo;
    std::optional<std::uint32_t> seed;
    Tail tail;
    SampleFormat format;
    int blockSize = kDefaultBlockSize;
    bool quiet = false;
    bool list = false;
    bool demo = false;
    bool help = false;
};

/** Reads the arguments after the program name; a RenderError says what is wrong with them. */
Options parseOptions (const std::vector<std::string>& arguments);

/** The usage text of --help. */
const char* helpText();
} // namespace render
