/*
 * Builds the delay's panel from the kControls table, then keeps it in step with the processor in
 * both directions. The constructor makes one toggle or slider per row, in table order, so
 * `controls[i]`, `shown` entry i and `kControls[i]` always describe the same control. Every timer
 * tick pulls stored normalised values, maps them to user units through the parameter's spec, and
 * pushes only changed ones into the controls without notifications. User edits run the other way:
 * the listener callbacks find the row by pointer and hand a normalised value to
 * `setParameterFromPanel`. `paint` draws the face, title bar, labels and credit bar, all fixed in
 * panel coordinates.
 */
#include "lagwell/DelayAudioProcessorEditor.h"

#include "lagwell/Identity.h"
#include "lookandfeel/PanelColours.h"
#include "lookandfeel/PanelPainting.h"
#include "lookandfeel/PanelRefresh.h"

namespace lagwell
{
namespace
{
/** What a control is, which decides how the refresh tick treats it. */
enum class Kind
{
    knob,   // set when its value moved
    level,  // set and repainted on every tick, so the meter drawn inside moves
    toggle, // switched when its value moved, on from 0.5
};

/** One control of the panel: how it is built, where it sits and which parameter it shows and writes. */
struct ControlRow
{
    Kind kind;
    zt::SliderSetup setup; // a toggle uses only the name
    juce::Rectangle<int> bounds;
    ParameterIndex parameter;
    const char* unit = nullptr;       // of a knob's hint
    const char* offCaption = nullptr; // a toggle that renames itself: its caption below 0.5 and from 0.5
    const char* onCaption = nullptr;
};

constexpr auto kRotary = juce::Slider::RotaryHorizontalVerticalDrag;
constexpr auto kKnob = Kind::knob;
constexpr auto kLevel = Kind::level;
constexpr auto kToggle = Kind::toggle;

/** Knob value and store value share the parameter table's mapping: the shape knob reads 6v (0..5 are the
    shapes), "color slider" the stored value itself. */
// clang-format off
const std::array<ControlRow, DelayAudioProcessorEditor::kNumControls> kControls { {
    // kind    name                      style    min      max       step  skew   bounds                   parameter         unit
    { kKnob,   { "lfoshapeslider6",      kRotary, 0.0,     5.0,      1.0,  1.0 }, { 6, 166, 72, 72 },     kModShape,      "" },
    { kKnob,   { "lfophaseslider",       kRotary, -180.0,  180.0,    0.0,  1.0 }, { 84, 166, 72, 72 },    kModPhase,      "deg" },
    { kKnob,   { "autotimeslider",       kRotary, 0.0,     100.0,    0.0,  1.0 }, { 162, 166, 72, 72 },   kEnvelopeMod,   "%" },
    { kKnob,   { "filterlofreqslider",   kRotary, 20.0,    20000.0,  0.0,  0.3 }, { 240, 166, 72, 72 },   kLowpassFreq,   "Hz" },
    { kKnob,   { "filterhifreqslider",   kRotary, 20.0,    2000.0,   0.0,  0.3 }, { 318, 166, 72, 72 },   kHipassFreq,    "Hz" },
    { kKnob,   { "mixslider",            kRotary, 0.0,     100.0,    0.0,  1.0 }, { 336, 6, 36, 36 },     kWetDry,        "%" },
    { kKnob,   { "color slider",         kRotary, 0.0,     1.0,      0.0,  1.0 }, { 6, 280, 18, 18 },     kColor,         "" },
    { kLevel,  { "outlevelslider",       kRotary, -20.0,   20.0,     1.0,  1.0 }, { 432, 6, 36, 36 },     kOutGain,       "dB" },
    { kLevel,  { "inlevelslider",        kRotary, -20.0,   20.0,     1.0,  1.0 }, { 390, 6, 36, 36 },     kInGain,        "dB" },
    { kToggle, { "feedback+" },                                                   { 6, 256, 84, 18 },     kFeedbackPolarity, nullptr,
               "feedback +", "feedback -" },
    { kToggle, { "freeze" },                                                      { 108, 256, 78, 18 },   kFreeze },
    { kKnob,   { "timeslider",           kRotary, 1.0,     10000.0,  0.0,  0.3 }, { 6, 48, 102, 102 },    kTime,          "ms" },
    { kKnob,   { "feedbackslider",       kRotary, 0.0,     200.0,    0.0,  1.0 }, { 126, 48, 102, 102 },  kFeedback,      "%" },
    { kKnob,   { "lfofreqslider",        kRotary, 0.01,    10.0,     0.0,  0.3 }, { 246, 48, 102, 102 },  kModSpeed,      "Hz" },
    { kKnob,   { "lfodepthslider",       kRotary, 0.0,     100.0,    0.0,  0.3 }, { 366, 48, 102, 102 },  kModDepth,      "%" },
    { kKnob,   { "filterresonanceslider", kRotary, 0.0,    100.0,    0.0,  1.0 }, { 396, 166, 72, 72 },   kResonance,     "%" },
    { kToggle, { "timelock" },                                                    { 204, 256, 78, 18 },   kTimeTempoLock },
    { kToggle, { "lfolock" },                                                     { 300, 256, 78, 18 },   kModTempoLock },
    { kToggle, { "onehead" },                                                     { 390, 256, 78, 18 },   kTwoHead,          nullptr,
               "onehead", "twohead" },
} };
// clang-format on

constexpr auto kFace = zt01LAF::faceColourId;

// clang-format off
const zt::PanelLabel kLabels[] {
    { "time", { 6, 150, 102, 15 } },     { "feedback", { 126, 150, 102, 15 } },
    { "lfofreq", { 246, 150, 102, 15 } }, { "lfodepth", { 366, 150, 102, 15 } },
    { "lfoshape", { 6, 238, 72, 15 } },   { "lfophase", { 84, 238, 72, 15 } },   { "autotime", { 162, 238, 72, 15 } },
    { "lpf-freq", { 240, 238, 72, 15 } }, { "hpf-freq", { 318, 238, 72, 15 } }, { "resonance", { 396, 238, 72, 15 } },
};
// clang-format on

/** Where the title bar's right end stands on this panel. */
constexpr int kTitleBarEnd = 260;

// Serves twice in `paint`: once as the filled credit bar and once as the box the credit text is
// drawn into.
const juce::Rectangle<int> kCreditArea { 189, 283, 270, 12 };

/** The title has four spaces between family and display name on this panel. */
constexpr int kTitleSpaces = 4;

// The row's spec, indexed by its parameter, converts stored normalised values to the knob's user
// units (`toScaled`) and back (`toNormalised`).
const zt::ParameterSpec& specOf (const ControlRow& row)
{
    return kParameters[static_cast<size_t> (row.parameter)];
}
} // namespace

DelayAudioProcessorEditor::DelayAudioProcessorEditor (DelayAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , delayProcessor (processorToEdit)
    , panelScale (*this, kIdentity, { kWidth, kHeight })
{
    for (size_t i = 0; i < kNumControls; ++i)
    {
        const auto& row = kControls[i];
        if (row.kind == Kind::toggle)
        {
            // Toggles take no unit, as their value is shown only as on or off.
            auto toggle = zt::makePanelToggle (*this, *this, row.setup.name);
            zt::bindToParameter (*toggle, delayProcessor, row.parameter);
            controls[i] = std::move (toggle);
        }
        else
        {
            auto slider = zt::makePanelSlider (*this, *this, row.setup);
            // The row's unit is handed to the binding along with the parameter, since the row
            // keeps it for the knob's hint.
            zt::bindToParameter (*slider, delayProcessor, row.parameter, row.unit);
            controls[i] = std::move (slider);
        }
    }

    // Every control exists by now, so the `resized` this size change can trigger finds all
    // nineteen to place.
    setSize (kWidth, kHeight);
    setLookAndFeel (&lookAndFeel);
    zt::installPanelColours (*this, lookAndFeel, juce::Colour (kAccent));
    // Started last, so the first tick already sees built controls, the look and the panel colours.
    startTimer (kTickMilliseconds);
}

DelayAudioProcessorEditor::~DelayAudioProcessorEditor()
{
    // Stopping the timer first keeps a tick from reaching controls that are being destroyed.
    stopTimer();
    for (auto& control : controls)
        control.reset();
    // The look is a member that dies with the editor, so the component lets go of it before that
    // happens.
    setLookAndFeel (nullptr);
}

juce::Slider& DelayAudioProcessorEditor::sliderAt (size_t i) const
{
    // Valid only for rows whose kind is not toggle, since those are the only rows the constructor
    // made sliders for.
    return static_cast<juce::Slider&> (*controls[i]);
}

juce::ToggleButton& DelayAudioProcessorEditor::toggleAt (size_t i) const
{
    // Valid only for toggle rows, which are the only rows built as toggle buttons.
    return static_cast<juce::ToggleButton&> (*controls[i]);
}

void DelayAudioProcessorEditor::resized()
{
    // Each control takes its fixed rectangle from its table row, so a change of layout belongs in
    // kControls.
    for (size_t i = 0; i < kNumControls; ++i)
        controls[i]->setBounds (kControls[i].bounds);
}

void DelayAudioProcessorEditor::timerCallback()
{
    zt::showMeters (lookAndFeel, delayProcessor.getEngine());

    for (size_t i = 0; i < kNumControls; ++i)
    {
        const auto& row = kControls[i];
        // The normalised value; each kind below decides for itself whether and how to show it.
        const auto stored = delayProcessor.getParameter (row.parameter);
        switch (row.kind)
        {
            case Kind::level:
                // Level knobs bypass `shown` and are refreshed on every tick, so the meter drawn
                // inside them keeps moving even while the gain holds still.
                zt::showLevel (sliderAt (i), specOf (row).toScaled (stored));
                break;
            case Kind::knob:
            {
                const auto scaled = specOf (row).toScaled (stored);
                // Anything `update` does not report as moved is left alone, so a slider the user
                // is dragging is not overwritten with its own value on each tick.
                if (!shown.update (i, scaled))
                    break;
                // Sending no notification keeps `sliderValueChanged` from firing and writing the
                // displayed value back to the processor as though the user had set it.
                sliderAt (i).setValue (static_cast<double> (scaled), juce::dontSendNotification);
                // The colour knob also retints the whole panel, and only on the ticks where its
                // value moved.
                if (row.parameter == kColor)
                    zt::applyPanelColours (*this, lookAndFeel, zt::panelColoursFor (scaled));
                break;
            }
            case Kind::toggle:
            {
                if (!shown.update (i, stored))
                    break;
                // Rows with captions rename themselves at 0.5; "onehead", for example, reads
                // "twohead" once its stored value is 1.
                if (row.onCaption != nullptr)
                    toggleAt (i).setName (stored >= 0.5f ? row.onCaption : row.offCaption);
                zt::showSwitch (toggleAt (i), stored);
                break;
            }
        }
    }
}

// The slider is found by comparing pointers; toggle rows are skipped, as only `buttonClicked`
// handles them.
void DelayAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    for (size_t i = 0; i < kNumControls; ++i)
    {
        const auto& row = kControls[i];
        // The slider's value in user units is turned back into a normalised value by the same spec
        // the tick used to scale it.
        if (row.kind != Kind::toggle && controls[i].get() == slider)
            delayProcessor.setParameterFromPanel (
                row.parameter, specOf (row).toNormalised (static_cast<float> (slider->getValue())));
    }
}

void DelayAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < kNumControls; ++i)
    {
        const auto& row = kControls[i];
        // A toggle always stores exactly 0 or 1, which the tick's 0.5 threshold reads back
        // unchanged.
        if (row.kind == Kind::toggle && controls[i].get() == button)
            delayProcessor.setParameterFromPanel (row.parameter, button->getToggleState() ? 1.0f : 0.0f);
    }
}

void DelayAudioProcessorEditor::setScaleFactor (float newScale)
{
    // The panel scale multiplies this host factor by the size the user chose.
    panelScale.setHostScale (newScale);
}

void DelayAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Only a popup-menu click opens the size menu; every other click is ignored.
    if (e.mods.isPopupMenu())
        panelScale.showMenu();
}

void DelayAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The face colour is looked up from the component's colours, which `installPanelColours` and
    // the colour knob set.
    g.fillAll (findColour (kFace));
    zt::fillPanelShapes (g, *this, zt::titleBarShapes (kTitleBarEnd));
    zt::drawPanelTitle (g, *this, lookAndFeel, kIdentity, kTitleSpaces);
    zt::drawPanelLabels (g, *this, lookAndFeel, kLabels);
    zt::fillPanelShapes (g, *this, zt::creditBarShapes (kCreditArea));
    zt::drawPanelCredit (g, *this, lookAndFeel, kIdentity, kCreditArea);
}
} // namespace lagwell
