/*
 * Tests the lagwell panel against a live processor: the nineteen controls' layout and ranges, how
 * slider and toggle gestures write normalized parameter values and notify the host (counted
 * through `ear`), and how the timer callback pulls stored values back into the controls, colours
 * and meters. Each TEST_F gets a fresh fixture from EditorRig, which supplies `editor`,
 * `processor`, `ear`, `child<>` and `snapshot()`. Most tests call tick() once before acting, so
 * the controls already show the store, then tick again to see what the next sync does. The tables
 * below pair a control's position with its parameter and the numbers each side should show.
 */
#include "EditorRig.h"
#include "lagwell/DelayAudioProcessorEditor.h"
#include "lagwell/Identity.h"
#include "lookandfeel/PanelPainting.h"
#include "PanelChecks.h"
#include "tests/lookandfeel/ScaleChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lagwell::DelayAudioProcessor;
using lagwell::DelayAudioProcessorEditor;

namespace
{
using zt::test::near;

/** The lagwell panel open on its processor. */
struct DelayEditor : ::testing::Test, zt::test::EditorRig<DelayAudioProcessor, DelayAudioProcessorEditor>
{
    // `index` is a position in kLayout; BuildsTheControlsOfTheTableInOrder checks that this
    // position is also the editor's child order.
    juce::Slider& slider (int index) { return child<juce::Slider> (index); }
    juce::ToggleButton& toggle (int index) { return child<juce::ToggleButton> (index); }
    // A dynamic_cast on a reference throws std::bad_cast if the editor's look and feel is not
    // zt01LAF, so the test fails instead of reading another class's colours or meters.
    zt01LAF& look() { return dynamic_cast<zt01LAF&> (editor->getLookAndFeel()); }
    // Calls the timer callback directly, so a test decides when the panel syncs from the store
    // instead of waiting on the 50 ms timer.
    void tick() { editor->timerCallback(); }

    /** What a click does to a toggle: its state flips and its listeners hear of it at once. */
    static void click (juce::ToggleButton& button)
    {
        // Synchronous notification: the listeners run before click() returns, so the test can read
        // the processor and `ear` straight after.
        button.setToggleState (!button.getToggleState(), juce::sendNotificationSync);
    }
};

// Positions of the controls in the panel's table, which is also their child order.
constexpr int kShape = 0, kPhase = 1, kAutotime = 2, kLowpass = 3, kHipass = 4, kMix = 5, kColour = 6,
              kOutLevel = 7, kInLevel = 8, kPolarity = 9, kFreeze = 10, kTime = 11, kFeedback = 12,
              kRate = 13, kDepth = 14, kResonance = 15, kTimeLock = 16, kRateLock = 17, kHeads = 18;

// One expected child of the panel; toggles leave the range fields at their defaults, and the
// layout test never reads them for toggles.
struct ControlLayoutRow
{
    const char* name;
    bool isSlider;
    juce::Rectangle<int> bounds;
    // An interval of 0 means a continuous knob; a skew below 1 gives more of the knob's travel to
    // the low end of the range, as on the time and frequency knobs.
    double min = 0.0, max = 0.0, interval = 0.0, skew = 1.0;
};

// clang-format off
const ControlLayoutRow kLayout[] {
    { "lfoshapeslider6",       true,  { 6, 166, 72, 72 },    0.0,    5.0,     1.0, 1.0 },
    { "lfophaseslider",        true,  { 84, 166, 72, 72 },   -180.0, 180.0,   0.0, 1.0 },
    { "autotimeslider",        true,  { 162, 166, 72, 72 },  0.0,    100.0,   0.0, 1.0 },
    { "filterlofreqslider",    true,  { 240, 166, 72, 72 },  20.0,   20000.0, 0.0, 0.3 },
    { "filterhifreqslider",    true,  { 318, 166, 72, 72 },  20.0,   2000.0,  0.0, 0.3 },
    { "mixslider",             true,  { 336, 6, 36, 36 },    0.0,    100.0,   0.0, 1.0 },
    { "color slider",          true,  { 6, 280, 18, 18 },    0.0,    1.0,     0.0, 1.0 },
    { "outlevelslider",        true,  { 432, 6, 36, 36 },    -20.0,  20.0,    1.0, 1.0 },
    { "inlevelslider",         true,  { 390, 6, 36, 36 },    -20.0,  20.0,    1.0, 1.0 },
    { "feedback+",             false, { 6, 256, 84, 18 } },
    { "freeze",                false, { 108, 256, 78, 18 } },
    { "timeslider",            true,  { 6, 48, 102, 102 },   1.0,    10000.0, 0.0, 0.3 },
    { "feedbackslider",        true,  { 126, 48, 102, 102 }, 0.0,    200.0,   0.0, 1.0 },
    { "lfofreqslider",         true,  { 246, 48, 102, 102 }, 0.01,   10.0,    0.0, 0.3 },
    { "lfodepthslider",        true,  { 366, 48, 102, 102 }, 0.0,    100.0,   0.0, 0.3 },
    { "filterresonanceslider", true,  { 396, 166, 72, 72 },  0.0,    100.0,   0.0, 1.0 },
    { "timelock",              false, { 204, 256, 78, 18 } },
    { "lfolock",               false, { 300, 256, 78, 18 } },
    { "onehead",               false, { 390, 256, 78, 18 } },
};
// clang-format on

/** Each knob's position in the table and the parameter it edits. */
const std::pair<int, int> kKnobParameters[] {
    { kShape, lagwell::kModShape },       { kPhase, lagwell::kModPhase },
    { kAutotime, lagwell::kEnvelopeMod }, { kLowpass, lagwell::kLowpassFreq },
    { kHipass, lagwell::kHipassFreq },    { kMix, lagwell::kWetDry },
    { kColour, lagwell::kColor },         { kOutLevel, lagwell::kOutGain },
    { kInLevel, lagwell::kInGain },       { kTime, lagwell::kTime },
    { kFeedback, lagwell::kFeedback },    { kRate, lagwell::kModSpeed },
    { kDepth, lagwell::kModDepth },       { kResonance, lagwell::kResonance },
};

// Covers only the fourteen knobs in kKnobParameters; the five toggles are not part of this check.
TEST_F (DelayEditor, DoubleClickReturnsEveryKnobToItsDefaultAsOneGestureTheHostRecords)
{
    for (const auto& [control, parameter] : kKnobParameters)
        EXPECT_TRUE (doubleClickResets (slider (control), parameter, true));
}

// The drag moves feedback away from its default of 0; the double-click at (51, 51) lands in the
// middle of its 102 by 102 knob, and the tick after it must not bring the dragged value back.
TEST_F (DelayEditor, DoubleClickAfterADragShowsTheDefaultThroughTheNextTick)
{
    tick();
    auto& feedback = slider (kFeedback);
    zt::test::dragTravel (feedback, { 0.0f, -60.0f });
    ASSERT_NE (feedback.getValue(), 0.0);
    feedback.mouseDoubleClick (zt::test::mouseEvent (feedback, { 51.0f, 51.0f }));
    tick();
    EXPECT_EQ (feedback.getValue(), 0.0);
    EXPECT_EQ (processor.getParameter (lagwell::kFeedback), 0.0f);
}

// Depth is checked with a horizontal 30-pixel drag and phase with the wheel, so both input routes
// are covered.
TEST_F (DelayEditor, ShiftCtrlOrCmdDragAndWheelTurnAKnobATenthAsFar)
{
    tick();
    auto& depth = slider (kDepth);
    zt::test::expectFineDragsGoATenth (depth, { 30.0f, 0.0f });
    zt::test::expectFineWheelGoesATenth (slider (kPhase));
}

// Each row stores a normalized value and expects the hint in units: feedback 0.32 × 200 = 64 %,
// phase -180 + 0.25 × 360 = -90 deg, in gain -20 + 0.42 × 40 = -3.2 dB, shape 0.33333334 × 6 = 2.
TEST_F (DelayEditor, HintsNameTheParameterAndItsValueInUnits)
{
    const struct
    {
        int control;
        int parameter;
        float stored;
        const char* hint;
    } rows[] {
        { kTime, lagwell::kTime, 0.4f, "time 30.17 ms" },
        { kFeedback, lagwell::kFeedback, 0.32f, "feedback 64 %" },
        { kRate, lagwell::kModSpeed, 0.0f, "modspeed 0.01 Hz" },
        { kPhase, lagwell::kModPhase, 0.25f, "modphase -90 deg" },
        { kShape, lagwell::kModShape, 0.33333334f, "modshape 2" },
        { kLowpass, lagwell::kLowpassFreq, 1.0f, "lowpassfreq 20000 Hz" },
        { kInLevel, lagwell::kInGain, 0.42f, "ingain -3.2 dB" },
        { kColour, lagwell::kColor, 0.0f, "color 0" },
    };
    // Sets the store with no tick in between: the hint is expected to reflect the stored value at
    // once.
    for (const auto& row : rows)
    {
        processor.setParameter (row.parameter, row.stored);
        EXPECT_EQ (slider (row.control).getTooltip(), row.hint);
    }
    // Toggle hints name the parameter and say "on" for a stored 1.
    processor.setParameter (lagwell::kTwoHead, 1.0f);
    EXPECT_EQ (toggle (kHeads).getTooltip(), "twohead on");
}

TEST_F (DelayEditor, PanelAtTwiceItsSizeIsDrawnCrispAndMatchesTheOneHundredPercentPanel)
{
    tick();
    zt::test::expectCrispAtTwice (*editor, editor->getPanelScale());
}

// Beyond the table, checks the panel's 474 by 302 size and its 50 ms timer, and that building the
// panel writes no parameter.
TEST_F (DelayEditor, BuildsTheControlsOfTheTableInOrder)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 474);
    EXPECT_EQ (editor->getHeight(), 302);
    EXPECT_EQ (editor->getTimerInterval(), 50);
    // ASSERT, not EXPECT: the loop below indexes every row, so a short child list must stop the
    // test before it reads past the end.
    ASSERT_EQ (editor->getNumChildComponents(), static_cast<int> (std::size (kLayout)));

    for (int i = 0; i < static_cast<int> (std::size (kLayout)); ++i)
    {
        const auto& row = kLayout[i];
        auto* component = editor->getChildComponent (i);
        EXPECT_EQ (component->getName(), row.name) << i;
        EXPECT_EQ (component->getBounds(), row.bounds) << row.name;
        EXPECT_TRUE (component->isVisible()) << row.name;
        if (!row.isSlider)
        {
            EXPECT_NE (dynamic_cast<juce::ToggleButton*> (component), nullptr) << row.name;
            continue;
        }
        auto& s = slider (i);
        EXPECT_EQ (s.getMinimum(), row.min) << row.name;
        EXPECT_EQ (s.getMaximum(), row.max) << row.name;
        EXPECT_EQ (s.getInterval(), row.interval) << row.name;
        // The skew is compared within a few units in the last place, while the other range values
        // must match exactly.
        EXPECT_DOUBLE_EQ (s.getSkewFactor(), row.skew) << row.name;
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << row.name;
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox) << row.name;
    }

    // The accent is checked both on the look and feel itself and as the editor resolves it.
    EXPECT_EQ (look().findColour (zt01LAF::accentColourId), juce::Colour (0xFFE63A3A));
    EXPECT_EQ (editor->findColour (zt01LAF::accentColourId), juce::Colour (0xFFE63A3A));
    EXPECT_EQ (ear.changes, 0) << "building the panel writes nothing";
}

// `value` is in the knob's units; `stored` is the normalized value the processor should hold after
// the gesture.
struct GestureRow
{
    int control;
    double value;
    int parameter;
    float stored;
};

class DelayEditorGesture : public DelayEditor, public ::testing::WithParamInterface<GestureRow>
{
};

TEST_P (DelayEditorGesture, WritesTheMappedValueAndNotifiesTheHost)
{
    const auto row = GetParam();
    // The first tick runs before the counter is cleared, so only the gesture's own write is
    // counted.
    tick();
    ear.changes = 0;

    slider (row.control).setValue (row.value, juce::sendNotificationSync);

    // A tolerance of 2e-7 allows for float rounding in the mapping; the host must hear exactly one
    // change, for this parameter.
    EXPECT_NEAR (processor.getParameter (row.parameter), row.stored, 2e-7f);
    EXPECT_EQ (ear.changes, 1);
    EXPECT_EQ (ear.lastIndex, row.parameter);
}

// Worked values: the frequency knobs map logarithmically, e.g. high-pass 200 Hz is
// log(10)/log(100) = 0.5 on 20..2000, low-pass 2000 Hz is log(100)/log(1000) = 2/3, rate 0.1 Hz is
// 1/3 on 0.01..10; depth maps linearly despite its 0.3 skew, and time 5000 ms already stores 1.0.
INSTANTIATE_TEST_SUITE_P (Table, DelayEditorGesture,
                          ::testing::Values (GestureRow { kTime, 1000.0, lagwell::kTime, 0.8110367f },
                                             GestureRow { kTime, 5000.0, lagwell::kTime, 1.0f },
                                             GestureRow { kLowpass, 2000.0, lagwell::kLowpassFreq,
                                                          0.6666667f },
                                             GestureRow { kHipass, 200.0, lagwell::kHipassFreq, 0.5f },
                                             GestureRow { kRate, 0.1, lagwell::kModSpeed, 0.3333333f },
                                             GestureRow { kFeedback, 200.0, lagwell::kFeedback, 1.0f },
                                             GestureRow { kDepth, 25.0, lagwell::kModDepth, 0.25f },
                                             GestureRow { kPhase, 90.0, lagwell::kModPhase, 0.75f },
                                             GestureRow { kPhase, -180.0, lagwell::kModPhase, 0.0f },
                                             GestureRow { kAutotime, 100.0, lagwell::kEnvelopeMod, 1.0f },
                                             GestureRow { kResonance, 10.0, lagwell::kResonance, 0.1f },
                                             GestureRow { kMix, 100.0, lagwell::kWetDry, 1.0f },
                                             GestureRow { kColour, 0.5, lagwell::kColor, 0.5f },
                                             GestureRow { kOutLevel, 6.0, lagwell::kOutGain, 0.65f },
                                             GestureRow { kInLevel, -20.0, lagwell::kInGain, 0.0f }));

// Each value lies 0.3 above a whole shape and must snap down to it through the knob's interval of
// 1, storing shape / 6, e.g. shape 3 stores 0.5.
TEST_F (DelayEditor, ShapeKnobMovesInWholeShapesAndStoresSixths)
{
    tick();
    const float sixths[] { 0.0f, 0.1666667f, 0.3333333f, 0.5f, 0.6666667f, 0.8333334f };
    for (int shape = 5; shape >= 0; --shape)
    {
        slider (kShape).setValue (shape + 0.3, juce::sendNotificationSync);
        EXPECT_EQ (slider (kShape).getValue(), shape);
        EXPECT_FLOAT_EQ (processor.getParameter (lagwell::kModShape), sixths[shape]) << shape;
    }
}

// Every toggle is clicked twice: on must store 1, off must store 0, and the host must hear both
// writes.
TEST_F (DelayEditor, ToggleClicksWriteOneAndZeroToTheirSwitches)
{
    tick();
    const std::pair<int, int> toggles[] { { kPolarity, lagwell::kFeedbackPolarity },
                                          { kFreeze, lagwell::kFreeze },
                                          { kTimeLock, lagwell::kTimeTempoLock },
                                          { kRateLock, lagwell::kModTempoLock },
                                          { kHeads, lagwell::kTwoHead } };
    for (const auto& [control, parameter] : toggles)
    {
        ear.changes = 0;
        click (toggle (control));
        EXPECT_EQ (processor.getParameter (parameter), 1.0f) << parameter;
        EXPECT_EQ (ear.lastIndex, parameter);
        click (toggle (control));
        EXPECT_EQ (processor.getParameter (parameter), 0.0f) << parameter;
        EXPECT_EQ (ear.changes, 2) << parameter;
    }
}
// After the first tick each knob shows its parameter's default in units, e.g. mix 50 %, resonance
// 50, low-pass 10023.74 Hz, and the tick itself writes nothing.
TEST_F (DelayEditor, FirstTickSetsEveryControlAtTheDefaults)
{
    tick();

    const std::pair<int, double> shown[] { { kShape, 0.0 },        { kPhase, 0.0 },     { kAutotime, 0.0 },
                                           { kLowpass, 10023.74 }, { kHipass, 20.0 },   { kMix, 50.0 },
                                           { kColour, 0.0 },       { kOutLevel, 0.0 },  { kInLevel, 0.0 },
                                           { kTime, 30.17 },       { kFeedback, 0.0 },  { kRate, 0.01 },
                                           { kDepth, 0.0 },        { kResonance, 50.0 } };
    for (const auto& [control, value] : shown)
        EXPECT_NEAR (slider (control).getValue(), value, 0.01) << slider (control).getName();

    // The renaming toggles take their "off" captions even though the store holds what a fresh one shows.
    const std::pair<int, const char*> captions[] { { kPolarity, "feedback +" },
                                                   { kFreeze, "freeze" },
                                                   { kTimeLock, "timelock" },
                                                   { kRateLock, "lfolock" },
                                                   { kHeads, "onehead" } };
    for (const auto& [control, caption] : captions)
    {
        EXPECT_EQ (toggle (control).getName(), caption);
        EXPECT_FALSE (toggle (control).getToggleState()) << caption;
    }
    EXPECT_EQ (ear.changes, 0);
}

// `stored` is what the host writes; `caption` and `on` are what the toggle should show after the
// next tick.
struct SwitchRow
{
    int control;
    int parameter;
    float stored;
    const char* caption;
    bool on;
};

class DelayEditorSwitch : public DelayEditor, public ::testing::WithParamInterface<SwitchRow>
{
};

// The tick must only show the host's value: it neither rounds 0.5 up to 1 in the store nor reports
// a change back.
TEST_P (DelayEditorSwitch, HostWriteShowsAtTheNextTickWithoutWritingBack)
{
    const auto row = GetParam();
    tick();
    processor.setParameter (row.parameter, row.stored);
    tick();
    EXPECT_EQ (toggle (row.control).getName(), row.caption);
    EXPECT_EQ (toggle (row.control).getToggleState(), row.on);
    EXPECT_EQ (processor.getParameter (row.parameter), row.stored);
    EXPECT_EQ (ear.changes, 0);
}

// The rows put the switch threshold at 0.5: 0.5 shows on and 0.49 shows off; heads and polarity
// also rename their toggle, the other switches keep their caption.
INSTANTIATE_TEST_SUITE_P (
    Table, DelayEditorSwitch,
    ::testing::Values (SwitchRow { kHeads, lagwell::kTwoHead, 1.0f, "twohead", true },
                       SwitchRow { kHeads, lagwell::kTwoHead, 0.5f, "twohead", true },
                       SwitchRow { kHeads, lagwell::kTwoHead, 0.49f, "onehead", false },
                       SwitchRow { kPolarity, lagwell::kFeedbackPolarity, 1.0f, "feedback -", true },
                       SwitchRow { kPolarity, lagwell::kFeedbackPolarity, 0.5f, "feedback -", true },
                       SwitchRow { kFreeze, lagwell::kFreeze, 0.5f, "freeze", true },
                       SwitchRow { kTimeLock, lagwell::kTimeTempoLock, 0.7f, "timelock", true },
                       SwitchRow { kRateLock, lagwell::kModTempoLock, 0.2f, "lfolock", false }));

// The click writes once; the following tick renames the toggle to "feedback -" without writing a
// second time.
TEST_F (DelayEditor, ClickedPolarityReadsFeedbackMinusAtTheNextTick)
{
    tick();
    click (toggle (kPolarity));
    EXPECT_EQ (processor.getParameter (lagwell::kFeedbackPolarity), 1.0f);
    EXPECT_EQ (ear.changes, 1);
    tick();
    EXPECT_EQ (toggle (kPolarity).getName(), "feedback -");
    EXPECT_TRUE (toggle (kPolarity).getToggleState());
    EXPECT_EQ (ear.changes, 1) << "the tick writes nothing back";
}

// The tick sets the knob from the store mapped back to milliseconds, so the 2 ms the knob was
// moved to silently is replaced; the float round trip is why the comparison uses EXPECT_FLOAT_EQ.
TEST_F (DelayEditor, TimeKnobShowsTheStoredTimeMappedBackAfterAGesture)
{
    tick();
    slider (kTime).setValue (1000.0, juce::sendNotificationSync);
    slider (kTime).setValue (2.0, juce::dontSendNotification); // proves the tick sets it again
    tick();
    EXPECT_FLOAT_EQ (static_cast<float> (slider (kTime).getValue()), 1000.0f);
    EXPECT_EQ (ear.changes, 1);
}

// A tick leaves alone every control whose stored value is the same as at the last tick, but sets
// the two level knobs every time, here back to 0 dB.
TEST_F (DelayEditor, UnchangedControlsAreLeftAloneButTheLevelKnobsAreSetEveryTick)
{
    tick();
    // Stand-ins for what a tick must not undo while the store stands still.
    slider (kDepth).setValue (40.0, juce::dontSendNotification);
    slider (kColour).setValue (0.9, juce::dontSendNotification);
    toggle (kFreeze).setToggleState (true, juce::dontSendNotification);
    slider (kInLevel).setValue (12.0, juce::dontSendNotification);
    slider (kOutLevel).setValue (-7.0, juce::dontSendNotification);
    tick();
    EXPECT_EQ (slider (kDepth).getValue(), 40.0);
    EXPECT_EQ (slider (kColour).getValue(), 0.9);
    EXPECT_TRUE (toggle (kFreeze).getToggleState());
    EXPECT_EQ (slider (kInLevel).getValue(), 0.0);
    EXPECT_EQ (slider (kOutLevel).getValue(), 0.0);

    // Depth moves to 0.2, which the next tick must show as 20; freeze is written as 0, the value
    // the tick already read, so the toggle stays on.
    processor.setParameter (lagwell::kModDepth, 0.2f);
    processor.setParameter (lagwell::kFreeze, 0.0f);
    tick();
    EXPECT_NEAR (slider (kDepth).getValue(), 20.0, 1e-5) << "a moved value is shown";
    EXPECT_TRUE (toggle (kFreeze).getToggleState()) << "the cache holds what was read, not what is shown";
    EXPECT_EQ (ear.changes, 0);
}

// For every colour scheme row, one tick must recolour the panel while the accent and text colours
// stay fixed.
TEST_F (DelayEditor, ColoursFollowTheColorParameterAtTheNextTick)
{
    tick();
    for (const auto& row : zt::test::kSchemeRows)
    {
        processor.setParameter (lagwell::kColor, row.color);
        tick();
        EXPECT_TRUE (zt::test::showsScheme (*editor, look(), row));
        EXPECT_EQ (look().findColour (zt01LAF::accentColourId), juce::Colour (0xFFE63A3A));
        EXPECT_EQ (look().findColour (zt01LAF::textColourId), juce::Colour (0xFF000000));
        EXPECT_TRUE (near (snapshot().getPixelAt (315, 24), row.face)) << "open panel right of the title";
    }
}

// Gains 0.75 and 0.25 show as -20 + 0.75 × 40 = 10 dB and -20 + 0.25 × 40 = -10 dB; the right
// channel's -0.5 input outweighs the left's 0.25, so its input peak must be the larger.
TEST_F (DelayEditor, TickCopiesTheMetersAndSetsTheLevelKnobsFromTheGains)
{
    processor.setParameter (lagwell::kInGain, 0.75f);
    processor.setParameter (lagwell::kOutGain, 0.25f);
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, -0.5f);
    }
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    tick();
    const auto& engine = processor.getEngine();
    EXPECT_GT (engine.inPeakRight(), engine.inPeakLeft());
    EXPECT_TRUE (zt::test::showsMeters (look(), engine));
    EXPECT_EQ (slider (kInLevel).getValue(), 10.0);
    EXPECT_EQ (slider (kOutLevel).getValue(), -10.0);

    // A silent block after the loud one must bring the look's right input meter down to exactly
    // 0.9 of the peak read before.
    const auto before = engine.inPeakRight();
    buffer.clear();
    processor.processBlock (buffer, midi);
    tick();
    EXPECT_FLOAT_EQ (look().inLevelRight, before * 0.9f)
        << "silence lets the meter fall by the engine's factor";
    EXPECT_EQ (ear.changes, 0);
}

// Samples pixels of the title bar, credit bar and colour knob, then counts dark pixels in the
// strips under knobs to find the label text.
TEST_F (DelayEditor, PaintsTitleLabelsAndCreditBarHeadless)
{
    tick();
    const auto image = snapshot();
    ASSERT_EQ (image.getWidth(), 474);
    ASSERT_EQ (image.getHeight(), 302);
    EXPECT_TRUE (near (image.getPixelAt (14, 24), juce::Colour (0xFFE63A3A)))
        << "accent end of the title bar";
    EXPECT_TRUE (near (image.getPixelAt (7, 24), juce::Colour (0xFF000000))) << "title bar rim";
    EXPECT_TRUE (near (image.getPixelAt (294, 24), juce::Colour (0xFF000000))) << "title bar's far end";
    EXPECT_TRUE (near (image.getPixelAt (181, 289), juce::Colour (0xFF808080))) << "credit bar rim";
    EXPECT_TRUE (near (image.getPixelAt (15, 289), zt01LAF::positionColour (0.0f))) << "colour knob";

    const auto dark = [&image] (juce::Rectangle<int> area)
    {
        const auto clip = image.getClippedImage (area);
        return zt::test::countNear (clip, juce::Colour (0xFF000000));
    };
    // The strips sit just below the knobs: time spans y 48..150 and resonance y 166..238; x
    // 109..125 is the gap between the time knob (ending at 108) and the feedback knob (starting at
    // 126).
    EXPECT_GT (dark ({ 6, 150, 102, 15 }), 20) << "\"time\" under its knob";
    EXPECT_GT (dark ({ 396, 238, 72, 15 }), 20) << "\"resonance\" under its knob";
    EXPECT_EQ (dark ({ 109, 150, 16, 15 }), 0) << "nothing between two labels";
}

// Every parameter gets each bad value in turn; the tick and a paint must still work, and the panel
// must write nothing back.
TEST_F (DelayEditor, ShowsNonFiniteAndWildStoredValuesWithoutFailing)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f, -5.0f })
    {
        for (int i = 0; i < lagwell::kNumParameters; ++i)
            processor.setParameter (i, bad);
        tick();
        EXPECT_EQ (snapshot().getWidth(), 474) << bad;
    }
    EXPECT_EQ (ear.changes, 0);
}

// The credit text built from kIdentity must start with the product name and version and contain
// the year.
TEST (DelayEditorCredit, NamesProductVersionAndYear)
{
    const auto credit = zt::creditText (lagwell::kIdentity);
    EXPECT_TRUE (credit.startsWith ("lagwell 0.9.2")) << credit;
    EXPECT_TRUE (credit.contains ("2026")) << credit;
}
} // namespace
