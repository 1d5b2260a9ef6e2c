/*
 * Paints controls with the zt01LAF look-and-feel into transparent images and checks the colours at
 * chosen pixels. The Painter fixture gives each colour role a distinct value, so a sampled pixel
 * shows which part drew it, and its knob and toggle helpers draw a named slider or button at a
 * given size. The form tests check which drawing each width and name select. The paint tests then
 * probe each form at points given by angle and radius from the centre, or compare whole pictures
 * to show that some inputs change nothing.
 */
#include "lookandfeel/zt01LAF.h"
#include "tests/lookandfeel/PixelChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using zt::test::countNear;
using zt::test::near;

// Colours handed to the look-and-feel. The green and red below are meter colours it paints without
// being given them, and kUnpainted is the transparent start of every image.
const juce::Colour kBody { 0xFF400040 };
const juce::Colour kFace { 0xFFFFFFFF };
const juce::Colour kText { 0xFF000000 };
const juce::Colour kHub { 0xFF808080 };
const juce::Colour kAccent { 0xFF0834C3 };
const juce::Colour kGreen { 0xFF008000 };
const juce::Colour kRed { 0xFFFF0000 };
const juce::Colour kUnpainted { 0x00000000 };

/** A look-and-feel with five colours that tell every part apart. */
struct Painter : ::testing::Test
{
    Painter()
    {
        laf.setColour (zt01LAF::bodyColourId, kBody);
        laf.setColour (zt01LAF::faceColourId, kFace);
        laf.setColour (zt01LAF::textColourId, kText);
        laf.setColour (zt01LAF::hubColourId, kHub);
        laf.setColour (zt01LAF::accentColourId, kAccent);
    }

    /** A square rotary slider of width w painted at proportion p (the rotary angles as given). */
    juce::Image knob (int w, const juce::String& name, float p, double value = 0.0, float start = 0.0f,
                      float end = 0.0f)
    {
        // The ±1000 range holds values such as 5, 50 or 500. The proportion p is passed apart from
        // the value, so the drawn position and the readout are set independently.
        juce::Slider slider (name);
        slider.setRange (-1000.0, 1000.0);
        slider.setValue (value, juce::dontSendNotification);
        // Passing true clears the image, so any pixel not drawn stays kUnpainted.
        juce::Image image (juce::Image::ARGB, w, w, true);
        juce::Graphics g (image);
        laf.drawRotarySlider (g, 0, 0, w, w, p, start, end, slider);
        return image;
    }

    juce::Image toggle (int w, int h, const juce::String& name, bool on, bool over = false, bool down = false,
                        const juce::String& buttonText = {})
    {
        // The button text and the name are set separately, so the tests can show that the name
        // selects the form and the text is ignored.
        juce::ToggleButton button (buttonText);
        button.setName (name);
        button.setSize (w, h);
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        laf.drawToggleButton (g, button, over, down);
        return image;
    }

    zt01LAF laf;
};

/** The pixel at angle a (0 up, clockwise) and a fraction r of the width from a square image's centre. */
juce::Colour at (const juce::Image& image, float a, float r)
{
    // Angle 0 points up and grows clockwise, so x adds r·w·sin a and y, which grows downward,
    // subtracts r·w·cos a; a = π is straight below the centre.
    const auto w = static_cast<float> (image.getWidth());
    return image.getPixelAt (juce::roundToInt (w / 2.0f + r * w * std::sin (a)),
                             juce::roundToInt (w / 2.0f - r * w * std::cos (a)));
}

// Compares pixel by pixel over a's size; every caller passes two images of the same size.
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

constexpr float kPi = juce::MathConstants<float>::pi;

TEST (KnobForm, FollowsWidthAndOnlyTheMixName)
{
    using F = zt01LAF::KnobForm;
    // Below 30 wide every knob is small, even a mix. From 30, a name matching mixslider in any
    // case gives the mix form at any width. Other names give the meter form up to 47 and the large
    // form from 48.
    const struct
    {
        int width;
        const char* name;
        F form;
    } rows[] { { 18, "color slider", F::small }, { 29, "mixslider", F::small },
               { 30, "mixslider", F::mix },      { 36, "MixSlider", F::mix },
               { 200, "mixslider", F::mix },     { 30, "inlevelslider", F::meter },
               { 47, "timeslider", F::meter },   { 48, "timeslider", F::large } };
    for (const auto& row : rows)
        EXPECT_EQ (zt01LAF::knobFormFor (row.width, row.name), row.form) << row.width << " " << row.name;
}

TEST (ToggleForm, FollowsWidthAndTheTransportNames)
{
    using F = zt01LAF::ToggleForm;
    // Play and record names, in any case, select their form at 18 wide, while 17 or 10 falls back
    // to narrow. Tempolock at 84 wide gives the capsule.
    const struct
    {
        int width;
        const char* name;
        F form;
    } rows[] { { 18, "play", F::play },     { 17, "play", F::narrow },       { 40, "PLAY", F::play },
               { 18, "Record", F::record }, { 84, "tempolock", F::capsule }, { 10, "record", F::narrow } };
    for (const auto& row : rows)
        EXPECT_EQ (zt01LAF::toggleFormFor (row.width, row.name), row.form) << row.width << " " << row.name;
}

TEST (LookAndFeel, StartsWithItsConstantsAndReadsUnsetColoursAsBlack)
{
    const zt01LAF fresh;
    // A fresh instance starts with pi, zero meter levels and no pitch text, and a colour role that
    // was never set reads as opaque black.
    EXPECT_EQ (fresh.pi, 4.0f * std::atan (1.0f));
    EXPECT_EQ (fresh.inLevelLeft + fresh.inLevelRight + fresh.outLevelLeft + fresh.outLevelRight, 0.0f);
    EXPECT_TRUE (fresh.pitchText.isEmpty());
    EXPECT_EQ (fresh.colourFor (zt01LAF::bodyColourId), juce::Colour (0xFF000000));
}

TEST (LookAndFeel, PositionColourRunsFromWarmOrangeToBlue)
{
    // The hue runs from 0.05 at position 0 to 0.65 at 1, with saturation fixed at 0.3 and value at
    // 0.8.
    EXPECT_TRUE (near (zt01LAF::positionColour (0.0f), juce::Colour::fromHSV (0.05f, 0.3f, 0.8f, 1.0f)));
    EXPECT_TRUE (near (zt01LAF::positionColour (1.0f), juce::Colour::fromHSV (0.65f, 0.3f, 0.8f, 1.0f)));
    EXPECT_GT (zt01LAF::positionColour (1.0f).getBlue(), zt01LAF::positionColour (1.0f).getRed());
    EXPECT_GT (zt01LAF::positionColour (0.0f).getRed(), zt01LAF::positionColour (0.0f).getBlue());
}

TEST (LookAndFeel, PanelTypefaceIsTheNamedOneOrTheEmbeddedFace)
{
    const zt01LAF laf;
    // Either face passes, as long as the height is the one asked for.
    const auto font = laf.panelFont (30.0f);
    const auto name = font.getTypefacePtr()->getName();
    EXPECT_TRUE (name == "Futura" || name == "Roboto Condensed") << name;
    EXPECT_FLOAT_EQ (font.getHeight(), 30.0f);
    // The framework's own substitute for an unknown family would be a regular upright sans.
    EXPECT_NE (name, juce::Font ("Futura", 30.0f, juce::Font::bold).getTypefacePtr()->getName());
}

TEST_F (Painter, SmallKnobIgnoresTheMixName)
{
    // 0.3 of the width below the centre lies inside the pool and clear of the mix knob's number.
    EXPECT_TRUE (near (at (knob (29, "mixslider", 0.0f), kPi, 0.3f), zt01LAF::positionColour (0.0f)));
    // Straight up near the edge, the small form shows the body colour.
    EXPECT_TRUE (near (at (knob (29, "mixslider", 0.0f), 0.0f, 0.45f), kBody));
}

TEST_F (Painter, MixKnobFillsItsPoolFromTheBottom)
{
    // 0.3 of the width from the centre lies inside the inner disc and clear of the number.
    EXPECT_TRUE (near (at (knob (60, "mixslider", 0.0f), kPi, 0.3f), kFace));
    EXPECT_TRUE (near (at (knob (60, "mixslider", 0.0f), 0.0f, 0.3f), kFace));
    // At position 1 both the bottom and the top probe take the position colour; at 0.5 only the
    // bottom does, so the pool fills upward with the position.
    EXPECT_TRUE (near (at (knob (60, "mixslider", 1.0f, 100.0), kPi, 0.3f), zt01LAF::positionColour (1.0f)));
    EXPECT_TRUE (near (at (knob (60, "mixslider", 1.0f, 100.0), 0.0f, 0.3f), zt01LAF::positionColour (1.0f)));
    const auto half = knob (60, "MIXSLIDER", 0.5f, 50.0);
    EXPECT_TRUE (near (at (half, 0.0f, 0.3f), kFace));
    EXPECT_TRUE (near (at (half, kPi, 0.3f), zt01LAF::positionColour (0.5f)));
}

struct MeterRow
{
    float level;
    juce::Colour upperLeft; // at ten-thirty, reached only above three quarters of full scale
    juce::Colour lowerLeft; // at seven-thirty, reached from a quarter on
};

class MeterPie : public Painter, public ::testing::WithParamInterface<MeterRow>
{
};

TEST_P (MeterPie, GrowsFromSixOClockInGreenAndTurnsRedAboveFullScale)
{
    // Only the left input and right output levels are set, and the other two stay 0, so each meter
    // must draw on its own side only.
    const auto row = GetParam();
    laf.inLevelLeft = row.level;
    laf.outLevelRight = row.level;
    // The input knob's pie lies on the left, at angles below zero; the output knob reads the same
    // row colours at the mirrored angles on the right.
    const auto in = knob (36, "inlevelslider", 0.5f);
    EXPECT_TRUE (near (at (in, -0.25f * kPi, 0.33f), row.upperLeft));
    EXPECT_TRUE (near (at (in, -0.75f * kPi, 0.33f), row.lowerLeft));
    EXPECT_TRUE (near (at (in, 0.75f * kPi, 0.33f), kBody)) << "the right input level is 0";

    const auto out = knob (36, "OutLevelSlider", 0.5f);
    EXPECT_TRUE (near (at (out, 0.25f * kPi, 0.33f), row.upperLeft));
    EXPECT_TRUE (near (at (out, 0.75f * kPi, 0.33f), row.lowerLeft));
    EXPECT_TRUE (near (at (out, -0.75f * kPi, 0.33f), kBody)) << "the left output level is 0";
}

// Level 1.5 turns the pie red, 1.0 shows green at both probes, and 0.5 reaches only seven-thirty.
// A negative or NaN level draws nothing.
INSTANTIATE_TEST_SUITE_P (Levels, MeterPie,
                          ::testing::Values (MeterRow { 1.5f, kRed, kRed }, MeterRow { 1.0f, kGreen, kGreen },
                                             MeterRow { 0.5f, kBody, kGreen },
                                             MeterRow { -1.0f, kBody, kBody },
                                             MeterRow { std::nanf (""), kBody, kBody }));

TEST_F (Painter, MeterKnobWithoutALevelNameShowsNoPies)
{
    laf.inLevelLeft = laf.outLevelLeft = 1.0f;
    // At 36 wide this is the meter form, but a name that is not an input or output level draws no
    // pie, even at full level.
    EXPECT_TRUE (near (at (knob (36, "mystery", 0.5f), -0.75f * kPi, 0.33f), kBody));
}

TEST_F (Painter, LargeKnobNotchFollowsThePositionWhateverTheRotaryAngles)
{
    for (const auto p : { 0.0f, 0.3f, 1.0f })
    {
        // A short readout keeps the text clear of the ring.
        const auto image = knob (72, "timeslider", p, 5.0);
        // The notch angle comes from p alone, (1.5p − 0.75)π: p 0 gives −0.75π at seven-thirty, p
        // 1 gives 0.75π at four-thirty, and p 0.3 gives −0.3π.
        const auto a0 = (1.5f * p - 0.75f) * kPi;
        // A tenth of π either side of the notch, at 5/12 of the width, stays unpainted.
        EXPECT_TRUE (near (at (image, a0 + 0.1f * kPi, 5.0f / 12.0f), kUnpainted)) << p;
        EXPECT_TRUE (near (at (image, a0 - 0.1f * kPi, 5.0f / 12.0f), kUnpainted)) << p;
        EXPECT_TRUE (near (at (image, a0, 5.0f / 12.0f), zt01LAF::positionColour (p))) << p;
        // Opposite the notch, the body shows near the edge and the face further in.
        EXPECT_TRUE (near (at (image, a0 + kPi, 0.46f), kBody)) << p;
        EXPECT_TRUE (near (at (image, a0 + kPi, 0.3f), kFace)) << p;
        // Rotary start and end angles of 1 and 5 instead of 0 change nothing.
        EXPECT_TRUE (samePicture (image, knob (72, "timeslider", p, 5.0, 1.0f, 5.0f))) << p;
    }
}

TEST_F (Painter, LargeKnobPrintsItsReadoutInTheTextColourOverTheHub)
{
    // The readout is measured by counting text-coloured pixels. The pitch knob prints the
    // look-and-feel's pitchText rather than its value, so it stays blank until that text is set.
    EXPECT_GT (countNear (knob (72, "timeslider", 0.5f, 500.0), kText), 20);
    EXPECT_EQ (countNear (knob (72, "pitchslider", 0.5f, 500.0), kText), 0)
        << "an empty pitch text prints nothing";
    laf.pitchText = "+7";
    EXPECT_GT (countNear (knob (72, "pitchslider", 0.5f, 500.0), kText), 20);
}

struct NarrowRow
{
    int height;
    juce::Colour fill;
};

class NarrowToggle : public Painter, public ::testing::WithParamInterface<NarrowRow>
{
};

TEST_P (NarrowToggle, WearsTheAccentInsideOnlyAtHeight24AndLeavesItsMiddleUnpaintedWhenOn)
{
    const auto row = GetParam();
    // Width 15 gives the narrow form. Off, the middle column is filled; on, the fill shows at x 2
    // and 12 and the middle at 7 stays unpainted.
    const auto off = toggle (15, row.height, "step", false);
    EXPECT_TRUE (near (off.getPixelAt (7, row.height / 2), row.fill));
    const auto on = toggle (15, row.height, "step", true);
    EXPECT_TRUE (near (on.getPixelAt (2, row.height / 2), row.fill));
    EXPECT_TRUE (near (on.getPixelAt (12, row.height / 2), row.fill));
    EXPECT_TRUE (near (on.getPixelAt (7, row.height / 2), kUnpainted));
}

// Only height 24 fills with the accent; 23 and 25 use the body colour.
INSTANTIATE_TEST_SUITE_P (Heights, NarrowToggle,
                          ::testing::Values (NarrowRow { 23, kBody }, NarrowRow { 24, kAccent },
                                             NarrowRow { 25, kBody }));

TEST_F (Painter, CapsuleInnerBarLightsInTheHubColourWhenOn)
{
    // An empty name at 84 by 18 draws the capsule. Its centre at (42, 9) is hub when on and face
    // when off, framed in body at the top row and the left edge.
    EXPECT_TRUE (near (toggle (84, 18, {}, true).getPixelAt (42, 9), kHub));
    EXPECT_TRUE (near (toggle (84, 18, {}, false).getPixelAt (42, 9), kFace));
    EXPECT_TRUE (near (toggle (84, 18, {}, false).getPixelAt (42, 1), kBody));
    EXPECT_TRUE (near (toggle (84, 18, {}, false).getPixelAt (1, 9), kBody));
}

TEST_F (Painter, ToggleIgnoresItsFlagsAndItsButtonText)
{
    // The over and down flags and any button text leave every form's picture unchanged, pixel for
    // pixel.
    for (const auto& [w, h, name] : { std::tuple { 84, 18, "tempolock" }, std::tuple { 18, 18, "play" },
                                      std::tuple { 24, 24, "record" }, std::tuple { 12, 24, "x" } })
        for (const auto on : { false, true })
        {
            const auto plain = toggle (w, h, name, on);
            EXPECT_TRUE (samePicture (plain, toggle (w, h, name, on, true, true))) << name;
            EXPECT_TRUE (samePicture (plain, toggle (w, h, name, on, false, false, "ignored words"))) << name;
        }
    EXPECT_TRUE (samePicture (toggle (84, 18, {}, false), toggle (84, 18, {}, false, false, false, "text")));
}

TEST_F (Painter, PlayAndRecordLightTheirLetters)
{
    // Off, the top of each letter shows a dark shade. On, bright pixels appear, and the off play
    // button has none of them; the off record button also shows the face colour.
    EXPECT_TRUE (near (toggle (24, 24, "Play", false).getPixelAt (12, 2), juce::Colour (0xFF006400)));
    EXPECT_GT (countNear (toggle (24, 24, "Play", true), juce::Colour (0xFF00FF00)), 5);
    EXPECT_EQ (countNear (toggle (24, 24, "Play", false), juce::Colour (0xFF00FF00)), 0);
    EXPECT_TRUE (near (toggle (24, 24, "RECORD", false).getPixelAt (12, 2), juce::Colour (0xFF8B0000)));
    EXPECT_GT (countNear (toggle (24, 24, "RECORD", true), kRed), 5);
    EXPECT_GT (countNear (toggle (24, 24, "RECORD", false), kFace), 5);
}

TEST_F (Painter, LinearThumbRunsItsTrackFromTheLeftEdge)
{
    // No name, so the left of the slider carries no text over the thumb.
    juce::Slider slider;
    slider.setRange (0.0, 100.0);
    slider.setValue (30.0, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, 120, 18, true);
    {
        juce::Graphics g (image);
        // x is 10, the width 100, the height 18 and the position 40, which is 0.3 of the way from
        // 10 to 110, just as the value 30 is of 0 to 100.
        laf.drawLinearSliderThumb (g, 10, 0, 100, 18, 40.0f, 10.0f, 110.0f, juce::Slider::LinearHorizontal,
                                   slider);
    }
    EXPECT_TRUE (near (image.getPixelAt (0, 16), kBody)) << "track starts at 0, not at x";
    EXPECT_TRUE (near (image.getPixelAt (117, 16), kBody)) << "track is width + height long";
    EXPECT_TRUE (near (image.getPixelAt (39, 9), zt01LAF::positionColour (0.3f))) << "thumb centre";
    EXPECT_TRUE (near (image.getPixelAt (31, 1), kFace)) << "thumb backing square";
    EXPECT_TRUE (near (image.getPixelAt (39, 1), kBody)) << "thumb disc";
}
} // namespace

TEST_F (Painter, EveryFormSurvivesNonFiniteValuesAndPositions)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Non-finite meter levels go in as well.
    laf.inLevelLeft = inf;
    laf.inLevelRight = nan;
    for (const auto& [w, name] :
         { std::pair { 18, "color slider" }, std::pair { 36, "mixslider" }, std::pair { 36, "inlevelslider" },
           std::pair { 72, "timeslider" }, std::pair { 72, "bandsslider" }, std::pair { 72, "ratioslider" } })
        for (const auto p : { nan, inf, -inf, 1.5f, -0.5f })
        {
            // The knob and the thumb of a slider whose value is wild too, at position `at`.
            juce::Slider slider (name);
            slider.setRange (-1000.0, 1000.0);
            // Multiplying by 1e30 keeps NaN and the infinities, and puts the finite positions far
            // outside ±1000.
            slider.setValue (static_cast<double> (p) * 1e30, juce::dontSendNotification);
            // The width is copied into the lambda, and the same slider is drawn both as a rotary
            // knob and as a linear thumb into one square image.
            const auto drawn = [&, w = w] (float at)
            {
                juce::Image image (juce::Image::ARGB, w, w, true);
                juce::Graphics g (image);
                laf.drawRotarySlider (g, 0, 0, w, w, at, 0.0f, 0.0f, slider);
                laf.drawLinearSliderThumb (g, 0, 0, w, 18, at, 0.0f, 0.0f, juce::Slider::LinearHorizontal,
                                           slider);
                return image;
            };
            const auto picture = drawn (p);
            // Non-finite positions must draw exactly what position 0 draws; finite positions out
            // of range only have to draw without failing.
            if (!std::isfinite (p))
            {
                EXPECT_TRUE (samePicture (picture, drawn (0.0f))) << name << " at " << p;
            }
        }
}
