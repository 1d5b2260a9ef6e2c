/*
 * Tests the brimmel editor against its processor through a rig that opens the panel, exposes the
 * processor, the editor and an `ear` whose `changes` and `lastIndex` the tests read, and paints
 * snapshots. Two layout tables fix each control's child position, name, range, bounds and
 * parameter index. Sliders come first in child order and toggles follow, so `toggle (i)` is child
 * `kNumSliders + i`. Tests write stored values straight into the processor, run the timer body
 * with `tick()`, and compare whole-store snapshots taken before and after. A control reflects a
 * stored value only after a tick, so most tests tick before they act or check.
 */
#include "brimmel/BrimmelAudioProcessorEditor.h"
#include "EditorRig.h"
#include "PanelChecks.h"
#include "tests/lookandfeel/PixelChecks.h"
#include "tests/lookandfeel/ScaleChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <thread>

using brimmel::BrimmelAudioProcessor;
using brimmel::BrimmelAudioProcessorEditor;

namespace
{
using zt::test::near;

// The sixteen knobs fill the first child slots, and `toggle()` offsets past them.
constexpr int kNumSliders = 16;
constexpr int kNumToggles = 14;
// Taken from the processor so that `store()` covers exactly its parameters.
constexpr int kNumParameters = brimmel::kNumParameters;

/** The brimmel panel open on its processor. */
struct BrimmelEditor : ::testing::Test,
                       zt::test::EditorRig<BrimmelAudioProcessor, BrimmelAudioProcessorEditor>
{
    // The index is the child position, which is also the row in `kSliderLayout`.
    juce::Slider& slider (int index) { return child<juce::Slider> (index); }
    // Toggle indices are rows in `kToggleLayout`, shifted past the sliders in child order.
    juce::ToggleButton& toggle (int index) { return child<juce::ToggleButton> (kNumSliders + index); }
    // A reference `dynamic_cast` throws `std::bad_cast` if the editor's look is of another type,
    // which fails the test instead of reading through a wrong type.
    zt01LAF& look() { return dynamic_cast<zt01LAF&> (editor->getLookAndFeel()); }
    // Runs the timer body directly, so tests neither wait the 50 ms interval nor depend on a
    // message loop.
    void tick() { editor->timerCallback(); }

    /** What a click does to a toggle: its state flips and its listeners hear of it at once. */
    static void click (juce::ToggleButton& button)
    {
        // The synchronous notification lets the editor's listener write the parameter before
        // `click` returns, so checks can follow at once.
        button.setToggleState (!button.getToggleState(), juce::sendNotificationSync);
    }

    // Copies every stored value, so a test can compare the whole store and see that only one slot
    // moved.
    std::array<float, kNumParameters> store()
    {
        // Zero-initialised, so every slot not read from the processor would compare as 0.
        std::array<float, kNumParameters> values {};
        for (int i = 0; i < kNumParameters; ++i)
            values[static_cast<size_t> (i)] = processor.getParameter (i);
        return values;
    }
};

// Positions in the sliders' table (child order) and in the toggles' table (after the sliders).
constexpr int kTimeKnob = 0, kFreqKnob = 3, kColourKnob = 6, kOutLevel = 7, kInLevel = 8, kOctaveKnob = 13;
// Step toggle 11 writes parameter 17 and is captioned "300c" or "6:5".
constexpr int kTuning = 0, kTempoLock = 1, kStep3Toggle = 11;

// One row per knob in child order; the table order differs from parameter order.
struct SliderLayoutRow
{
    const char* name;
    // Only the time and frequency knobs use skew 0.3; every other knob is linear.
    double min, max, interval, skew;
    // `darkFill` means the knob has its own rotary fill colour; `readOnlyBox` means its text box
    // is not editable.
    bool darkFill, readOnlyBox;
    juce::Rectangle<int> bounds;
    // For example, `freqslider` sits at child 3 but writes parameter 12.
    int parameter;
    float defaultShown; // what the first tick shows at the processor's defaults
};

// clang-format off
const SliderLayoutRow kSliderLayout[kNumSliders] {
    { "timeslider",            10.0,  10000.0, 0.0, 0.3, true,  false, { 6, 48, 72, 72 },    0,  79.432823f },
    { "timevarislider",        0.0,   100.0,   0.0, 1.0, true,  false, { 84, 48, 72, 72 },   1,  50.0f },
    { "feedbackslider",        0.0,   200.0,   0.0, 1.0, true,  false, { 162, 48, 72, 72 },  2,  0.0f },
    { "freqslider",            20.0,  20000.0, 0.0, 0.3, true,  false, { 240, 48, 72, 72 },  12, 20000.0f },
    { "resonanceslider",       0.0,   100.0,   0.0, 1.0, true,  false, { 318, 48, 72, 72 },  13, 0.0f },
    { "panvarislider",         0.0,   100.0,   0.0, 1.0, true,  false, { 396, 48, 72, 72 },  4,  0.0f },
    { "color slider",          0.0,   1.0,     0.0, 1.0, false, true,  { 6, 300, 18, 18 },   26, 0.0f },
    { "outlevelslider",        -20.0, 20.0,    1.0, 1.0, false, true,  { 432, 6, 36, 36 },   29, 0.0f },
    { "inlevelslider",         -20.0, 20.0,    1.0, 1.0, false, true,  { 390, 6, 36, 36 },   28, 0.0f },
    { "mixslider",             0.0,   100.0,   0.0, 1.0, true,  false, { 342, 6, 36, 36 },   27, 50.0f },
    { "densityslider",         0.0,   200.0,   0.0, 1.0, true,  false, { 6, 186, 72, 72 },   5,  80.0f },
    { "grainsizeslider",       0.0,   50.0,    0.0, 1.0, true,  false, { 84, 186, 72, 72 },  3,  10.0f },
    { "grainstartvarisslider", 0.0,   100.0,   1.0, 1.0, true,  false, { 162, 186, 72, 72 }, 6,  0.0f },
    { "octaveslider",          -4.0,  4.0,     1.0, 1.0, true,  false, { 240, 186, 72, 72 }, 7,  0.0f },
    { "octvarislider",         0.0,   2.0,     0.0, 1.0, true,  false, { 318, 186, 72, 72 }, 8,  0.0f },
    { "reverseslider",         0.0,   100.0,   0.0, 1.0, true,  false, { 396, 186, 72, 72 }, 9,  50.0f },
};
// clang-format on

struct ToggleLayoutRow
{
    const char* name;  // as created, and while "just" is below 0.5
    const char* ratio; // while "just" is 0.5 or more
    // Step toggles are 60 wide in two rows, at y 141 and y 162.
    juce::Rectangle<int> bounds;
    // The tuning toggle writes parameter 11 ("just"), tempolock writes 10, and the steps write 14
    // to 25.
    int parameter;
};

// clang-format off
const ToggleLayoutRow kToggleLayout[kNumToggles] {
    { "12tet",     "just",      { 6, 279, 72, 18 },   11 },
    { "tempolock", "tempolock", { 84, 279, 96, 18 },  10 },
    { "0c",        "1:1",       { 6, 162, 60, 18 },   14 },
    { "1100c",     "15:8",      { 408, 162, 60, 18 }, 25 },
    { "900c",      "5:3",       { 342, 162, 60, 18 }, 23 },
    { "200c",      "9:8",       { 72, 162, 60, 18 },  16 },
    { "400c",      "5:4",       { 138, 162, 60, 18 }, 18 },
    { "500c",      "4:3",       { 210, 162, 60, 18 }, 19 },
    { "700c",      "3:2",       { 276, 162, 60, 18 }, 21 },
    { "1000c",     "7:4",       { 378, 141, 60, 18 }, 24 },
    { "100c",      "16:15",     { 42, 141, 60, 18 },  15 },
    { "300c",      "6:5",       { 108, 141, 60, 18 }, 17 },
    { "600c",      "7:5",       { 246, 141, 60, 18 }, 20 },
    { "800c",      "8:5",       { 312, 141, 60, 18 }, 22 },
};
// clang-format on

TEST_F (BrimmelEditor, DoubleClickReturnsEveryKnobToItsDefaultAsOneGestureTheHostRecords)
{
    // Every knob is checked, each against its own table parameter.
    for (int i = 0; i < kNumSliders; ++i)
        EXPECT_TRUE (doubleClickResets (slider (i), kSliderLayout[i].parameter, true));
}

// Fine steps are checked by dragging the feedback knob and by wheeling the time knob.
TEST_F (BrimmelEditor, ShiftCtrlOrCmdDragAndWheelTurnAKnobATenthAsFar)
{
    // The tick first puts stored values on the knobs, so the fine moves start from a known value.
    tick();
    auto& feedback = slider (2);
    // The drag delta is 40 pixels upward with no sideways motion.
    zt::test::expectFineDragsGoATenth (feedback, { 0.0f, -40.0f });
    zt::test::expectFineWheelGoesATenth (slider (kTimeKnob));
}

// Tooltips show scaled values. For example, feedback 0.32 on 0–200 gives 64, octave 0.625 gives −4
// + 8·0.625 = 1, and ingain 0.42 gives −20 + 40·0.42 = −3.2.
TEST_F (BrimmelEditor, HintsNameTheParameterAndItsValueInUnits)
{
    // `control` is a row in the sliders' table, and `stored` is the normalised value written into
    // the processor.
    const struct
    {
        int control; // in the sliders' table
        float stored;
        const char* hint;
    } rows[] {
        { 2, 0.32f, "feedback 64 %" },
        { kTimeKnob, 0.3f, "time 79.43 ms" },
        { kFreqKnob, 1.0f, "filterfreq 20000 Hz" },
        { kOctaveKnob, 0.625f, "octave 1 oct" },
        { kInLevel, 0.42f, "ingain -3.2 dB" },
        { kOutLevel, 0.5f, "outgain 0 dB" },
        { kColourKnob, 0.5f, "color 0.5" },
        { 9, 0.255f, "wetdry 25.5 %" },
    };
    // There is no tick between the write and the check, so the hint text follows the stored value
    // directly and not through the timer.
    for (const auto& row : rows)
    {
        processor.setParameter (kSliderLayout[row.control].parameter, row.stored);
        EXPECT_EQ (slider (row.control).getTooltip(), row.hint);
    }
    // Toggle hints use the parameter's own name with "on" or "off"; tempolock still holds its
    // default 0 and reads "off".
    processor.setParameter (kToggleLayout[kStep3Toggle].parameter, 1.0f);
    EXPECT_EQ (toggle (kStep3Toggle).getTooltip(), "p3 on");
    EXPECT_EQ (toggle (kTempoLock).getTooltip(), "timelock off");
}

// The panel is painted at its current scale and at double that scale, and the two are compared.
TEST_F (BrimmelEditor, PanelAtTwiceItsSizeIsDrawnCrispAndMatchesTheOneHundredPercentPanel)
{
    // The tick runs first so the controls show stored values in both paintings.
    tick();
    zt::test::expectCrispAtTwice (*editor, editor->getPanelScale());
}

// Checks the editor's geometry, every control's configuration and the scheme colours against the
// two tables.
TEST_F (BrimmelEditor, BuildsThePanelOfTheTables)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 474);
    EXPECT_EQ (editor->getHeight(), 324);
    EXPECT_EQ (editor->getNumChildComponents(), kNumSliders + kNumToggles);
    // The timer interval is 50 ms; tests call the timer body themselves through `tick()`.
    EXPECT_EQ (editor->getTimerInterval(), 50);

    for (int i = 0; i < kNumSliders; ++i)
    {
        const auto& row = kSliderLayout[i];
        auto& s = slider (i);
        EXPECT_EQ (s.getName(), row.name);
        EXPECT_EQ (s.getBounds(), row.bounds) << row.name;
        EXPECT_EQ (s.getMinimum(), row.min) << row.name;
        EXPECT_EQ (s.getMaximum(), row.max) << row.name;
        EXPECT_EQ (s.getInterval(), row.interval) << row.name;
        EXPECT_DOUBLE_EQ (s.getSkewFactor(), row.skew) << row.name;
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << row.name;
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox) << row.name;
        EXPECT_EQ (s.isTextBoxEditable(), !row.readOnlyBox) << row.name;
        EXPECT_EQ (s.isColourSpecified (juce::Slider::rotarySliderFillColourId), row.darkFill) << row.name;
        if (row.darkFill)
        {
            // Knobs marked dark use half-transparent black as their fill.
            EXPECT_EQ (s.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0x7F000000));
        }
    }
    for (int i = 0; i < kNumToggles; ++i)
    {
        const auto& row = kToggleLayout[i];
        auto& t = toggle (i);
        EXPECT_EQ (t.getName(), row.name);
        EXPECT_EQ (t.getBounds(), row.bounds) << row.name;
        EXPECT_TRUE (t.getClickingTogglesState()) << row.name;
        EXPECT_EQ (t.getRadioGroupId(), 0) << row.name;
        // Every toggle's width and name select the capsule form.
        EXPECT_EQ (zt01LAF::toggleFormFor (t.getWidth(), t.getName()), zt01LAF::ToggleForm::capsule);
    }

    // The same five colours must be found both on the look and through the editor.
    const std::pair<int, juce::Colour> colours[] { { zt01LAF::accentColourId, juce::Colour (0xFF7FCDCD) },
                                                   { zt01LAF::hubColourId, juce::Colour (0xFF808080) },
                                                   { zt01LAF::faceColourId, juce::Colour (0xFFFFFFFF) },
                                                   { zt01LAF::bodyColourId, juce::Colour (0xFF000000) },
                                                   { zt01LAF::textColourId, juce::Colour (0xFF000000) } };
    for (const auto& [id, colour] : colours)
    {
        EXPECT_EQ (look().findColour (id), colour) << id;
        EXPECT_EQ (editor->findColour (id), colour) << id;
    }
}

// `knob` is a child index and `value` is set on that knob; `parameter` and `stored` are the slot
// and normalised value it must write.
struct GestureRow
{
    int knob;
    double value;
    int parameter;
    float stored;
};

// Lets gtest name each case by knob and value instead of printing raw bytes.
void PrintTo (const GestureRow& row, std::ostream* os)
{
    *os << kSliderLayout[row.knob].name << " at " << row.value;
}

class BrimmelKnobGesture : public BrimmelEditor, public ::testing::WithParamInterface<GestureRow>
{
};

// Setting one knob must change only its own parameter and send exactly one notification.
TEST_P (BrimmelKnobGesture, WritesItsParameterAloneAndTellsTheHost)
{
    const auto row = GetParam();
    // The tick runs first so the knob's starting value matches the store and no other slot moves.
    tick();
    // The expected store is the current one with only the target slot replaced.
    auto expected = store();
    expected[static_cast<size_t> (row.parameter)] = row.stored;

    // The synchronous notification runs the editor's slider listener before the checks.
    slider (row.knob).setValue (row.value, juce::sendNotificationSync);

    const auto after = store();
    for (int i = 0; i < kNumParameters; ++i)
        EXPECT_NEAR (after[static_cast<size_t> (i)], expected[static_cast<size_t> (i)], 1e-6f)
            << "parameter " << i;
    // Exactly one notification, naming the knob's own parameter.
    EXPECT_EQ (ear.changes, 1);
    EXPECT_EQ (ear.lastIndex, row.parameter);
}

// The rows fit the mappings. Time 1000 gives log(100)/log(1000) = 0.6666667, outgain 6 gives (6 +
// 20)/40 = 0.65, octave 1.4 rounds to 1 and gives 0.625, and grain-start 33.4 rounds to 33 and
// gives 0.33.
INSTANTIATE_TEST_SUITE_P (
    Table, BrimmelKnobGesture,
    ::testing::Values (GestureRow { kTimeKnob, 1000.0, 0, 0.6666667f },
                       GestureRow { kTimeKnob, 10000.0, 0, 1.0f }, GestureRow { 1, 40.0, 1, 0.4f },
                       GestureRow { 2, 200.0, 2, 1.0f }, GestureRow { kFreqKnob, 2000.0, 12, 0.6666667f },
                       GestureRow { 4, 10.0, 13, 0.1f }, GestureRow { 5, 70.0, 4, 0.7f },
                       GestureRow { kColourKnob, 0.3, 26, 0.3f }, GestureRow { kOutLevel, 6.0, 29, 0.65f },
                       GestureRow { kInLevel, -20.0, 28, 0.0f }, GestureRow { 9, 25.0, 27, 0.25f },
                       GestureRow { 10, 200.0, 5, 1.0f }, GestureRow { 11, 50.0, 3, 1.0f },
                       GestureRow { 12, 33.4, 6, 0.33f }, GestureRow { kOctaveKnob, 1.0, 7, 0.625f },
                       GestureRow { kOctaveKnob, 1.4, 7, 0.625f }, GestureRow { kOctaveKnob, -4.0, 7, 0.0f },
                       GestureRow { 14, 2.0, 8, 1.0f }, GestureRow { 15, 90.0, 9, 0.9f }));

// Each step toggle is clicked on and then off, and each click must write only its own switch.
TEST_F (BrimmelEditor, EveryToggleClickWritesItsSwitchAloneAndTellsTheHost)
{
    // All switches start at 0, so each expected store differs from the current one only by the
    // clicked slot.
    for (const auto& row : kToggleLayout)
        processor.setParameter (row.parameter, 0.0f);
    processor.setParameter (14, 1.0f); // a step already on stays on when others are clicked
    tick();

    // The first pass turns every toggle on and the second turns them off again.
    for (const auto target : { 1.0f, 0.0f })
    {
        for (int i = 0; i < kNumToggles; ++i)
        {
            const auto& row = kToggleLayout[i];
            // Parameter 14 is skipped because it was set on beforehand and must stay on.
            if (row.parameter == 14)
                continue;
            SCOPED_TRACE (row.name);
            auto expected = store();
            expected[static_cast<size_t> (row.parameter)] = target;
            // Resetting the count per click makes the check below count this click alone.
            ear.changes = 0;

            click (toggle (i));

            EXPECT_EQ (store(), expected);
            EXPECT_EQ (ear.changes, 1);
            EXPECT_EQ (ear.lastIndex, row.parameter);
        }
    }
}

// The first tick must set every control even when the stored values are the defaults.
TEST_F (BrimmelEditor, FirstTickSetsEveryControlEvenAtTheDefaults)
{
    // Controls that already show something else prove that the tick sets them, not the construction.
    for (int i = 0; i < kNumSliders; ++i)
        slider (i).setValue (slider (i).getMaximum(), juce::dontSendNotification);
    // Tuning is forced off and every other toggle on, the opposite of what the defaults should
    // show.
    for (int i = 0; i < kNumToggles; ++i)
        toggle (i).setToggleState (i != kTuning, juce::dontSendNotification);
    const auto before = store();

    tick();

    for (int i = 0; i < kNumSliders; ++i)
        EXPECT_NEAR (slider (i).getValue(), kSliderLayout[i].defaultShown, 1e-3) << kSliderLayout[i].name;
    EXPECT_TRUE (toggle (kTuning).getToggleState());
    for (int i = 0; i < kNumToggles; ++i)
    {
        // At the default just of 1.0, every toggle carries its ratio caption.
        EXPECT_EQ (toggle (i).getName(), kToggleLayout[i].ratio);
        if (i != kTuning)
        {
            EXPECT_FALSE (toggle (i).getToggleState()) << kToggleLayout[i].name;
        }
    }
    // Showing values must neither change the store nor notify the host.
    EXPECT_EQ (store(), before);
    EXPECT_EQ (ear.changes, 0);
}

// `ratios` tells whether the row's just value should give ratio captions.
struct TuningRow
{
    float just;
    bool ratios;
};

void PrintTo (const TuningRow& row, std::ostream* os)
{
    *os << "just " << row.just;
}

class BrimmelTuning : public BrimmelEditor, public ::testing::WithParamInterface<TuningRow>
{
};

// A change in tuning relabels the steps and sets the tuning button at the next tick, without
// writing back.
TEST_P (BrimmelTuning, RelabelsTheStepsAndSetsTheTuningButtonWithoutWritingBack)
{
    const auto row = GetParam();
    // Starting from the opposite tuning and ticking makes the second tick actually change the
    // captions.
    processor.setParameter (11, row.ratios ? 0.0f : 1.0f);
    tick();
    processor.setParameter (11, row.just);
    const auto before = store();

    tick();

    EXPECT_EQ (toggle (kTuning).getToggleState(), row.ratios);
    for (int i = 0; i < kNumToggles; ++i)
        EXPECT_EQ (toggle (i).getName(), row.ratios ? kToggleLayout[i].ratio : kToggleLayout[i].name);
    EXPECT_EQ (store(), before);
    EXPECT_EQ (ear.changes, 0);
}

// The rows straddle the 0.5 threshold: 0.49999997f is the largest float below 0.5.
INSTANTIATE_TEST_SUITE_P (Table, BrimmelTuning,
                          ::testing::Values (TuningRow { 0.0f, false }, TuningRow { 0.49999997f, false },
                                             TuningRow { 0.5f, true }, TuningRow { 1.0f, true }));

// A tuning click writes parameter 11 at once, but the captions follow only at the next tick.
TEST_F (BrimmelEditor, TuningClickWritesJustAndTheNextTickRelabels)
{
    processor.setParameter (11, 0.0f);
    tick();
    ASSERT_EQ (toggle (kTuning).getName(), "12tet");

    click (toggle (kTuning));
    EXPECT_EQ (processor.getParameter (11), 1.0f);
    EXPECT_EQ (toggle (kStep3Toggle).getName(), "300c") << "captions change at the tick";

    tick();
    EXPECT_EQ (toggle (kTuning).getName(), "just");
    EXPECT_EQ (toggle (kStep3Toggle).getName(), "6:5");
    EXPECT_TRUE (toggle (kTuning).getToggleState());
}

// Host writes reach the controls at the next tick without being written back.
TEST_F (BrimmelEditor, HostWritesReachTheControlsAtTheNextTickWithoutComingBack)
{
    tick();
    processor.setParameter (0, 1.0f);
    processor.setParameter (12, 0.0f);
    processor.setParameter (7, 0.625f);
    processor.setParameter (28, 0.75f);
    // Tempolock at 0.5 must show as on.
    processor.setParameter (10, 0.5f);
    processor.setParameter (17, 1.0f);
    const auto before = store();

    tick();

    EXPECT_NEAR (slider (kTimeKnob).getValue(), 10000.0, 1e-2);
    EXPECT_NEAR (slider (kFreqKnob).getValue(), 20.0, 1e-3);
    // Octave 0.625 gives −4 + 8·0.625 = 1, and ingain 0.75 gives −20 + 40·0.75 = 10.
    EXPECT_EQ (slider (kOctaveKnob).getValue(), 1.0);
    EXPECT_EQ (slider (kInLevel).getValue(), 10.0);
    EXPECT_TRUE (toggle (kTempoLock).getToggleState()) << "0.5 shows on";
    EXPECT_TRUE (toggle (kStep3Toggle).getToggleState());
    EXPECT_EQ (store(), before);
    EXPECT_EQ (ear.changes, 0);
}

// A tick leaves alone controls whose stored values haven't changed since the last tick, but it
// sets the level knobs every time.
TEST_F (BrimmelEditor, TickLeavesUnchangedControlsAloneButAlwaysSetsTheLevelKnobs)
{
    tick();
    for (int i = 0; i < kNumSliders; ++i)
        slider (i).setValue (slider (i).getMinimum() + 1.0, juce::dontSendNotification);
    for (int i = 0; i < kNumToggles; ++i)
        toggle (i).setToggleState (!toggle (i).getToggleState(), juce::dontSendNotification);
    // The renamed toggle keeps its name because the tuning did not change, so no relabel happens.
    toggle (kStep3Toggle).setName ("elsewhere");

    tick();

    for (int i = 0; i < kNumSliders; ++i)
    {
        const auto level = i == kOutLevel || i == kInLevel;
        // Both level knobs return to their stored 0 dB, while every other knob keeps its minimum +
        // 1.
        EXPECT_EQ (slider (i).getValue(), level ? 0.0 : slider (i).getMinimum() + 1.0)
            << kSliderLayout[i].name;
    }
    EXPECT_FALSE (toggle (kTuning).getToggleState());
    EXPECT_TRUE (toggle (kTempoLock).getToggleState());
    EXPECT_EQ (toggle (kStep3Toggle).getName(), "elsewhere");
    EXPECT_EQ (ear.changes, 0);
}

// The store is put back to the values last shown, and the next tick must still show them instead
// of leaving the gestures on the controls.
TEST_F (BrimmelEditor, GestureTheStoreTookBackBeforeTheTickIsNotLeftOnShow)
{
    tick();
    click (toggle (kStep3Toggle));
    slider (kTimeKnob).setValue (1000.0, juce::sendNotificationSync);
    // A note-off and an automation point put back what the last tick showed.
    processor.setParameter (17, 0.0f);
    processor.setParameter (0, 0.3f);

    tick();

    EXPECT_FALSE (toggle (kStep3Toggle).getToggleState());
    // 79.432823 is the time knob's display for the stored value 0.3.
    EXPECT_NEAR (slider (kTimeKnob).getValue(), 79.432823, 1e-3);
}

// Each scheme row is applied through the color parameter and must show after one tick.
TEST_F (BrimmelEditor, ColorRecoloursEditorAndLookAtTheNextTick)
{
    tick();
    for (const auto& row : zt::test::kSchemeRows)
    {
        processor.setParameter (26, row.color);
        tick();
        EXPECT_TRUE (zt::test::showsScheme (*editor, look(), row));
        // Text and accent colours stay fixed whichever scheme is chosen.
        EXPECT_EQ (look().findColour (zt01LAF::textColourId), juce::Colour (0xFF000000));
        EXPECT_EQ (look().findColour (zt01LAF::accentColourId), juce::Colour (0xFF7FCDCD));
        EXPECT_EQ (slider (kColourKnob).getValue(), static_cast<double> (row.color));
        EXPECT_TRUE (near (snapshot().getPixelAt (300, 20), row.face)) << "open panel shows the face";
    }
}

// A note processed on another thread lights its step toggle, and the meters follow at the next
// tick.
TEST_F (BrimmelEditor, NoteFromTheAudioThreadLightsItsStepAndMetersFollowAtTheNextTick)
{
    tick();
    // The processor is set to 2 inputs and 2 outputs at 48 kHz with blocks of 256.
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    std::thread audio (
        [this]
        {
            // Left is filled with 0.25 and right with −0.5, so the right input has a nonzero peak.
            juce::AudioBuffer<float> buffer (2, 256);
            for (int i = 0; i < 256; ++i)
            {
                buffer.setSample (0, i, 0.25f);
                buffer.setSample (1, i, -0.5f);
            }
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 63, 0.8f), 0); // step 3 of octave 0
            processor.processBlock (buffer, midi);
        });
    // Joining before the tick ensures the note's write to parameter 17 has finished.
    audio.join();
    ASSERT_EQ (processor.getParameter (17), 1.0f);

    tick();

    EXPECT_TRUE (toggle (kStep3Toggle).getToggleState());
    const auto& engine = processor.getEngine();
    // The right channel held only −0.5, so a positive peak means magnitudes are metered.
    EXPECT_GT (engine.inPeakRight(), 0.0f);
    EXPECT_TRUE (zt::test::showsMeters (look(), engine));
}

TEST_F (BrimmelEditor, PaintsBarsLabelsAndControls)
{
    tick();
    // The label strips checked below start at y 120 = 48 + 72 and y 258 = 186 + 72, just under
    // each knob row, and step 78 = 72 + 6 across, one knob pitch.
    const auto image = snapshot();
    ASSERT_EQ (image.getWidth(), 474);
    EXPECT_TRUE (near (image.getPixelAt (14, 24), juce::Colour (0xFF7FCDCD)))
        << "accent end of the title bar";
    EXPECT_TRUE (near (image.getPixelAt (7, 24), juce::Colour (0xFF000000))) << "title bar rim";
    EXPECT_TRUE (near (image.getPixelAt (300, 301), juce::Colour (0xFF808080))) << "credit bar rim";
    EXPECT_TRUE (near (image.getPixelAt (180, 309), juce::Colour (0xFF000000))) << "credit bar middle";
    EXPECT_TRUE (near (image.getPixelAt (15, 309), zt01LAF::positionColour (0.0f))) << "colour knob";
    // At the defaults, just is 1.0, so the tuning toggle shows on in grey.
    EXPECT_TRUE (near (image.getPixelAt (15, 288), juce::Colour (0xFF808080))) << "tuning on";
    EXPECT_TRUE (near (image.getPixelAt (93, 288), juce::Colour (0xFFFFFFFF))) << "tempolock off";

    // Every label leaves text-coloured pixels in its area under its knob.
    for (const int y : { 120, 258 })
        for (int x = 6; x < 468; x += 78)
            EXPECT_GT (zt::test::countNear (image.getClippedImage ({ x, y, 72, 15 }), juce::Colours::black),
                       10)
                << x << ", " << y;
}

// NaN, infinities, huge values and negative values in every slot must be painted without failing
// or notifying.
TEST_F (BrimmelEditor, ShowsNonFiniteAndWildStoredValuesWithoutFailing)
{
    for (const auto wild : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -5.0f })
    {
        for (int i = 0; i < kNumParameters; ++i)
            processor.setParameter (i, wild);
        // The second tick meets the same wild values that the first one already showed.
        tick();
        tick();
        EXPECT_EQ (snapshot().getWidth(), 474) << wild;
    }
    // Wild values shown by the ticks are never written back.
    EXPECT_EQ (ear.changes, 0);
}
} // namespace
