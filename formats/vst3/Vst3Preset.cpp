/*
 * Builds VST3 preset files and reads their component state back. componentState appends the
 * framework's private data to a state chunk, presetFile places that state between a 48-byte header
 * and a chunk list, and componentStateOf follows the header's list offset to the "Comp" entry to
 * recover it.
 */
#include "formats/vst3/Vst3Preset.h"

#include "frame/PluginIdentity.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace zt::vst3
{
namespace
{
/** The framework's marker at the end of its private data. */
constexpr const char* kPrivateDataMarker = "JUCEPrivateData";

/** The first two words of the framework's component class ID; the last two are the manufacturer's and
    the plug-in's codes. */
constexpr std::uint32_t kComponentIdFirst = 0xABCDEF01;
constexpr std::uint32_t kComponentIdSecond = 0x9182FAEB;

// "VST3" (4) + version (4) + 32-digit class ID (32) + list offset (8) = 48 bytes.
constexpr size_t kHeaderSize = 48;
// Each list entry is a 4-byte tag, an 8-byte offset and an 8-byte length.
constexpr size_t kEntrySize = 20;
constexpr std::int32_t kFormatVersion = 1;
} // namespace

juce::MemoryBlock componentState (const juce::MemoryBlock& chunk)
{
    juce::MemoryOutputStream privateData;
    privateData.writeInt64 (0);
    juce::ValueTree tree (kPrivateDataMarker);
    tree.setProperty ("Bypass", juce::var (false), nullptr);
    tree.writeToStream (privateData);
    // The leading int64 is subtracted, so the size counts only the tree's bytes.
    const auto size = static_cast<juce::int64> (privateData.getDataSize() - sizeof (juce::int64));
    privateData.writeInt64 (size);
    privateData << kPrivateDataMarker;

    juce::MemoryBlock state (chunk);
    state.append (privateData.getData(), privateData.getDataSize());
    return state;
}

std::string classId (const PluginIdentity& identity)
{
    // Room for 32 hex digits plus the terminator.
    char text[33] {};
    std::snprintf (text, sizeof text, "%08X%08X%08X%08X", kComponentIdFirst, kComponentIdSecond,
                   fourCharCode (identity.manufacturerCode), fourCharCode (identity.pluginCode));
    return text;
}

juce::MemoryBlock presetFile (const PluginIdentity& identity, const juce::MemoryBlock& componentState)
{
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (kFormatVersion);
    const auto id = classId (identity);
    out.write (id.data(), id.size());
    // The list follows the state directly: a 100-byte state puts it at 148.
    const auto listAt = static_cast<juce::int64> (kHeaderSize + componentState.getSize());
    out.writeInt64 (listAt);
    out.write (componentState.getData(), componentState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    // The entry's offset is the state's start, right after the header.
    out.writeInt64 (static_cast<juce::int64> (kHeaderSize));
    out.writeInt64 (static_cast<juce::int64> (componentState.getSize()));
    return out.getMemoryBlock();
}

std::optional<juce::MemoryBlock> componentStateOf (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = file.getSize();
    if (size < kHeaderSize || std::memcmp (bytes, "VST3", 4) != 0)
        return std::nullopt;

    const auto readInt64 = [&] (size_t at)
    { return static_cast<std::uint64_t> (juce::ByteOrder::littleEndianInt64 (bytes + at)); };
    const auto listAt = readInt64 (40);
    // size is at least 48 here, so size - 8 cannot wrap; the bound keeps the tag and the count
    // inside the file.
    if (listAt > size - 8 || std::memcmp (bytes + listAt, "List", 4) != 0)
        return std::nullopt;

    const auto count = static_cast<std::uint64_t> (juce::ByteOrder::littleEndianInt (bytes + listAt + 4));
    for (std::uint64_t entry = 0; entry < count; ++entry)
    {
        // Entries start after the 4-byte "List" tag and 4-byte count.
        const auto at = listAt + 8 + entry * kEntrySize;
        if (at + kEntrySize > size)
            return std::nullopt;
        const auto offset = readInt64 (at + 4);
        const auto length = readInt64 (at + 12);
        // Written as length <= size - offset so that a huge offset plus length cannot overflow;
        // entries with other tags are skipped.
        if (std::memcmp (bytes + at, "Comp", 4) == 0 && offset <= size && length <= size - offset)
            return juce::MemoryBlock (bytes + offset, static_cast<size_t> (length));
    }
    return std::nullopt;
}
} // namespace zt::vst3
