#pragma once

#include "lagwell/DelayAudioProcessor.h"
#include "lookandfeel/PanelControls.h"
#include "lookandfeel/PanelScale.h"
#include "lookandfeel/zt01LAF.h"

#include <array>
#include <memory>

namespace lagwell
{
/** The 474 x 302 panel of the modulated delay: fourteen knobs and five toggles drawn by the shared look,
    brought back to the processor's state every 50 ms. */
class DelayAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                        public juce::Timer,
                                        public juce::Slider::Listener,
                                        public juce::Button::Listener
{
public:
    static constexpr int kWidth = 474;
    static constexpr int kHeight = 302;
    static constexpr int kTickMilliseconds = 50;
    static constexpr juce::uint32 kAccent = 0xFFE63A3A;
    static constexpr size_t kNumControls = 19;

    explicit DelayAudioProcessorEditor (DelayAudioProcessor& processorToEdit);
    ~DelayAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings meters, controls, captions and colours to what the processor holds, touching only controls
        whose value moved (the level knobs on every tick), without writing anything back. */
    void timerCallback() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    /** The host's scale factor, times the size the user chose. */
    void setScaleFactor (float newScale) override;

    /** A right-click on the panel offers its sizes. */
    void mouseDown (const juce::MouseEvent& e) override;

    zt::PanelScale& getPanelScale() noexcept { return panelScale; }

private:
    juce::Slider& sliderAt (size_t i) const;
    juce::ToggleButton& toggleAt (size_t i) const;

    DelayAudioProcessor& delayProcessor;
    zt01LAF lookAndFeel;
    std::array<std::unique_ptr<juce::Component>, kNumControls> controls;
    zt::ShownValues<kNumControls> shown; // the level knobs' entries stay unused
    juce::SharedResourcePointer<juce::TooltipWindow> hints;
    zt::PanelScale panelScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayAudioProcessorEditor)
};
} // namespace lagwell
