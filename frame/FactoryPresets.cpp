/*
 * Turns a factory preset into a full set of normalised parameter values, a state chunk, a
 * case-insensitive lookup and a file name. presetValues starts from the defaults and overrides the
 * named values, and presetChunk writes them through state::write.
 */
#include "frame/FactoryPresets.h"

#include "frame/StateChunk.h"

#include <cctype>
#include <cstring>

namespace zt
{
std::optional<std::vector<float>> presetValues (std::span<const ParameterSpec> parameters,
                                                const FactoryPreset& preset)
{
    std::vector<float> values;
    for (const auto& spec : parameters)
        values.push_back (spec.normalisedDefault);
    for (const auto& value : preset.values)
    {
        bool found = false;
        // Names are matched exactly and case-sensitively, and the first match wins.
        for (size_t i = 0; i < parameters.size() && !found; ++i)
        {
            if (std::strcmp (parameters[i].name, value.parameter) != 0)
                continue;
            values[i] = parameters[i].toNormalised (value.scaled);
            found = true;
        }
        // One unknown name fails the whole preset instead of applying the rest.
        if (!found)
            return std::nullopt;
    }
    return values;
}

juce::MemoryBlock presetChunk (const PluginIdentity& identity, std::span<const ParameterSpec> parameters,
                               const FactoryPreset& preset)
{
    juce::MemoryBlock chunk;
    // If presetValues fails, the chunk is returned empty.
    if (const auto values = presetValues (parameters, preset))
        state::write (chunk, identity.stateRootTag, identity.stateVersion,
                      juce::String::fromUTF8 (preset.name), parameters, *values);
    return chunk;
}

const FactoryPreset* findPreset (std::span<const FactoryPreset> bank, const std::string& name)
{
    for (const auto& preset : bank)
        if (juce::String::fromUTF8 (preset.name).equalsIgnoreCase (juce::String::fromUTF8 (name.c_str())))
            return &preset;
    return nullptr;
}

std::string presetFileName (const FactoryPreset& preset)
{
    std::string file;
    bool gap = false;
    for (const auto* c = preset.name; *c != 0; ++c)
    {
        if (std::isalnum (static_cast<unsigned char> (*c)) != 0)
        {
            // Hyphens go in only between kept characters, so leading and trailing runs add none: "
            // Big  Room! " gives "Big-Room".
            if (gap && !file.empty())
                file += '-';
            file += *c;
            gap = false;
        }
        else
            gap = true;
    }
    return file;
}
} // namespace zt
