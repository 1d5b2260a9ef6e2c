// Paints a plug-in's editor at its default state into PNG files, with no display: editorshot <out-dir>
// writes <out-dir>/<plug-in name>.png at the panel's own size and <out-dir>/<plug-in name>@2x.png at 200 %,
// drawn by the same painting code at twice the resolution.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <out-dir>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::fprintf (stderr, "editorshot: %s has no editor\n", processor->getName().toRawUTF8());
        return 1;
    }

    // Timers never fire without a message loop: one tick brings the controls to the processor's state.
    if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
        timer->timerCallback();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto twice = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    processor->editorBeingDeleted (editor.get());
    editor.reset();

    const juce::File directory = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    directory.createDirectory();
    for (const auto& [suffix, picture] : { std::pair { ".png", image }, std::pair { "@2x.png", twice } })
    {
        const auto file = directory.getChildFile (processor->getName() + suffix);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (picture, stream))
        {
            std::fprintf (stderr, "editorshot: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    }
    return 0;
}
