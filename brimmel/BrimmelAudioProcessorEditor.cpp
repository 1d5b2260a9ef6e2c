/*
 * Builds the panel from two constant tables, one row per knob and one per toggle, each giving the
 * control's setup, bounds and parameter. The constructor creates and binds the controls in table
 * order, and resized places them from the same rows. The listener callbacks find a control's row
 * by pointer and write its parameter back to the processor. A 50 ms timer runs the other way: it
 * reads the store and sets only those controls whose value differs from a per-parameter cache of
 * what is shown. A write from the panel clears that cache entry, so the next tick rereads the
 * store. The tuning switch relabels the twelve step toggles between cent names and just ratios.
 */
#include "brimmel/BrimmelAudioProcessorEditor.h"

#include "brimmel/Identity.h"
#include "lookandfeel/PanelColours.h"
#include "lookandfeel/PanelPainting.h"
#include "lookandfeel/PanelRefresh.h"

#include <limits>

namespace brimmel
{
namespace
{
/** One knob of the panel: how it is built, where it sits and which parameter it shows and writes. */
struct SliderRow
{
    zt::SliderSetup setup;
    bool darkFill;    // rotary fill colour set to half-transparent black
    bool readOnlyBox; // its hidden text box is marked read-only
    juce::Rectangle<int> bounds;
    // An index into kParameters and into the processor's store, and also the key of this control's
    // entry in the shown cache.
    int parameter;
    const char* unit; // of the hint
};

/** One toggle: its caption as created (and below 0.5 of "just"), its caption from 0.5 of "just" where it
    has one, where it sits and the switch it shows and writes. */
struct ToggleRow
{
    const char* name;
    // This is null for the tempo-lock row only. The relabelling touches just the tuning toggle and
    // the twelve steps, so the null caption is never passed on.
    const char* justCaption;
    juce::Rectangle<int> bounds;
    int parameter;
};

constexpr auto kRotary = juce::Slider::RotaryHorizontalVerticalDrag;

/** The parameter of scale step k. */
constexpr int step (int k)
{
    // Scale steps are consecutive parameters starting at kStep0, so k from 0 to 11 covers the
    // twelve step switches; a k outside that range would name some other parameter.
    return kStep0 + k;
}

/** Knob value and store value share the parameter table's mapping; "color slider" shows the stored value
    itself. */
// clang-format off
const std::array<SliderRow, BrimmelAudioProcessorEditor::kNumSliders> kSliders { {
    // name                         style    min     max       step  skew   fill   read-only  bounds                parameter      unit
    { { "timeslider",               kRotary, 10.0,   10000.0,  0.0,  0.3 }, true,  false,     { 6, 48, 72, 72 },    kTime,         "ms" },
    { { "timevarislider",           kRotary, 0.0,    100.0,    0.0,  1.0 }, true,  false,     { 84, 48, 72, 72 },   kTimeVari,     "%" },
    { { "feedbackslider",           kRotary, 0.0,    200.0,    0.0,  1.0 }, true,  false,     { 162, 48, 72, 72 },  kFeedback,     "%" },
    { { "freqslider",               kRotary, 20.0,   20000.0,  0.0,  0.3 }, true,  false,     { 240, 48, 72, 72 },  kFilterFreq,   "Hz" },
    { { "resonanceslider",          kRotary, 0.0,    100.0,    0.0,  1.0 }, true,  false,     { 318, 48, 72, 72 },  kFilterReson,  "%" },
    { { "panvarislider",            kRotary, 0.0,    100.0,    0.0,  1.0 }, true,  false,     { 396, 48, 72, 72 },  kPanVari,      "%" },
    { { "color slider",             kRotary, 0.0,    1.0,      0.0,  1.0 }, false, true,      { 6, 300, 18, 18 },   kColor,        "" },
    { { "outlevelslider",           kRotary, -20.0,  20.0,     1.0,  1.0 }, false, true,      { 432, 6, 36, 36 },   kOutGain,      "dB" },
    { { "inlevelslider",            kRotary, -20.0,  20.0,     1.0,  1.0 }, false, true,      { 390, 6, 36, 36 },   kInGain,       "dB" },
    { { "mixslider",                kRotary, 0.0,    100.0,    0.0,  1.0 }, true,  false,     { 342, 6, 36, 36 },   kWetDry,       "%" },
    { { "densityslider",            kRotary, 0.0,    200.0,    0.0,  1.0 }, true,  false,     { 6, 186, 72, 72 },   kDensity,      "%" },
    { { "grainsizeslider",          kRotary, 0.0,    50.0,     0.0,  1.0 }, true,  false,     { 84, 186, 72, 72 },  kGrainSize,    "%" },
    { { "grainstartvarisslider",    kRotary, 0.0,    100.0,    1.0,  1.0 }, true,  false,     { 162, 186, 72, 72 }, kGStartVari,   "%" },
    { { "octaveslider",             kRotary, -4.0,   4.0,      1.0,  1.0 }, true,  false,     { 240, 186, 72, 72 }, kOctave,       "oct" },
    { { "octvarislider",            kRotary, 0.0,    2.0,      0.0,  1.0 }, true,  false,     { 318, 186, 72, 72 }, kOctaveVari,   "oct" },
    { { "reverseslider",            kRotary, 0.0,    100.0,    0.0,  1.0 }, true,  false,     { 396, 186, 72, 72 }, kReversal,     "%" },
} };

/** The steps sit like the keys of one octave: 0, 2, 4, 5, 7, 9 and 11 below, 1, 3, 6, 8 and 10 above. The
    ratio captions are the grain voices' just ratios. */
const std::array<ToggleRow, BrimmelAudioProcessorEditor::kNumToggles> kToggles { {
    // name         from 0.5 of "just"  bounds                 parameter
    { "12tet",      "just",             { 6, 279, 72, 18 },    kJust },
    { "tempolock",  nullptr,            { 84, 279, 96, 18 },   kTimeLock },
    { "0c",         "1:1",              { 6, 162, 60, 18 },    step (0) },
    { "1100c",      "15:8",             { 408, 162, 60, 18 },  step (11) },
    { "900c",       "5:3",              { 342, 162, 60, 18 },  step (9) },
    { "200c",       "9:8",              { 72, 162, 60, 18 },   step (2) },
    { "400c",       "5:4",              { 138, 162, 60, 18 },  step (4) },
    { "500c",       "4:3",              { 210, 162, 60, 18 },  step (5) },
    { "700c",       "3:2",              { 276, 162, 60, 18 },  step (7) },
    { "1000c",      "7:4",              { 378, 141, 60, 18 },  step (10) },
    { "100c",       "16:15",            { 42, 141, 60, 18 },   step (1) },
    { "300c",       "6:5",              { 108, 141, 60, 18 },  step (3) },
    { "600c",       "7:5",              { 246, 141, 60, 18 },  step (6) },
    { "800c",       "8:5",              { 312, 141, 60, 18 },  step (8) },
} };
// clang-format on

/** Half-transparent black, the rotary fill of the panel's knobs. */
const juce::Colour kDarkFill { 0x7F000000 };

constexpr auto kFace = zt01LAF::faceColourId;

// clang-format off
const zt::PanelLabel kLabels[] {
    { "time", { 6, 120, 72, 15 } },      { "time vari", { 84, 120, 72, 15 } },    { "feedback", { 162, 120, 72, 15 } },
    { "filter freq", { 240, 120, 72, 15 } }, { "resonance", { 318, 120, 72, 15 } }, { "pan vari", { 396, 120, 72, 15 } },
    { "density", { 6, 258, 72, 15 } },   { "grain size", { 84, 258, 72, 15 } },   { "g start vari", { 162, 258, 72, 15 } },
    { "octave", { 240, 258, 72, 15 } },  { "oct vari", { 318, 258, 72, 15 } },    { "g reversal", { 396, 258, 72, 15 } },
};
// clang-format on

/** Where the title bar's right end stands on this panel. */
constexpr int kTitleBarEnd = 248;

// The credit strip spans x 177 to 459 and y 303 to 315, which is 177 + 282 and 303 + 12, along the
// bottom of the 474 x 324 panel.
const juce::Rectangle<int> kCreditArea { 177, 303, 282, 12 };

const zt::ParameterSpec& specOf (int parameter)
{
    // There is no range check, so the caller must pass an index below kNumParameters.
    return kParameters[static_cast<size_t> (parameter)];
}

/** The level knobs follow their gain and the meters on every tick, past the cache. */
bool isLevel (const SliderRow& row)
{
    return row.parameter == kInGain || row.parameter == kOutGain;
}

size_t toggleIndexFor (int parameter)
{
    // A linear search over the fourteen rows. For a parameter that no toggle shows, it asserts in
    // debug builds and falls back to row 0, the tuning toggle.
    for (size_t i = 0; i < kToggles.size(); ++i)
        if (kToggles[i].parameter == parameter)
            return i;
    jassertfalse;
    return 0;
}
} // namespace

BrimmelAudioProcessorEditor::BrimmelAudioProcessorEditor (BrimmelAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , brimmelProcessor (processorToEdit)
    , panelScale (*this, kIdentity, { kWidth, kHeight })
{
    // Controls are created in table order, so sliders[i] always pairs with kSliders[i] and
    // toggles[i] with kToggles[i] in every later lookup.
    for (size_t i = 0; i < kNumSliders; ++i)
    {
        const auto& row = kSliders[i];
        sliders[i] = zt::makePanelSlider (*this, *this, row.setup);
        zt::bindToParameter (*sliders[i], brimmelProcessor, row.parameter, row.unit);
        // The read-only rows lose their text box altogether, so they take their value only by
        // dragging or from the timer.
        if (row.readOnlyBox)
            sliders[i]->setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
        if (row.darkFill)
            sliders[i]->setColour (juce::Slider::rotarySliderFillColourId, kDarkFill);
    }
    for (size_t i = 0; i < kNumToggles; ++i)
    {
        toggles[i] = zt::makePanelToggle (*this, *this, kToggles[i].name);
        zt::bindToParameter (*toggles[i], brimmelProcessor, kToggles[i].parameter);
    }

    setLookAndFeel (&lookAndFeel);
    zt::installPanelColours (*this, lookAndFeel, juce::Colour (kAccent));
    startTimer (kTickMilliseconds);
    // setSize comes last because it can call resized, which would dereference sliders and toggles
    // that did not exist yet.
    setSize (kWidth, kHeight);
}

BrimmelAudioProcessorEditor::~BrimmelAudioProcessorEditor()
{
    // The timer stops first so no tick touches controls while they are destroyed. The
    // look-and-feel pointer is cleared inside the body, before the lookAndFeel member itself goes
    // away.
    stopTimer();
    for (auto& slider : sliders)
        slider.reset();
    for (auto& toggle : toggles)
        toggle.reset();
    setLookAndFeel (nullptr);
}

juce::ToggleButton& BrimmelAudioProcessorEditor::toggleFor (int parameter) const
{
    return *toggles[toggleIndexFor (parameter)];
}

void BrimmelAudioProcessorEditor::forgetShown (int parameter)
{
    // NaN is cached as the shown value, so that, as forgetShown's contract states, the next tick
    // treats whatever the store holds as a change.
    shown.update (static_cast<size_t> (parameter), std::numeric_limits<float>::quiet_NaN());
}

void BrimmelAudioProcessorEditor::resized()
{
    for (size_t i = 0; i < kNumSliders; ++i)
        sliders[i]->setBounds (kSliders[i].bounds);
    for (size_t i = 0; i < kNumToggles; ++i)
        toggles[i]->setBounds (kToggles[i].bounds);
}

void BrimmelAudioProcessorEditor::timerCallback()
{
    zt::showMeters (lookAndFeel, brimmelProcessor.getEngine());

    for (size_t i = 0; i < kNumSliders; ++i)
    {
        const auto& row = kSliders[i];
        // The store holds normalised values. The table's mapping turns each into user units, the
        // same units as the knob's range; for example, 0.3 on time gives about 79.4 ms.
        const auto scaled = specOf (row.parameter).toScaled (brimmelProcessor.getParameter (row.parameter));
        if (isLevel (row))
        {
            zt::showLevel (*sliders[i], scaled);
            continue;
        }
        // update records the value and reports whether it moved, so unchanged knobs are left
        // untouched.
        if (!shown.update (static_cast<size_t> (row.parameter), scaled))
            continue;
        // dontSendNotification keeps this from calling sliderValueChanged, which would write the
        // value straight back to the store.
        sliders[i]->setValue (static_cast<double> (scaled), juce::dontSendNotification);
        // The colour knob also recolours the whole panel from its value whenever that value moves.
        if (row.parameter == kColor)
            zt::applyPanelColours (*this, lookAndFeel, zt::panelColoursFor (scaled));
    }

    // The tuning switch is handled only here, never in the switch loop below, because its change
    // must also relabel the step toggles.
    showTuning();

    const auto showSwitchIfMoved = [this] (int parameter)
    {
        // Switches are compared and shown as raw normalised values, since their table mapping is
        // unmapped.
        const auto stored = brimmelProcessor.getParameter (parameter);
        if (shown.update (static_cast<size_t> (parameter), stored))
            zt::showSwitch (toggleFor (parameter), stored);
    };
    showSwitchIfMoved (kTimeLock);
    for (int k = 0; k < kNumSteps; ++k)
        showSwitchIfMoved (step (k));
}

void BrimmelAudioProcessorEditor::showTuning()
{
    const auto stored = brimmelProcessor.getParameter (kJust);
    if (!shown.update (kJust, stored))
        return;

    // The tuning switch flips at 0.5: a stored 0.7 shows the just ratios, such as "3:2", while 0.3
    // shows the cent names, such as "700c".
    const auto just = stored >= 0.5f;
    const auto relabel = [this, just] (int parameter)
    {
        const auto i = toggleIndexFor (parameter);
        // Only the toggle's component name is swapped between the row's two captions; its state is
        // untouched.
        toggles[i]->setName (just ? kToggles[i].justCaption : kToggles[i].name);
    };
    relabel (kJust);
    for (int k = 0; k < kNumSteps; ++k)
        relabel (step (k));
    zt::showSwitch (toggleFor (kJust), stored);
    // The step toggles are repainted because only their names changed, and setName alone does not
    // change their toggle state.
    for (int k = 0; k < kNumSteps; ++k)
        toggleFor (step (k)).repaint();
}

void BrimmelAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    for (size_t i = 0; i < kNumSliders; ++i)
    {
        // The changed slider is found by comparing pointers, so a slider that is not in the table
        // writes nothing.
        if (sliders[i].get() != slider)
            continue;
        const auto parameter = kSliders[i].parameter;
        // The knob value in user units goes back through the table's inverse mapping. For example,
        // a time knob at 100 ms gives (log10 (0.1) + 2) / 3, which is about 0.333.
        brimmelProcessor.setParameterNotifyingHost (
            parameter, specOf (parameter).toNormalised (static_cast<float> (slider->getValue())));
        // Clearing the shown entry makes the next tick reread the store, so a value the store has
        // since changed replaces what the knob shows.
        forgetShown (parameter);
    }
}

void BrimmelAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < kNumToggles; ++i)
    {
        if (toggles[i].get() != button)
            continue;
        const auto parameter = kToggles[i].parameter;
        // Toggles always store exactly 0 or 1, whatever value the store held before.
        brimmelProcessor.setParameterNotifyingHost (parameter, button->getToggleState() ? 1.0f : 0.0f);
        forgetShown (parameter);
    }
}

void BrimmelAudioProcessorEditor::setScaleFactor (float newScale)
{
    panelScale.setHostScale (newScale);
}

void BrimmelAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Only popup-menu clicks, usually a right-click, open the size menu; other clicks are ignored
    // here.
    if (e.mods.isPopupMenu())
        panelScale.showMenu();
}

void BrimmelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // White is laid down first, so a face colour that is not fully opaque is drawn over white
    // instead of over whatever was underneath.
    g.fillAll (juce::Colours::white);
    g.fillAll (findColour (kFace));
    // The shapes are filled before their text, so the title and credit are drawn on top of their
    // bars.
    zt::fillPanelShapes (g, *this, zt::titleBarShapes (kTitleBarEnd));
    zt::drawPanelTitle (g, *this, lookAndFeel, kIdentity);
    zt::drawPanelLabels (g, *this, lookAndFeel, kLabels);
    zt::fillPanelShapes (g, *this, zt::creditBarShapes (kCreditArea));
    zt::drawPanelCredit (g, *this, lookAndFeel, kIdentity, kCreditArea);
}
} // namespace brimmel
