#pragma once
// zthost's command line: what it takes, and its answer to bad input.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zthost
{
constexpr int kExitCheckFailed = 1;
constexpr int kExitUsage = 2;

extern const char* const kUsage;
extern const char* const kHelp;

struct Options
{
    juce::String target;
    bool check = false;
    std::vector<std::pair<juce::String, float>> settings;
    std::optional<int> editorMilliseconds;
    std::optional<juce::File> audioFolder;
    std::optional<juce::File> preset;
    std::optional<std::uint64_t> tortureSeed;
    int tortureEpisodes = 3;
    int tortureBlocks = 60;
    std::optional<int> lifeCycles;
    std::optional<std::uint64_t> hostOrdersSeed;
    bool help = false;
};

/** The options of a command line; bad input is a UsageError. */
Options parseArguments (const juce::StringArray& args);
} // namespace zthost
