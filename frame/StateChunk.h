#pragma once

#include "frame/ParameterSpec.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zt::state
{
/** The chunk's magic number, the bytes "VC2!" read as a little-endian integer. */
inline constexpr std::uint32_t kMagic = 0x21324356;

/** A number as the state document writes it: up to 20 significant digits, independent of the locale. */
std::string formatNumber (double value);

/** The number at the start of a text, read without the framework's number parsing: leading white space
    skipped, then the longest leading number (sign, digits, point, digits, exponent; "inf" and "nan" too)
    taken, text that is not a number giving 0. Digit runs of any length are read exactly, and the text
    formatNumber writes reads back as the very same value, whatever the locale. */
double readNumber (std::string_view text) noexcept;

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
