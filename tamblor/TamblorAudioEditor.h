#pragma once

#include "lookandfeel/PanelControls.h"
#include "lookandfeel/PanelScale.h"
#include "lookandfeel/zt01LAF.h"
#include "tamblor/TamblorAudioProcessor.h"

#include <array>
#include <memory>

namespace tamblor
{
/** The 474 x 120 panel of the reversing plug-in: two linear sliders, three small knobs and the tempo-lock
    toggle, drawn by the shared look and refreshed from the processor every 200 ms. */
class TamblorAudioEditor final : public juce::AudioProcessorEditor,
                                 public juce::Timer,
                                 public juce::Slider::Listener,
                                 public juce::Button::Listener
{
public:
    static constexpr int kWidth = 474;
    static constexpr int kHeight = 120;
    static constexpr int kTickMilliseconds = 200;
    static constexpr juce::uint32 kAccent = 0xFF0834C3;

    explicit TamblorAudioEditor (TamblorAudioProcessor& processorToEdit);
    ~TamblorAudioEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings meters, controls and colours to what the processor holds, without writing anything back. */
    void timerCallback() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    /** The host's scale factor, times the size the user chose. */
    void setScaleFactor (float newScale) override;

    /** A right-click on the panel offers its sizes. */
    void mouseDown (const juce::MouseEvent& e) override;

    zt::PanelScale& getPanelScale() noexcept { return panelScale; }

private:
    static constexpr size_t kNumSliders = 5;

    TamblorAudioProcessor& tamblorProcessor;
    zt01LAF lookAndFeel;
    std::array<std::unique_ptr<zt::PanelSlider>, kNumSliders> sliders;
    std::unique_ptr<zt::PanelToggle> tempoLock;
    juce::SharedResourcePointer<juce::TooltipWindow> hints;
    zt::PanelScale panelScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamblorAudioEditor)
};
} // namespace tamblor
