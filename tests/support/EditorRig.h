#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zt::test
{
/** What a host hears of a processor: each value change and each begin and end of a gesture. */
struct HostEvent
{
    enum Kind
    {
        begin,
        change,
        end
    };
    Kind kind;
    int index;
    float value = 0.0f;

    bool operator== (const HostEvent&) const = default;
};

inline void PrintTo (const HostEvent& event, std::ostream* out)
{
    static const char* const kinds[] { "begin", "change", "end" };
    *out << kinds[event.kind] << " " << event.index;
    if (event.kind == HostEvent::change)
        *out << " = " << event.value;
}

/** Counts the parameter changes a processor reports to the host side and keeps every event in order. */
struct HostEar final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++changes;
        lastIndex = index;
        events.push_back ({ HostEvent::change, index, value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ HostEvent::begin, index });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ HostEvent::end, index });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void clear()
    {
        changes = 0;
        lastIndex = -1;
        events.clear();
    }

    int changes = 0;
    int lastIndex = -1;
    std::vector<HostEvent> events;
};

/** A mouse event on a component at a point, with the keys and buttons held and a click count, each at a
    moment of its own (a slider ignores a second wheel turn at the same moment). */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> at,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1)
{
    static juce::int64 moment = 1000;
    const juce::Time time (++moment);
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             time,
             at,
             time,
             clicks,
             false };
}

/** How far, as a share of its travel, a slider moves when pressed at its centre and dragged by `by` in
    four steps with `keys` held. Pressing may jump a linear slider to the pointer; the share is counted from
    there. */
inline double dragTravel (juce::Slider& slider, juce::Point<float> by, juce::ModifierKeys keys = {})
{
    const auto mods = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseEvent (slider, start, mods));
    const auto before = slider.valueToProportionOfLength (slider.getValue());
    for (int step = 1; step <= 4; ++step)
        slider.mouseDrag (mouseEvent (slider, start + by * (static_cast<float> (step) / 4.0f), mods));
    slider.mouseUp (mouseEvent (slider, start + by, mods));
    return slider.valueToProportionOfLength (slider.getValue()) - before;
}

/** How far, as a share of its travel, one wheel step turns a slider with `keys` held. */
inline double wheelTravel (juce::Slider& slider, juce::ModifierKeys keys = {})
{
    const auto before = slider.valueToProportionOfLength (slider.getValue());
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    slider.mouseWheelMove (mouseEvent (slider, slider.getLocalBounds().getCentre().toFloat(), keys), wheel);
    return slider.valueToProportionOfLength (slider.getValue()) - before;
}

/** Checks that a drag by `by` with Shift, Ctrl or Cmd held moves the slider a tenth as far as a plain one. */
inline void expectFineDragsGoATenth (juce::Slider& slider, juce::Point<float> by)
{
    const auto plain = dragTravel (slider, by);
    ASSERT_GT (plain, 0.1);
    for (const auto fine : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                             juce::ModifierKeys::commandModifier })
        EXPECT_NEAR (dragTravel (slider, by, fine), 0.1 * plain, 1e-6) << fine;
}

/** Checks that a wheel step with Shift held turns the slider a tenth as far as a plain one. */
inline void expectFineWheelGoesATenth (juce::Slider& slider)
{
    const auto turn = wheelTravel (slider);
    ASSERT_NE (turn, 0.0);
    EXPECT_NEAR (wheelTravel (slider, juce::ModifierKeys::shiftModifier), 0.1 * turn, 1e-9);
}

/** Points the line's settings folder at a fresh temporary folder for as long as it lives, so no test reads
    or writes the user's own settings. */
struct ScopedSettingsFolder
{
    ScopedSettingsFolder()
    {
        if (const char* before = std::getenv ("XDG_CONFIG_HOME"))
            previous = before;
        folder.createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSettingsFolder()
    {
        if (previous)
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    ScopedSettingsFolder (const ScopedSettingsFolder&) = delete;
    ScopedSettingsFolder& operator= (const ScopedSettingsFolder&) = delete;

    juce::File folder { juce::File::createTempFile ("settings") };
    std::optional<std::string> previous;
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

    /** The editor's slider of a component name. */
    juce::Slider& slider (const juce::String& name)
    {
        for (auto* c : editor->getChildren())
            if (auto* s = dynamic_cast<juce::Slider*> (c); s != nullptr && s->getName() == name)
                return *s;
        ADD_FAILURE() << "no slider named " << name;
        throw std::runtime_error ("missing slider");
    }

    /** Whether a double-click on a slider, with its parameter away from the default, brings the store back to
        the default and the slider to its scaled value, telling the host exactly one gesture of one write
        where the host hears the control, and nothing where it does not. */
    ::testing::AssertionResult doubleClickResets (juce::Slider& slider, int index, bool hostHears)
    {
        const auto fallback = processor.getParameterDefaultValue (index);
        processor.setParameter (index, fallback == 0.25f ? 0.75f : 0.25f);
        editor->timerCallback();
        ear.clear();

        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDoubleClick (mouseEvent (slider, centre, juce::ModifierKeys::leftButtonModifier, 2));

        const std::vector<HostEvent> heard =
            hostHears ? std::vector<HostEvent> { { HostEvent::begin, index },
                                                 { HostEvent::change, index, fallback },
                                                 { HostEvent::end, index } }
                      : std::vector<HostEvent> {};
        if (ear.events != heard)
            return ::testing::AssertionFailure() << slider.getName() << ": the host heard "
                                                 << ear.events.size() << " events, not " << heard.size();
        if (processor.getParameter (index) != fallback)
            return ::testing::AssertionFailure()
                   << slider.getName() << " stores " << processor.getParameter (index);
        if (std::abs (slider.getValue() - static_cast<double> (processor.getScaledParameter (index))) > 1e-6)
            return ::testing::AssertionFailure() << slider.getName() << " shows " << slider.getValue();
        editor->timerCallback();
        if (ear.events != heard)
            return ::testing::AssertionFailure() << slider.getName() << ": the next tick wrote back";
        return ::testing::AssertionSuccess();
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    ScopedSettingsFolder settings; // before the editor, which reads its size from there
    Processor processor;
    HostEar ear;
    std::unique_ptr<Editor> editor;
};
} // namespace zt::test
