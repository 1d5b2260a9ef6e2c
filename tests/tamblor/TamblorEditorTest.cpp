/*
 * Checks the editor against a live processor: layout and child order, slider moves written to the
 * store as normalised values, timer ticks that copy stored values and meters into the controls and
 * the look, colour schemes driven by color, headless painting, panel sizing kept in a per-user
 * settings file, and survival under concurrent audio and bad stored values. EditorFixture gets its
 * processor, editor, ear, settings and snapshot from EditorRig. Most tests call timerCallback
 * first, so the controls show the store before anything is moved or read. Sliders and the button
 * are found by component name.
 */
#include "EditorRig.h"
#include "tamblor/TamblorAudioEditor.h"

#include "lookandfeel/PanelPainting.h"
#include "tamblor/Identity.h"
#include "tests/lookandfeel/PixelChecks.h"
#include "tests/lookandfeel/ScaleChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using tamblor::TamblorAudioEditor;
using tamblor::TamblorAudioProcessor;

namespace
{
using zt::test::near;
using zt::test::paintAsHostShows;

/** A processor with its editor open, as a host would have them. */
struct EditorFixture : ::testing::Test, zt::test::EditorRig<TamblorAudioProcessor, TamblorAudioEditor>
{
    // Only the editor's direct children are searched, matched on both dynamic type and name, so a
    // slider and a button sharing a name cannot be confused. On a miss it records a gtest failure
    // and then throws, which ends the test instead of handing back a reference to nothing.
    template <typename Control>
    Control& control (const juce::String& name)
    {
        for (auto* child : editor->getChildren())
            if (auto* c = dynamic_cast<Control*> (child); c != nullptr && child->getName() == name)
                return *c;
        ADD_FAILURE() << "no control named " << name;
        throw std::runtime_error ("missing control");
    }

    // The reference cast throws std::bad_cast if the editor's look and feel is not a zt01LAF, so
    // every colour and meter check through it also checks that type.
    zt01LAF& look() { return dynamic_cast<zt01LAF&> (editor->getLookAndFeel()); }
};

// One expected slider: its component name, bounds in unscaled panel pixels, range, step (0 means
// continuous) and style.
struct SliderLayoutRow
{
    const char* name;
    juce::Rectangle<int> bounds;
    double min, max, interval;
    juce::Slider::SliderStyle style;
};

TEST_F (EditorFixture, BuildsThePanelOfTheTable)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 474);
    EXPECT_EQ (editor->getHeight(), 120);
    EXPECT_EQ (editor->getNumChildComponents(), 6);
    EXPECT_EQ (editor->getTimerInterval(), 200);

    // Row order is also the expected child order: the five sliders hold indices 0 to 4 and the
    // tempo lock button index 5, six children in all. Only row 0, fliplength, has a skew of 0.3;
    // the others are unskewed.
    const SliderLayoutRow rows[] {
        { "fliplength", { 6, 48, 462, 18 }, 0.1, 10.0, 0.0, juce::Slider::LinearHorizontal },
        { "overlap", { 6, 72, 462, 18 }, 0.0, 100.0, 0.0, juce::Slider::LinearHorizontal },
        { "color slider", { 6, 96, 18, 18 }, 0.0, 1.0, 0.0, juce::Slider::RotaryHorizontalVerticalDrag },
        { "inlevelslider", { 390, 6, 36, 36 }, -20.0, 20.0, 1.0, juce::Slider::RotaryHorizontalVerticalDrag },
        { "outlevelslider",
          { 432, 6, 36, 36 },
          -20.0,
          20.0,
          1.0,
          juce::Slider::RotaryHorizontalVerticalDrag },
    };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        auto& slider = control<juce::Slider> (row.name);
        EXPECT_EQ (editor->getIndexOfChildComponent (&slider), static_cast<int> (i)) << row.name;
        EXPECT_EQ (slider.getBounds(), row.bounds) << row.name;
        EXPECT_EQ (slider.getMinimum(), row.min) << row.name;
        EXPECT_EQ (slider.getMaximum(), row.max) << row.name;
        EXPECT_EQ (slider.getInterval(), row.interval) << row.name;
        EXPECT_EQ (slider.getSliderStyle(), row.style) << row.name;
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox) << row.name;
        EXPECT_DOUBLE_EQ (slider.getSkewFactor(), i == 0 ? 0.3 : 1.0) << row.name;
    }
    auto& lock = control<juce::ToggleButton> ("tempolock");
    EXPECT_EQ (lock.getBounds(), juce::Rectangle<int> (30, 96, 84, 18));
    EXPECT_EQ (editor->getIndexOfChildComponent (&lock), 5);
    // toggleFormFor and knobFormFor are static, so these pin the drawing form chosen from width
    // and name: the lock button as a capsule and a 36-pixel inlevelslider as a meter.
    EXPECT_EQ (zt01LAF::toggleFormFor (lock.getWidth(), lock.getName()), zt01LAF::ToggleForm::capsule);
    EXPECT_EQ (zt01LAF::knobFormFor (36, "inlevelslider"), zt01LAF::KnobForm::meter);
}

// One slider move: the value in the slider's own units, the parameter it should write, the
// normalised value expected in the store and whether the host is told.
struct GestureRow
{
    const char* name;
    double value;
    int parameter;
    float stored;
    bool notifies;
};

class EditorGesture : public EditorFixture, public ::testing::WithParamInterface<GestureRow>
{
};

TEST_P (EditorGesture, WritesTheTableValueAndNotifiesAsTheTableSays)
{
    const auto row = GetParam();
    // Ticking first syncs the sliders to the store, and clearing ear.changes afterwards keeps
    // construction and the tick itself out of the count.
    editor->timerCallback();
    ear.changes = 0;

    control<juce::Slider> (row.name).setValue (row.value, juce::sendNotificationSync);

    EXPECT_NEAR (processor.getParameter (row.parameter), row.stored, 1e-6f);
    EXPECT_EQ (ear.changes, row.notifies ? 1 : 0);
    if (row.notifies)
    {
        EXPECT_EQ (ear.lastIndex, row.parameter);
    }
}

// The rows trace each mapping: fliplength stores (log10 seconds + 1) / 2, so 3 s gives (0.4771 +
// 1) / 2 = 0.73856; overlap stores percent / 100; the gains store (dB + 20) / 40, so 6 dB gives
// 0.65. color stores its value unchanged and is the only row the host never hears.
INSTANTIATE_TEST_SUITE_P (Table, EditorGesture,
                          ::testing::Values (GestureRow { "fliplength", 10.0, 0, 1.0f, true },
                                             GestureRow { "fliplength", 0.1, 0, 0.0f, true },
                                             GestureRow { "fliplength", 3.0, 0, 0.7385606f, true },
                                             GestureRow { "overlap", 15.5, 1, 0.155f, true },
                                             GestureRow { "overlap", 100.0, 1, 1.0f, true },
                                             GestureRow { "color slider", 0.7, 3, 0.7f, false },
                                             GestureRow { "inlevelslider", -20.0, 4, 0.0f, true },
                                             GestureRow { "outlevelslider", 6.0, 5, 0.65f, true }));

// The button writes 1 or 0 into the store and, unlike the time, overlap and gain sliders, sends
// the host no change.
TEST_F (EditorFixture, TempoLockClickStoresStraightIntoTheStore)
{
    editor->timerCallback();
    ear.changes = 0;
    auto& lock = control<juce::ToggleButton> ("tempolock");
    lock.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (tamblor::kTempoLock), 1.0f);
    lock.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (tamblor::kTempoLock), 0.0f);
    EXPECT_EQ (ear.changes, 0);
}

// 1 s and 15 % are the slider forms of the stored defaults 0.5 and 0.15; the looser overlap
// tolerance allows for 0.15 not being exact in single precision.
TEST_F (EditorFixture, FirstTickShowsTheDefaultsAndTheConstructionColours)
{
    editor->timerCallback();
    EXPECT_NEAR (control<juce::Slider> ("fliplength").getValue(), 1.0, 1e-6);
    EXPECT_NEAR (control<juce::Slider> ("overlap").getValue(), 15.0, 1e-4);
    EXPECT_EQ (control<juce::Slider> ("inlevelslider").getValue(), 0.0);
    EXPECT_EQ (control<juce::Slider> ("outlevelslider").getValue(), 0.0);
    EXPECT_FALSE (control<juce::ToggleButton> ("tempolock").getToggleState());
    EXPECT_EQ (look().findColour (zt01LAF::hubColourId), juce::Colour (0xFF808080));
    EXPECT_EQ (look().findColour (zt01LAF::faceColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (look().findColour (zt01LAF::bodyColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (look().findColour (zt01LAF::textColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (look().findColour (zt01LAF::accentColourId), juce::Colour (0xFF0834C3));
    EXPECT_EQ (ear.changes, 0);
}

TEST_F (EditorFixture, TickSetsEveryControlAndCopiesTheMetersWithoutWritingBack)
{
    // These read back as 10 s, 50 %, 0.75 × 40 − 20 = 10 dB in and −20 dB out; a stored tempolock
    // of 0.5 must show the button on.
    processor.setParameter (tamblor::kFlipTime, 1.0f);
    processor.setParameter (tamblor::kOverlap, 0.5f);
    processor.setParameter (tamblor::kColor, 0.25f);
    processor.setParameter (tamblor::kInGain, 0.75f);
    processor.setParameter (tamblor::kOutGain, 0.0f);
    processor.setParameter (tamblor::kTempoLock, 0.5f);

    // One processed block gives the engine meters to copy; the right channel at −0.5 must leave a
    // nonzero right input peak.
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, -0.5f);
    }
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    editor->timerCallback();

    EXPECT_NEAR (control<juce::Slider> ("fliplength").getValue(), 10.0, 1e-5);
    EXPECT_NEAR (control<juce::Slider> ("overlap").getValue(), 50.0, 1e-4);
    EXPECT_NEAR (control<juce::Slider> ("color slider").getValue(), 0.25, 1e-7);
    EXPECT_EQ (control<juce::Slider> ("inlevelslider").getValue(), 10.0);
    EXPECT_EQ (control<juce::Slider> ("outlevelslider").getValue(), -20.0);
    EXPECT_TRUE (control<juce::ToggleButton> ("tempolock").getToggleState()) << "0.5 shows on";

    const auto& engine = processor.getEngine();
    EXPECT_GT (engine.inPeakRight(), 0.0f);
    EXPECT_EQ (look().inLevelLeft, engine.inPeakLeft());
    EXPECT_EQ (look().inLevelRight, engine.inPeakRight());
    EXPECT_EQ (look().outLevelLeft, engine.outPeakLeft());
    EXPECT_EQ (look().outLevelRight, engine.outPeakRight());

    // Setting controls from the store must neither notify nor write back: tempolock keeps 0.5
    // although the button now shows on, and overlap keeps its exact 0.5.
    EXPECT_EQ (ear.changes, 0);
    EXPECT_EQ (processor.getParameter (tamblor::kTempoLock), 0.5f);
    EXPECT_EQ (processor.getParameter (tamblor::kOverlap), 0.5f);
}

struct SchemeRow
{
    float color;
    juce::Colour hub, face, body;
};

class ColourScheme : public EditorFixture, public ::testing::WithParamInterface<SchemeRow>
{
};

// A tick sets hub, face and body from color on both the look and the editor, so children and look
// agree, while the accent stays fixed.
TEST_P (ColourScheme, FollowsTheColorParameterOnEditorAndLook)
{
    const auto row = GetParam();
    processor.setParameter (tamblor::kColor, row.color);
    editor->timerCallback();
    for (const auto& [id, colour] :
         { std::pair { zt01LAF::hubColourId, row.hub }, std::pair { zt01LAF::faceColourId, row.face },
           std::pair { zt01LAF::bodyColourId, row.body } })
    {
        EXPECT_TRUE (near (look().findColour (id), colour)) << row.color << " id " << id;
        EXPECT_EQ (editor->findColour (id), look().findColour (id));
    }
    EXPECT_EQ (look().findColour (zt01LAF::accentColourId), juce::Colour (0xFF0834C3));
    // The open panel area right of the title shows the face colour.
    EXPECT_TRUE (near (snapshot().getPixelAt (300, 20), row.face));
}

// From the rows: the hub hue equals color, the face and body hues sit a third and two thirds
// further round (0.5 gives 0.833 and 0.166), and hub and face saturation is half of color.
INSTANTIATE_TEST_SUITE_P (
    Colours, ColourScheme,
    ::testing::Values (SchemeRow { 0.0f, juce::Colour (0xFF808080), juce::Colour (0xFFFFFFFF),
                                   juce::Colour (0xFF000000) },
                       SchemeRow { 0.5f, juce::Colour::fromHSV (0.5f, 0.25f, 0.5f, 1.0f),
                                   juce::Colour::fromHSV (0.833f, 0.25f, 1.0f, 1.0f),
                                   juce::Colour::fromHSV (0.166f, 1.0f, 0.25f, 1.0f) },
                       SchemeRow { 1.0f, juce::Colour::fromHSV (1.0f, 0.5f, 0.5f, 1.0f),
                                   juce::Colour::fromHSV (0.333f, 0.5f, 1.0f, 1.0f),
                                   juce::Colour::fromHSV (0.666f, 1.0f, 0.5f, 1.0f) }));

// Pixel probes are in panel coordinates of a 100 % snapshot; the lock pixel at 105,105 must change
// once the stored tempolock is 1 and a tick has run.
TEST_F (EditorFixture, PaintsTheBarsAndControlsHeadless)
{
    editor->timerCallback();
    const auto image = snapshot();
    ASSERT_EQ (image.getWidth(), 474);
    EXPECT_TRUE (near (image.getPixelAt (14, 24), juce::Colour (0xFF0834C3)))
        << "accent end of the title bar";
    EXPECT_TRUE (near (image.getPixelAt (7, 24), juce::Colour (0xFF000000))) << "title bar rim";
    EXPECT_TRUE (near (image.getPixelAt (181, 105), juce::Colour (0xFF808080))) << "credit bar rim";
    EXPECT_TRUE (near (image.getPixelAt (15, 105), zt01LAF::positionColour (0.0f))) << "colour knob";
    EXPECT_TRUE (near (image.getPixelAt (105, 105), juce::Colour (0xFFFFFFFF))) << "tempolock off";

    processor.setParameter (tamblor::kTempoLock, 1.0f);
    editor->timerCallback();
    EXPECT_TRUE (near (snapshot().getPixelAt (105, 105), juce::Colour (0xFF808080))) << "tempolock on";
}

// doubleClickResets comes from the rig; hostHears says whether the reset must reach the host as
// one gesture or not reach it at all.
TEST_F (EditorFixture, DoubleClickReturnsEachSliderToItsDefaultAsOneGestureWhereTheHostHearsIt)
{
    const struct
    {
        const char* name;
        int parameter;
        bool hostHears;
    } rows[] { { "fliplength", tamblor::kFlipTime, true },
               { "overlap", tamblor::kOverlap, true },
               { "color slider", tamblor::kColor, false }, // the colour is the panel's own business
               { "inlevelslider", tamblor::kInGain, true },
               { "outlevelslider", tamblor::kOutGain, true } };
    for (const auto& row : rows)
        EXPECT_TRUE (doubleClickResets (control<juce::Slider> (row.name), row.parameter, row.hostHears));
}

TEST_F (EditorFixture, ShiftCtrlOrCmdDragAndWheelMoveALinearSliderATenthAsFar)
{
    auto& overlap = control<juce::Slider> ("overlap");
    editor->timerCallback();
    // The fine drag moves 92 pixels sideways; overlap is then set back to 50 without notification
    // so the wheel check starts mid-range.
    zt::test::expectFineDragsGoATenth (overlap, { 92.0f, 0.0f });

    overlap.setValue (50.0, juce::dontSendNotification);
    zt::test::expectFineWheelGoesATenth (overlap);
}

// Each tooltip is read right after the store changes, with no tick between, so the hint must come
// from the stored value at the moment it is asked for. fliptime 0.75 gives 10^(2 × 0.75 − 1) =
// 3.16 s, and ingain 0.42 gives 0.42 × 40 − 20 = −3.2 dB.
TEST_F (EditorFixture, HintsNameTheParameterAndItsValueInUnits)
{
    const struct
    {
        const char* name;
        int parameter;
        float stored;
        const char* hint;
    } rows[] {
        { "fliplength", tamblor::kFlipTime, 0.5f, "fliptime 1 s" },
        { "fliplength", tamblor::kFlipTime, 0.75f, "fliptime 3.16 s" },
        { "overlap", tamblor::kOverlap, 0.155f, "overlap 15.5 %" },
        { "inlevelslider", tamblor::kInGain, 0.42f, "ingain -3.2 dB" }, // no host text: two decimals
        { "outlevelslider", tamblor::kOutGain, 0.5f, "outgain 0 dB" },
        { "color slider", tamblor::kColor, 0.25f, "color 0.25" },
    };
    for (const auto& row : rows)
    {
        processor.setParameter (row.parameter, row.stored);
        EXPECT_EQ (control<juce::Slider> (row.name).getTooltip(), row.hint);
    }
    auto& lock = control<juce::ToggleButton> ("tempolock");
    // As on the button, 0.5 reads as on.
    processor.setParameter (tamblor::kTempoLock, 0.5f);
    EXPECT_EQ (lock.getTooltip(), "tempolock on");
    processor.setParameter (tamblor::kTempoLock, 0.0f);
    EXPECT_EQ (lock.getTooltip(), "tempolock off");
}

TEST_F (EditorFixture, SizeMenuOffersFourSizesAndTicksTheChosenOne)
{
    auto& scale = editor->getPanelScale();
    // Choosing 150 beforehand shows that exactly the chosen item carries the tick; item IDs are
    // the percentages themselves.
    scale.choose (150);
    std::vector<std::pair<int, juce::String>> items;
    const auto menu = scale.menu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.emplace_back (item.itemID, item.text);
        EXPECT_EQ (item.isTicked, item.itemID == 150) << item.text;
    }
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>> {
                          { 100, "100 %" }, { 125, "125 %" }, { 150, "150 %" }, { 200, "200 %" } }));
}

TEST_F (EditorFixture, ChosenSizeScalesThePanelAndIsRememberedForTheNextPanelNotInTheState)
{
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    auto& scale = editor->getPanelScale();
    scale.choose (125);
    // At 125 % the editor keeps its 474-pixel layout and scales through its transform, so a host
    // shows 474 × 1.25 = 592.5, rounded to 593.
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (1.25f));
    EXPECT_EQ (editor->getWidth(), 474) << "the panel is laid out at its own size";
    EXPECT_EQ (paintAsHostShows (*editor).getWidth(), 593);
    // 593 / 1.25 = 474.4 can come back rounded up to 475; the layout must stay at 474 regardless.
    editor->setBounds (0, 0, 475, 120); // a wrapper rounding 593 back through the scale
    EXPECT_EQ (editor->getWidth(), 474) << "the panel keeps its own size";

    // A size that is not on the menu is ignored and the previous choice stays.
    scale.choose (130); // not on the menu
    EXPECT_EQ (scale.chosenSize(), 125);

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    // The chunk is compared byte for byte, while the size lands in the settings file under the
    // scoped folder.
    EXPECT_EQ (before, after) << "the size is the user's, not the project's";
    EXPECT_TRUE (settings.folder.getChildFile ("zentrobel/tamblor.settings").existsAsFile());

    // Closing and opening the panel again brings the size back.
    processor.editorBeingDeleted (editor.get());
    // The processor is told first so it drops its active editor; the fresh editor must read 125
    // back from the settings file.
    editor.reset (dynamic_cast<TamblorAudioEditor*> (processor.createEditorIfNeeded()));
    EXPECT_EQ (editor->getPanelScale().chosenSize(), 125);
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (1.25f));
}

TEST_F (EditorFixture, HostFactorMultipliesTheChosenSize)
{
    // The transform is the host factor times the chosen size: 2 × 1.5 = 3. Zero, negative, NaN and
    // huge host factors are dropped, leaving the chosen 1.5 alone.
    editor->setScaleFactor (2.0f);
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (2.0f));
    editor->getPanelScale().choose (150);
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (3.0f));
    EXPECT_EQ (paintAsHostShows (*editor).getWidth(), 3 * 474);
    for (const auto wild : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f })
    {
        editor->setScaleFactor (wild);
        EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (1.5f)) << wild;
    }
}

TEST (TamblorEditor, UnreadableOrStrangeStoredSizeOpensAtOneHundredPercent)
{
    const zt::test::ScopedSettingsFolder settings;
    const auto file = settings.folder.getChildFile ("zentrobel/tamblor.settings");
    file.getParentDirectory().createDirectory();
    TamblorAudioProcessor processor;
    // Both a file that is not XML and a well-formed one holding 175, which is not on the menu,
    // must open at 100 % with an identity transform.
    for (const auto* text :
         { "not xml at all",
           "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"panelSize\" val=\"175\"/></PROPERTIES>" })
    {
        file.replaceWithText (text);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        EXPECT_EQ (dynamic_cast<TamblorAudioEditor&> (*editor).getPanelScale().chosenSize(), 100) << text;
        EXPECT_TRUE (editor->getTransform().isIdentity());
        // Telling the processor before the unique_ptr frees the editor keeps it from holding a
        // pointer to a deleted editor on the next pass.
        processor.editorBeingDeleted (editor.get());
    }
}

TEST_F (EditorFixture, PanelAtTwiceItsSizeIsDrawnCrispAndMatchesTheOneHundredPercentPanel)
{
    editor->timerCallback();
    zt::test::expectCrispAtTwice (*editor, editor->getPanelScale());
}

TEST (TamblorEditor, CreditLineNamesProductVersionAndYear)
{
    const auto credit = zt::creditText (tamblor::kIdentity);
    EXPECT_TRUE (credit.startsWith ("tamblor 0.9.2")) << credit;
    EXPECT_TRUE (credit.contains ("2026")) << credit;
}

TEST (TamblorEditor, SurvivesOpeningAndClosingWhileAudioRuns)
{
    TamblorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // processBlock runs without pause on a second thread while the main thread opens, ticks,
    // paints and closes forty editors, each also moving overlap through the host-notifying setter,
    // from 0 up to 39 / 40 = 0.975.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (running.load())
            {
                // The buffer is refilled each pass because processing overwrites it in place.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, 0.5f * std::sin (0.01f * static_cast<float> (i)));
                processor.processBlock (buffer, midi);
                ++blocks;
            }
        });

    for (int round = 0; round < 40; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        auto& tamblorEditor = dynamic_cast<TamblorAudioEditor&> (*editor);
        tamblorEditor.timerCallback();
        processor.setParameterNotifyingHost (tamblor::kOverlap, static_cast<float> (round) / 40.0f);
        editor->createComponentSnapshot (editor->getLocalBounds());
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
    // The flag ends the loop; joining before the check makes the block count final and proves
    // audio really ran alongside the editors.
    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}

TEST (TamblorEditor, ShowsNonFiniteStoredValuesWithoutFailing)
{
    TamblorAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f, -5.0f })
    {
        // Every parameter, color and tempolock included, gets each bad value in turn; a tick and a
        // full paint must still yield a 474-pixel image.
        for (int i = 0; i < tamblor::kNumParameters; ++i)
            processor.setParameter (i, bad);
        dynamic_cast<TamblorAudioEditor&> (*editor).timerCallback();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), 474) << bad;
    }
    processor.editorBeingDeleted (editor.get());
}
} // namespace
