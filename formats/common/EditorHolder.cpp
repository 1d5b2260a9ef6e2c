/*
 * Sizes the holder to its editor's transformed bounds, refitting on every editor move or resize
 * and calling onResize only when the size really changes.
 */
#include "formats/common/EditorHolder.h"

namespace zt::formats
{
EditorHolder::EditorHolder (juce::AudioProcessorEditor& editorToHold)
    : editor (editorToHold)
{
    setOpaque (true);
    addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);
    editor.addComponentListener (this);
    fitEditor();
}

EditorHolder::~EditorHolder()
{
    editor.removeComponentListener (this);
    removeChildComponent (&editor);
}

void EditorHolder::fitEditor()
{
    // The area passes through the editor's transform: an editor of 400 by 300 scaled by 1.5 gives
    // 600 by 450.
    const auto area = getLocalArea (&editor, editor.getLocalBounds());
    if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
        return;
    setSize (area.getWidth(), area.getHeight());
    if (onResize)
        onResize (getWidth(), getHeight());
}
} // namespace zt::formats
