#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace zt
{
struct PluginIdentity;
}

namespace zt::vst3
{
/** The component state the framework's VST3 client writes for a state chunk: the chunk, then the
    client's own private data (its bypass switch, off), its size and the client's marker. */
juce::MemoryBlock componentState (const juce::MemoryBlock& chunk);

/** The processor class ID of a plug-in's VST3 build, as preset files name it: 32 hexadecimal digits. */
std::string classId (const PluginIdentity& identity);

/** A VST3 preset file holding one component state: the header ("VST3", version 1, the class ID, the
    offset of the chunk list), the state, and the list with its one entry, "Comp". */
juce::MemoryBlock presetFile (const PluginIdentity& identity, const juce::MemoryBlock& componentState);

/** The component state of a VST3 preset file; nothing when the file is short, damaged or not a VST3
    preset. */
std::optional<juce::MemoryBlock> componentStateOf (const juce::MemoryBlock& presetFile);
} // namespace zt::vst3
