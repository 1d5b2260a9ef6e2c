#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <limits>
#include <memory>

namespace zt
{
/** How a panel builds one of its sliders: the look draws it by name and size, so these are all it needs. */
struct SliderSetup
{
    const char* name;
    juce::Slider::SliderStyle style = juce::Slider::RotaryHorizontalVerticalDrag;
    double min = 0.0, max = 1.0, step = 0.0; // step 0 for continuous
    double skew = 1.0;                       // 1 for none
};

/** A slider as every panel makes it: named, shown as a child of the editor, given its range and style, no
    text box, the editor listening, skewed where the setup says so. */
std::unique_ptr<juce::Slider> makePanelSlider (juce::Component& editor, juce::Slider::Listener& listener,
                                               const SliderSetup& setup);

/** A toggle button named by its caption, shown as a child of the editor, the editor listening. */
std::unique_ptr<juce::ToggleButton> makePanelToggle (juce::Component& editor,
                                                     juce::Button::Listener& listener, const char* name);

/** The value each control last showed, so a refresh tick touches only the controls whose value moved. It
    starts with NaN, which equals nothing, so the first tick sets every control. */
template <std::size_t N>
class ShownValues
{
public:
    ShownValues() { shown.fill (std::numeric_limits<float>::quiet_NaN()); }

    /** Takes v for entry i and tells whether it differs from what was shown there. */
    bool update (std::size_t i, float v) noexcept
    {
        if (shown[i] == v)
            return false;
        shown[i] = v;
        return true;
    }

    float operator[] (std::size_t i) const noexcept { return shown[i]; }

private:
    std::array<float, N> shown;
};
} // namespace zt
