#include "tools/render/Presets.h"

#include "tools/render/Plugins.h"

#include "frame/StateChunk.h"

#include <cstring>

namespace render
{
namespace
{
/** A VST3 preset: a 48-byte header ("VST3", version, class ID, offset of the chunk list), the data, and the
    chunk list ("List", count, then per entry four characters of ID, offset and size). The component's state,
    "Comp", is what the plug-in wrote: our chunk, with whatever the format's client appends after it. */
std::optional<juce::MemoryBlock> componentStateOfVst3Preset (const juce::MemoryBlock& file)
{
    constexpr size_t kHeaderSize = 48;
    constexpr size_t kEntrySize = 20;
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = file.getSize();
    if (size < kHeaderSize || std::memcmp (bytes, "VST3", 4) != 0)
        return std::nullopt;

    const auto readInt64 = [&] (size_t at)
    { return static_cast<std::uint64_t> (juce::ByteOrder::littleEndianInt64 (bytes + at)); };
    const auto listAt = readInt64 (40);
    if (listAt > size - 8 || std::memcmp (bytes + listAt, "List", 4) != 0)
        return std::nullopt;

    const auto count = static_cast<std::uint64_t> (juce::ByteOrder::littleEndianInt (bytes + listAt + 4));
    for (std::uint64_t entry = 0; entry < count; ++entry)
    {
        const auto at = listAt + 8 + entry * kEntrySize;
        if (at + kEntrySize > size)
            return std::nullopt;
        const auto offset = readInt64 (at + 4);
        const auto length = readInt64 (at + 12);
        if (std::memcmp (bytes + at, "Comp", 4) == 0 && offset <= size && length <= size - offset)
            return juce::MemoryBlock (bytes + offset, static_cast<size_t> (length));
    }
    return std::nullopt;
}

/** Why a chunk would not restore this processor, or nothing when it would. */
std::optional<std::string> chunkProblem (zt::FrameProcessor& processor, const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const char*> (chunk.getData());
    if (chunk.getSize() < 9 ||
        static_cast<std::uint32_t> (juce::ByteOrder::littleEndianInt (bytes)) != zt::state::kMagic)
        return "it is neither a state chunk nor a VST3 preset";

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return "its state chunk is empty";
    const auto textLength = std::min (static_cast<size_t> (length), chunk.getSize() - 8);
    const auto text = juce::String::fromUTF8 (bytes + 8, static_cast<int> (textLength));
    const auto document = juce::parseXML (text);
    if (document == nullptr)
        return "its state document does not parse";

    const juce::String rootTag (processor.getIdentity().stateRootTag);
    if (!document->getTagName().equalsIgnoreCase (rootTag))
        return "it holds the state of '" + document->getTagName().toStdString() + "', not of " +
               processor.getName().toStdString();
    return std::nullopt;
}
} // namespace

void loadPreset (zt::FrameProcessor& processor, const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::MemoryBlock contents;
    if (!file.existsAsFile() || !file.loadFileAsData (contents))
        throw RenderError { "cannot read preset '" + path + "'" };

    auto chunk = componentStateOfVst3Preset (contents).value_or (contents);
    if (const auto problem = chunkProblem (processor, chunk))
        throw RenderError { "preset '" + path + "' is not a " + processor.getName().toStdString() +
                            " preset: " + *problem };
    processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

void savePreset (zt::FrameProcessor& processor, const std::string& path)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::TemporaryFile temporary (file);
    if (!temporary.getFile().replaceWithData (chunk.getData(), chunk.getSize()) ||
        !temporary.overwriteTargetFileWithTemporary())
        throw RenderError { "cannot write preset '" + path + "'" };
}
} // namespace render
