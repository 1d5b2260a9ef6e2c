/*
 * Restores and saves processor state for the renderer's preset options. loadPreset resolves the
 * argument against the working directory and falls back to a factory preset only when no such path
 * exists. Otherwise it unwraps a VST3 preset to its component state after checking the class id at
 * offset 8. chunkProblem then checks the bytes before setStateInformation runs, so a rejected file
 * leaves the processor untouched. savePreset writes the raw chunk from getStateInformation through
 * a temporary file.
 */
#include "tools/render/Presets.h"

#include "tools/render/Plugins.h"

#include "formats/vst3/Vst3Preset.h"
#include "frame/StateChunk.h"

#include <algorithm>
#include <cstring>

namespace render
{
namespace
{
/** Why a chunk would not restore this processor, or nothing when it would. */
std::optional<std::string> chunkProblem (zt::FrameProcessor& processor, const juce::MemoryBlock& chunk)
{
    // Expects a little-endian magic word, then a little-endian text length, then XML text from
    // byte 8; fewer than 9 bytes cannot hold even one byte of text.
    const auto* bytes = static_cast<const char*> (chunk.getData());
    if (chunk.getSize() < 9 ||
        static_cast<std::uint32_t> (juce::ByteOrder::littleEndianInt (bytes)) != zt::state::kMagic)
        return "it is neither a state chunk nor a VST3 preset";

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return "its state chunk is empty";
    // A declared length larger than the data is cut to what is there: a length of 500 in a
    // 300-byte chunk reads 292 bytes.
    const auto textLength = std::min (static_cast<size_t> (length), chunk.getSize() - 8);
    const auto text = juce::String::fromUTF8 (bytes + 8, static_cast<int> (textLength));
    const auto document = juce::parseXML (text);
    if (document == nullptr)
        return "its state document does not parse";

    // The root tag must name this processor's state; letter case is ignored.
    const juce::String rootTag (processor.getIdentity().stateRootTag);
    if (!document->getTagName().equalsIgnoreCase (rootTag))
        return "it holds the state of '" + document->getTagName().toStdString() + "', not of " +
               processor.getName().toStdString();
    return std::nullopt;
}
} // namespace

void loadPreset (zt::FrameProcessor& processor, const std::string& pathOrName)
{
    // getChildFile keeps an absolute path as it is and resolves a relative one against the working
    // directory.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (pathOrName));
    if (!file.exists())
    {
        if (const auto* preset = zt::findPreset (processor.getFactoryPresets(), pathOrName))
        {
            processor.loadFactoryPreset (*preset);
            return;
        }
        throw RenderError { "cannot read preset '" + pathOrName +
                            "': there is no such file, nor a factory preset of " +
                            processor.getName().toStdString() + " of that name (--list shows them)" };
    }

    juce::MemoryBlock contents;
    // A directory exists but is not a file, so it fails here rather than falling back to a factory
    // preset.
    if (!file.existsAsFile() || !file.loadFileAsData (contents))
        throw RenderError { "cannot read preset '" + pathOrName + "'" };

    const auto problem = [&] (const std::string& what)
    {
        return RenderError { "preset '" + pathOrName + "' is not a " + processor.getName().toStdString() +
                             " preset: " + what };
    };
    auto chunk = contents;
    // Only data starting with the VST3 tag is unwrapped; anything else goes to chunkProblem as a
    // plain chunk.
    if (contents.getSize() >= 4 && std::memcmp (contents.getData(), "VST3", 4) == 0)
    {
        const auto state = zt::vst3::componentStateOf (contents);
        if (!state)
            throw problem ("it is a damaged VST3 preset");
        const auto ours = zt::vst3::classId (processor.getIdentity());
        if (contents.getSize() < 8 + ours.size() ||
            std::memcmp (static_cast<const char*> (contents.getData()) + 8, ours.data(), ours.size()) != 0)
            throw problem ("it is the VST3 preset of another plug-in");
        chunk = *state;
    }
    if (const auto why = chunkProblem (processor, chunk))
        throw problem (*why);
    processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

std::string describeFactoryPresets (zt::FrameProcessor& processor)
{
    std::string text = "factory presets (--preset NAME):\n";
    for (const auto& preset : processor.getFactoryPresets())
    {
        text += "  ";
        text += preset.name;
        // Pads names to 22 columns: a 5-character name gets 17 spaces, a 21-character name gets 2.
        text += std::string (std::max<size_t> (2, 22 - std::strlen (preset.name)), ' ');
        text += preset.purpose;
        text += "\n";
    }
    return text;
}

void savePreset (zt::FrameProcessor& processor, const std::string& path)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    // The target is replaced only after the whole chunk is in the temporary file, so a failed
    // write leaves any earlier file in place.
    juce::TemporaryFile temporary (file);
    if (!temporary.getFile().replaceWithData (chunk.getData(), chunk.getSize()) ||
        !temporary.overwriteTargetFileWithTemporary())
        throw RenderError { "cannot write preset '" + path + "'" };
}
} // namespace render
