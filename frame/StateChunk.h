#pragma once

#include "frame/ParameterSpec.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zt::state
{
/** The chunk's magic number, the bytes "VC2!" read as a little-endian integer. */
inline constexpr std::uint32_t kMagic = 0x21324356;

/** A number as the state document writes it: up to 20 significant digits, independent of the locale. */
std::string formatNumber (double value);

/** What a chunk restores: the preset name and one normalised value per parameter. */
struct Snapshot
{
    juce::String presetName;
    std::vector<float> values;
};

/** Writes the whole state as a chunk into dest, replacing what it held. */
void write (juce::MemoryBlock& dest, const juce::String& rootTag, double version,
            const juce::String& presetName, std::span<const ParameterSpec> parameters,
            std::span<const float> values);

/** Reads a chunk; nothing when the chunk is short, foreign, unparsable or for another plug-in. */
std::optional<Snapshot> read (const void* data, int size, const juce::String& rootTag,
                              std::span<const ParameterSpec> parameters);
} // namespace zt::state
