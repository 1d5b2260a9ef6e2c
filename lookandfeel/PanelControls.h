#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

namespace zt
{
class FrameProcessor;

/** How a panel builds one of its sliders: the look draws it by name and size, so these are all it needs. */
struct SliderSetup
{
    const char* name;
    juce::Slider::SliderStyle style = juce::Slider::RotaryHorizontalVerticalDrag;
    double min = 0.0, max = 1.0, step = 0.0; // step 0 for continuous
    double skew = 1.0;                       // 1 for none
};

/** How far a fine move goes against a plain one. */
inline constexpr float kFineMove = 0.1f;

/** Whether a gesture with these keys held is a fine one: Shift, Ctrl or Cmd. */
bool isFineMove (const juce::ModifierKeys& mods) noexcept;

/** A panel's slider as a hand meets it: a fine drag or wheel turn with Shift (or Ctrl/Cmd) moves it a
    tenth as far, a double-click asks for its parameter's default, and its hint is asked for when the
    pointer rests on it. The picture is the look's alone. */
class PanelSlider final : public juce::Slider
{
public:
    explicit PanelSlider (const juce::String& name);

    /** Called on a double-click. */
    std::function<void()> onDoubleClick;

    /** The hint shown under the pointer. */
    std::function<juce::String()> hint;

    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    // Where the slider is told the pointer is: it moves a tenth as far as the pointer while a fine key is
    // held, so every drag style of the slider follows the fine move the same way.
    juce::Point<float> dragPosition, lastPointer;
};

/** A panel's toggle with a hint shown under the pointer. */
class PanelToggle final : public juce::ToggleButton
{
public:
    explicit PanelToggle (const juce::String& name);

    std::function<juce::String()> hint;

    juce::String getTooltip() override;
};

/** A slider as every panel makes it: named, shown as a child of the editor, given its range and style, no
    text box, the editor listening, skewed where the setup says so. */
std::unique_ptr<PanelSlider> makePanelSlider (juce::Component& editor, juce::Slider::Listener& listener,
                                              const SliderSetup& setup);

/** A toggle button named by its caption, shown as a child of the editor, the editor listening. */
std::unique_ptr<PanelToggle> makePanelToggle (juce::Component& editor, juce::Button::Listener& listener,
                                              const char* name);

/** Whether a control's writes reach the host (and so its return to the default is a gesture the host
    records) or go straight into the store. */
enum class HostWrites
{
    notified,
    silent
};

/** Ties a slider to its parameter: a double-click returns the parameter to its default (one gesture of
    one write where the host hears the control, a plain store write where it does not) and shows it at
    once; the hint names the parameter and its value in the unit. */
void bindToParameter (PanelSlider& slider, FrameProcessor& processor, int index, const char* unit,
                      HostWrites writes = HostWrites::notified);

/** Ties a toggle's hint to its switch. */
void bindToParameter (PanelToggle& toggle, FrameProcessor& processor, int index);

/** Writes a parameter's default as one gesture the host records: begin, one write, end. */
void writeDefaultAsOneGesture (juce::AudioProcessorParameter& parameter);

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
