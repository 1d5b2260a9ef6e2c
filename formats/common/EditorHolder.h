#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace zt::formats
{
/** Holds a plug-in's editor in the host's window. A window ignores its own component's transform, which is
    how an editor is scaled, so the window is this plain holder with the editor inside it, sized to the
    editor's scaled bounds and telling the host's layer when that size changes (a new panel size, a new
    scale factor). */
class EditorHolder final : public juce::Component, private juce::ComponentListener
{
public:
    explicit EditorHolder (juce::AudioProcessorEditor& editorToHold);
    ~EditorHolder() override;

    /** Called with the new width and height after the editor's scaled size changed. */
    std::function<void (int, int)> onResize;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { fitEditor(); }
    void fitEditor();

    juce::AudioProcessorEditor& editor;
};
} // namespace zt::formats
