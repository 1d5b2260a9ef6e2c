#include "lookandfeel/PanelControls.h"

namespace zt
{
std::unique_ptr<juce::Slider> makePanelSlider (juce::Component& editor, juce::Slider::Listener& listener,
                                               const SliderSetup& setup)
{
    auto slider = std::make_unique<juce::Slider> (setup.name);
    editor.addAndMakeVisible (*slider);
    slider->setRange (setup.min, setup.max, setup.step);
    slider->setSliderStyle (setup.style);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    slider->addListener (&listener);
    if (setup.skew != 1.0)
        slider->setSkewFactor (setup.skew);
    return slider;
}

std::unique_ptr<juce::ToggleButton> makePanelToggle (juce::Component& editor,
                                                     juce::Button::Listener& listener, const char* name)
{
    auto button = std::make_unique<juce::ToggleButton> (name);
    editor.addAndMakeVisible (*button);
    button->addListener (&listener);
    return button;
}
} // namespace zt
