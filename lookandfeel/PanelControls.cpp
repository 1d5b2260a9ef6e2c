/*
 * Panel sliders and toggles with fine dragging, double-click reset and tooltips drawn from a hint
 * callback. The factories create a control, show it on the editor and register the listener,
 * leaving ownership with the caller. bindToParameter ties hint and reset to a FrameProcessor
 * parameter by reference, so the processor must outlive the control.
 */
#include "lookandfeel/PanelControls.h"

#include "frame/FrameProcessor.h"
#include "lookandfeel/ControlHints.h"

namespace zt
{
bool isFineMove (const juce::ModifierKeys& mods) noexcept
{
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown();
}

PanelSlider::PanelSlider (const juce::String& name)
    : juce::Slider (name)
{
    // Ctrl and Cmd make a drag fine here, so they must not switch the slider to its velocity mode.
    setVelocityModeParameters (1.0, 1, 0.0, false);
}

juce::String PanelSlider::getTooltip()
{
    return hint ? hint() : juce::Slider::getTooltip();
}

void PanelSlider::mouseDown (const juce::MouseEvent& e)
{
    // Both start from the press point, so later drags accumulate from there.
    dragPosition = lastPointer = e.position;
    juce::Slider::mouseDown (e);
}

void PanelSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    // A 10-pixel move with Shift, Ctrl or Cmd held advances the drag by 10 × kFineMove.
    dragPosition += isFineMove (e.mods) ? moved * kFineMove : moved;
    // The base slider sees this scaled position in place of the pointer's, so its own drag maths
    // covers the reduced travel.
    juce::Slider::mouseDrag (e.withNewPosition (dragPosition));
}

void PanelSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // A disabled slider ignores double-clicks, and nothing happens until a callback is bound.
    if (isEnabled() && onDoubleClick)
        onDoubleClick();
}

void PanelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!isFineMove (e.mods))
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }
    auto fine = wheel;
    // Both axes are scaled, whichever one the slider reads.
    fine.deltaX *= kFineMove;
    fine.deltaY *= kFineMove;
    juce::Slider::mouseWheelMove (e, fine);
}

PanelToggle::PanelToggle (const juce::String& name)
    : juce::ToggleButton (name)
{
}

juce::String PanelToggle::getTooltip()
{
    return hint ? hint() : juce::ToggleButton::getTooltip();
}

std::unique_ptr<PanelSlider> makePanelSlider (juce::Component& editor, juce::Slider::Listener& listener,
                                              const SliderSetup& setup)
{
    auto slider = std::make_unique<PanelSlider> (setup.name);
    editor.addAndMakeVisible (*slider);
    slider->setRange (setup.min, setup.max, setup.step);
    slider->setSliderStyle (setup.style);
    // No text box is shown; the value appears in the hint tooltip.
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    slider->addListener (&listener);
    // A skew of 1.0 leaves the slider's default mapping in place.
    if (setup.skew != 1.0)
        slider->setSkewFactor (setup.skew);
    return slider;
}

std::unique_ptr<PanelToggle> makePanelToggle (juce::Component& editor, juce::Button::Listener& listener,
                                              const char* name)
{
    auto button = std::make_unique<PanelToggle> (name);
    editor.addAndMakeVisible (*button);
    button->addListener (&listener);
    return button;
}

void writeDefaultAsOneGesture (juce::AudioProcessorParameter& parameter)
{
    // Bracketing the write makes the host record the reset as one gesture.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
    parameter.endChangeGesture();
}

void bindToParameter (PanelSlider& slider, FrameProcessor& processor, int index, const char* unit,
                      HostWrites writes)
{
    slider.onDoubleClick = [&slider, &processor, index, writes]
    {
        auto* parameter = processor.getParameters()[index];
        // This is null when the index has no parameter, and the reset is then skipped.
        if (parameter == nullptr)
            return;
        if (writes == HostWrites::notified)
            writeDefaultAsOneGesture (*parameter);
        else
            processor.setParameter (index, parameter->getDefaultValue());
        // Shown at once, without coming back as a gesture; the next tick agrees.
        slider.setValue (static_cast<double> (processor.getScaledParameter (index)),
                         juce::dontSendNotification);
    };
    // The unit is converted once at binding; a null unit becomes empty, so the hint shows no unit.
    slider.hint = [&processor, index, unitText = juce::String (unit != nullptr ? unit : "")]
    { return parameterHint (processor, index, unitText); };
}

void bindToParameter (PanelToggle& toggle, FrameProcessor& processor, int index)
{
    // The hint reads the parameter each time the tooltip is asked for.
    toggle.hint = [&processor, index] { return switchHint (processor, index); };
}
} // namespace zt
