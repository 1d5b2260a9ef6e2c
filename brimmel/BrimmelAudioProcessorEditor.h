#pragma once

#include "brimmel/BrimmelAudioProcessor.h"
#include "lookandfeel/PanelControls.h"
#include "lookandfeel/PanelScale.h"
#include "lookandfeel/zt01LAF.h"

#include <array>
#include <memory>

namespace brimmel
{
/** The 474 x 324 panel of the granular delay: sixteen knobs, the tuning and tempo-lock toggles and the
    twelve scale steps laid out like one octave of keys, drawn by the shared look and brought back to the
    processor's state every 50 ms. */
class BrimmelAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                          public juce::Timer,
                                          public juce::Slider::Listener,
                                          public juce::Button::Listener
{
public:
    static constexpr int kWidth = 474;
    static constexpr int kHeight = 324;
    static constexpr int kTickMilliseconds = 50;
    static constexpr juce::uint32 kAccent = 0xFF7FCDCD;
    static constexpr size_t kNumSliders = 16;
    static constexpr size_t kNumToggles = 14;

    explicit BrimmelAudioProcessorEditor (BrimmelAudioProcessor& processorToEdit);
    ~BrimmelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings meters, knobs, captions, switches and colours to what the processor holds, touching only the
        controls whose value moved (the level knobs on every tick), without writing anything back. */
    void timerCallback() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    /** The host's scale factor, times the size the user chose. */
    void setScaleFactor (float newScale) override;

    /** A right-click on the panel offers its sizes. */
    void mouseDown (const juce::MouseEvent& e) override;

    zt::PanelScale& getPanelScale() noexcept { return panelScale; }

private:
    /** The toggle that shows a parameter. */
    juce::ToggleButton& toggleFor (int parameter) const;

    /** Shows "just" on the tuning button and the step captions, when it moved. */
    void showTuning();

    /** Makes the next tick set the control of a parameter from the store again, so a gesture that the store
        took back before that tick (a note-off, an automation point) is not left on show. */
    void forgetShown (int parameter);

    BrimmelAudioProcessor& brimmelProcessor;
    zt01LAF lookAndFeel;
    std::array<std::unique_ptr<zt::PanelSlider>, kNumSliders> sliders;
    std::array<std::unique_ptr<zt::PanelToggle>, kNumToggles> toggles;
    zt::ShownValues<kNumParameters> shown; // by parameter index; the two gains' entries stay unused
    juce::SharedResourcePointer<juce::TooltipWindow> hints;
    zt::PanelScale panelScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrimmelAudioProcessorEditor)
};
} // namespace brimmel
