/*
 * Builds the panel from a table of slider rows and binds each slider, and the tempo-lock toggle,
 * to one processor parameter. After that it follows the processor by polling on a timer, not by
 * listening to it. A user edit goes the other way: sliderValueChanged finds the row of the moved
 * slider, converts its shown value to a normalised one with that parameter's spec and writes it,
 * notifying the host or not as the row says. Each tick copies the engine's four peak readings into
 * the look and feel, pushes the stored values into the controls without notification and recolours
 * the panel from the colour parameter.
 */
#include "tamblor/TamblorAudioEditor.h"

#include "lookandfeel/PanelColours.h"
#include "lookandfeel/PanelPainting.h"
#include "tamblor/Identity.h"

namespace tamblor
{
namespace
{
/** One slider of the panel: how it is built and which parameter it writes. */
struct SliderRow
{
    zt::SliderSetup setup;
    // Unscaled panel coordinates; every row ends by x = 468, inside the 474-wide panel.
    juce::Rectangle<int> bounds;
    ParameterIndex parameter;
    // False only for the colour row: its edits reach the store silently, the others through
    // setParameterNotifyingHost.
    bool notifiesHost;
    const char* unit; // of the hint
};

constexpr auto kLinear = juce::Slider::LinearHorizontal;
// All three knobs use this style; timerCallback uses it to pick the gain knobs it repaints, since
// the colour knob is caught by the branch before.
constexpr auto kRotary = juce::Slider::RotaryHorizontalVerticalDrag;

// clang-format off
const std::array<SliderRow, 5> kSliderRows { {
    // name                style    min    max     step  skew   bounds                 parameter  notifies  unit
    { { "fliplength",      kLinear, 0.1,   10.0,   0.0,  0.3 }, { 6, 48, 462, 18 },    kFlipTime, true,     "s" },
    { { "overlap",         kLinear, 0.0,   100.0,  0.0,  1.0 }, { 6, 72, 462, 18 },    kOverlap,  true,     "%" },
    { { "color slider",    kRotary, 0.0,   1.0,    0.0,  1.0 }, { 6, 96, 18, 18 },     kColor,    false,    "" },
    { { "inlevelslider",   kRotary, -20.0, 20.0,   1.0,  1.0 }, { 390, 6, 36, 36 },    kInGain,   true,     "dB" },
    { { "outlevelslider",  kRotary, -20.0, 20.0,   1.0,  1.0 }, { 432, 6, 36, 36 },    kOutGain,  true,     "dB" },
} };
// clang-format on

constexpr const char* kTempoLockName = "tempolock";
// Same row as the 18 x 18 colour knob at y = 96, just right of it.
const juce::Rectangle<int> kTempoLockBounds { 30, 96, 84, 18 };

constexpr auto kFace = zt01LAF::faceColourId;

/** Where the title bar's right end stands on this panel. */
constexpr int kTitleBarEnd = 234;

// Shared by the credit bar shapes and the credit text, so that the two line up.
const juce::Rectangle<int> kCreditArea { 189, 99, 270, 12 };
} // namespace

TamblorAudioEditor::TamblorAudioEditor (TamblorAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , tamblorProcessor (processorToEdit)
    , panelScale (*this, kIdentity, { kWidth, kHeight })
{
    // Built in table order, so sliders[i] belongs to kSliderRows[i]; resized, timerCallback and
    // sliderValueChanged all rely on that match.
    for (size_t i = 0; i < kNumSliders; ++i)
    {
        const auto& row = kSliderRows[i];
        sliders[i] = zt::makePanelSlider (*this, *this, row.setup);
        zt::bindToParameter (*sliders[i], tamblorProcessor, row.parameter, row.unit,
                             row.notifiesHost ? zt::HostWrites::notified : zt::HostWrites::silent);
    }
    tempoLock = zt::makePanelToggle (*this, *this, kTempoLockName);
    zt::bindToParameter (*tempoLock, tamblorProcessor, kTempoLock);

    setSize (kWidth, kHeight);
    setLookAndFeel (&lookAndFeel);
    zt::installPanelColours (*this, lookAndFeel, juce::Colour (kAccent));
    startTimer (kTickMilliseconds);
}

TamblorAudioEditor::~TamblorAudioEditor()
{
    // The timer stops first, so that no tick reaches a control while it is being destroyed.
    stopTimer();
    for (auto& slider : sliders)
        slider.reset();
    tempoLock.reset();
    // The editor drops its pointer to the lookAndFeel member before that member is destroyed; JUCE
    // components do not own their look and feel.
    setLookAndFeel (nullptr);
}

void TamblorAudioEditor::resized()
{
    for (size_t i = 0; i < kNumSliders; ++i)
        sliders[i]->setBounds (kSliderRows[i].bounds);
    tempoLock->setBounds (kTempoLockBounds);
}

void TamblorAudioEditor::timerCallback()
{
    const auto& engine = tamblorProcessor.getEngine();
    lookAndFeel.inLevelLeft = engine.inPeakLeft();
    lookAndFeel.inLevelRight = engine.inPeakRight();
    lookAndFeel.outLevelLeft = engine.outPeakLeft();
    lookAndFeel.outLevelRight = engine.outPeakRight();

    for (size_t i = 0; i < kNumSliders; ++i)
    {
        const auto& row = kSliderRows[i];
        const auto stored = tamblorProcessor.getParameter (row.parameter);
        // Stored normalised value to panel units, e.g. fliptime 0.5 gives 10^(2 * 0.5 - 1) = 1 s
        // on the slider.
        const auto shown = kParameters[static_cast<size_t> (row.parameter)].toScaled (stored);
        // No notification, so sliderValueChanged does not run and the refresh writes nothing back.
        sliders[i]->setValue (static_cast<double> (shown), juce::dontSendNotification);

        // Besides showing its value, the colour knob's stored value recolours the whole panel on
        // every tick.
        if (row.parameter == kColor)
            zt::applyPanelColours (*this, lookAndFeel, zt::panelColoursFor (stored));
        else if (row.setup.style == kRotary)
            sliders[i]->repaint(); // the level knobs' pies follow the meters even when the gain stands
    }

    // buttonClicked stores only 0 or 1, so this threshold splits them cleanly.
    tempoLock->setToggleState (tamblorProcessor.getParameter (kTempoLock) >= 0.5f,
                               juce::dontSendNotification);
    tempoLock->repaint();
}

void TamblorAudioEditor::sliderValueChanged (juce::Slider* slider)
{
    for (size_t i = 0; i < kNumSliders; ++i)
    {
        // A slider not found in the array writes nothing.
        if (sliders[i].get() != slider)
            continue;
        const auto& row = kSliderRows[i];
        // Panel units to a stored value, e.g. a fliptime of 2 s gives (log10 2 + 1) * 0.5, about
        // 0.65.
        const auto written = kParameters[static_cast<size_t> (row.parameter)].toNormalised (
            static_cast<float> (slider->getValue()));
        if (row.notifiesHost)
            tamblorProcessor.setParameterNotifyingHost (row.parameter, written);
        else
            tamblorProcessor.setParameter (row.parameter, written);
    }
}

void TamblorAudioEditor::buttonClicked (juce::Button* button)
{
    if (button == tempoLock.get())
        tamblorProcessor.setParameter (kTempoLock, button->getToggleState() ? 1.0f : 0.0f);
}

void TamblorAudioEditor::setScaleFactor (float newScale)
{
    panelScale.setHostScale (newScale);
}

void TamblorAudioEditor::mouseDown (const juce::MouseEvent& e)
{
    // Only a popup-menu click opens the size menu; other clicks do nothing here.
    if (e.mods.isPopupMenu())
        panelScale.showMenu();
}

void TamblorAudioEditor::paint (juce::Graphics& g)
{
    // Layers are drawn in order, each over the last: background, face, title bar, title, credit
    // bar and credit text.
    g.fillAll (juce::Colour (0xFFF0F8FF));
    g.fillAll (findColour (kFace));
    zt::fillPanelShapes (g, *this, zt::titleBarShapes (kTitleBarEnd));
    zt::drawPanelTitle (g, *this, lookAndFeel, kIdentity);
    zt::fillPanelShapes (g, *this, zt::creditBarShapes (kCreditArea));
    zt::drawPanelCredit (g, *this, lookAndFeel, kIdentity, kCreditArea);
}
} // namespace tamblor
