#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look every editor of the line shares: knobs, toggles and linear sliders drawn by their component
    name and size, in five colours the editor keeps in this object's colour table. */
class zt01LAF : public juce::LookAndFeel_V2
{
public:
    /** The colour ids the painting reads from this object; an id never set reads as opaque black. */
    enum ColourIds
    {
        bodyColourId = 1200,
        faceColourId = 1201,
        textColourId = 1202,
        hubColourId = 1203,
        accentColourId = 1204
    };

    /** What a rotary slider is drawn as. */
    enum class KnobForm
    {
        small,
        mix,
        meter,
        large
    };

    /** What a toggle button is drawn as. */
    enum class ToggleForm
    {
        play,
        record,
        capsule,
        narrow
    };

    zt01LAF();
    ~zt01LAF() override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos,
                                     const juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    /** The knob form for a rotary slider of this width and component name. */
    static KnobForm knobFormFor (int width, const juce::String& name);

    /** The toggle form for a button of this width and component name. */
    static ToggleForm toggleFormFor (int width, const juce::String& name);

    /** The colour that moves with a control's proportional position, warm orange at 0 to blue at 1. */
    static juce::Colour positionColour (float proportion);

    /** The panel typeface at a height: the platform's "Futura" "Condensed ExtraBold" where it is
        installed, otherwise the geometric bold face compiled into the plug-in. */
    juce::Font panelFont (float height) const;

    /** The colour stored under an id, opaque black when none is. */
    juce::Colour colourFor (int colourId) const;

    float pi;
    float inLevelLeft;
    float inLevelRight;
    float outLevelLeft;
    float outLevelRight;
    juce::String pitchText;

private:
    struct PanelTypeface;

    void drawSmallKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion);
    void drawMixKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion, double value);
    void drawMeterKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion, double value,
                        const juce::String& name);
    void drawLargeKnob (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                        const juce::Slider& slider);
    void drawNarrowToggle (juce::Graphics& g, float width, float height, bool on);

    juce::SharedResourcePointer<PanelTypeface> typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (zt01LAF)
};
