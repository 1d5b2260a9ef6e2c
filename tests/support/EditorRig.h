#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zt::test
{
/** Counts the parameter changes a processor reports to the host side. */
struct HostEar final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes;
        lastIndex = index;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int changes = 0;
    int lastIndex = -1;
};

/** A processor with its editor open, as a host holds them, listened to as a host listens. */
template <typename Processor, typename Editor>
struct EditorRig
{
    EditorRig()
    {
        processor.addListener (&ear);
        editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
    }

    ~EditorRig()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        processor.removeListener (&ear);
    }

    /** The editor's child at a position of its controls table, as the type the table gives it. */
    template <typename Control>
    Control& child (int index)
    {
        if (auto* c = dynamic_cast<Control*> (editor->getChildComponent (index)))
            return *c;
        ADD_FAILURE() << "child " << index << " is missing or of another kind";
        throw std::runtime_error ("missing control");
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    Processor processor;
    HostEar ear;
    std::unique_ptr<Editor> editor;
};
} // namespace zt::test
