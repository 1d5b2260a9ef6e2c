// Writes a plug-in's factory presets as VST3 preset files at build time, each the component state the
// plug-in's VST3 build writes when it holds the preset: zt_vst3_presets_<plug-in> <folder>

#include "formats/vst3/Vst3Preset.h"
#include "frame/FrameProcessor.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::unique_ptr<juce::AudioProcessor> created (
        juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_VST3));
    auto* processor = dynamic_cast<zt::FrameProcessor*> (created.get());
    if (processor == nullptr)
    {
        std::fprintf (stderr, "%s: the plug-in's processor is not built on the frame\n", argv[0]);
        return 1;
    }

    // The folder holds this bank and nothing else: a preset renamed or dropped from the table goes too.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if ((folder.exists() && !folder.deleteRecursively()) || !folder.createDirectory())
    {
        std::fprintf (stderr, "%s: cannot make %s\n", argv[0], argv[1]);
        return 1;
    }
    for (const auto& preset : processor->getFactoryPresets())
    {
        processor->loadFactoryPreset (preset);
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        const auto file = zt::vst3::presetFile (processor->getIdentity(), zt::vst3::componentState (chunk));
        const auto path = folder.getChildFile (juce::String::fromUTF8 (preset.name) + ".vstpreset");
        if (!path.replaceWithData (file.getData(), file.getSize()))
        {
            std::fprintf (stderr, "%s: cannot write %s\n", argv[0], path.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
