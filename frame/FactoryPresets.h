#pragma once

#include "frame/FactoryPreset.h"
#include "frame/ParameterSpec.h"
#include "frame/PluginIdentity.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zt
{
/** Every parameter's normalised value with the preset applied: the defaults, and each of the preset's
    values through its parameter's own mapping. nullopt when the preset names a parameter the table
    lacks. */
std::optional<std::vector<float>> presetValues (std::span<const ParameterSpec> parameters,
                                                const FactoryPreset& preset);

/** The state chunk a plug-in writes when it holds the preset: its values and its name. */
juce::MemoryBlock presetChunk (const PluginIdentity& identity, std::span<const ParameterSpec> parameters,
                               const FactoryPreset& preset);

/** The preset of a bank with this name, compared without regard to case; nullptr when there is none. */
const FactoryPreset* findPreset (std::span<const FactoryPreset> bank, const std::string& name);

/** A preset's name as a file name: letters and digits kept, every other run of characters one hyphen. */
std::string presetFileName (const FactoryPreset& preset);
} // namespace zt
