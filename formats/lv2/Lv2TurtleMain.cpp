// Writes a plug-in's LV2 description into its bundle at build time, from the processor's identity,
// parameter table, defaults and factory presets: zt_lv2_turtle_<plug-in> <bundle dir> <binary file name>

#include "formats/lv2/Lv2Hints.h"
#include "formats/lv2/Lv2Turtle.h"
#include "frame/FrameProcessor.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
// Opening with trunc empties any existing file first. The result is true only if the open, the
// write and the close all left the stream unfailed. A path that cannot be opened also returns
// false, because the failed open sets the fail bit and it stays set through the write and close.
bool writeFile (const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}
} // namespace

int main (int argc, char* argv[])
{
    // Two arguments are required after the program name. Exit code 2 marks a usage error, kept
    // apart from 1, which marks a failed check or a failed write.
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <bundle dir> <binary file name>\n", argv[0]);
        return 2;
    }
    // The processor is created through the framework's plug-in factory with the LV2 wrapper type.
    // The description is therefore built from the same processor an LV2 host would load.
    std::unique_ptr<juce::AudioProcessor> created (
        juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2));
    // Only a frame processor offers the identity, parameter table and factory presets that the
    // checks and the Turtle writer read.
    auto* processor = dynamic_cast<zt::FrameProcessor*> (created.get());
    if (processor == nullptr)
    {
        std::fprintf (stderr, "%s: the plug-in's processor is not built on the frame\n", argv[0]);
        return 1;
    }

    const auto name = processor->getName();
    // A linear scan that compares each parameter's name with the given text. With n parameters,
    // every lookup fetches up to n names.
    const auto hasParameter = [&] (const char* parameter)
    {
        for (int i = 0; i < processor->getNumParameters(); ++i)
            if (processor->getParameterName (i) == parameter)
                return true;
        return false;
    };

    // A row or a preset value for a parameter the plug-in does not have is a stale table: fail the build.
    for (const auto& hint : zt::lv2::portHints())
    {
        // The hint table holds rows for every plug-in, so rows naming another plug-in are skipped
        // rather than checked.
        if (name == hint.plugin && !hasParameter (hint.parameter))
        {
            std::fprintf (stderr, "%s: the LV2 port hints name %s, which %s does not have\n", argv[0],
                          hint.parameter, hint.plugin);
            return 1;
        }
    }
    for (const auto& preset : processor->getFactoryPresets())
    {
        for (const auto& value : preset.values)
        {
            if (!hasParameter (value.parameter))
            {
                std::fprintf (stderr, "%s: the preset %s sets %s, which %s does not have\n", argv[0],
                              preset.name, value.parameter, name.toRawUTF8());
                return 1;
            }
        }
    }

    const std::filesystem::path bundle = argv[1];
    std::error_code error;
    // create_directories reports failure through error instead of throwing, and a directory that
    // already exists is not an error. The error is only checked in the condition below, after the
    // text has been built.
    std::filesystem::create_directories (bundle, error);
    const auto turtle = zt::lv2::describe (*processor, argv[2]);
    // The || chain stops at the first failure, so the files after a failed write are not written.
    if (error || !writeFile (bundle / "manifest.ttl", turtle.manifest) ||
        !writeFile (bundle / "dsp.ttl", turtle.plugin) || !writeFile (bundle / "ui.ttl", turtle.ui) ||
        !writeFile (bundle / "presets.ttl", turtle.presets))
    {
        std::fprintf (stderr, "%s: cannot write the Turtle files into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
