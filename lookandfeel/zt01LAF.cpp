/*
 * Draws the panels' knobs, toggles and linear sliders from filled discs, sectors and rectangles in
 * the look's colour ids. Each control's form is chosen from its width and, ignoring case, its
 * component name. drawRotarySlider cleans the position and hands it to one of four knob painters,
 * drawToggleButton picks a transport disc, a capsule or narrow bars, and linear sliders draw only
 * a thumb and captions. The level members, set from outside, feed the meter pies; pitchText feeds
 * the large knob's readout, and the Readouts functions format every printed value.
 */
#include "lookandfeel/zt01LAF.h"

#include "lookandfeel/Readouts.h"

#include <PanelFontData.h>

#include <cmath>

namespace
{
// Fixed colours outside the colour ids, so overriding an id never changes the glow behind printed
// values or the meter and transport colours.
const juce::Colour kGlow { 0x80FFFFFF };
const juce::Colour kMeterGreen { 0xFF008000 };
const juce::Colour kMeterRed { 0xFFFF0000 };
const juce::Colour kPlayDisc { 0xFF006400 };
const juce::Colour kPlayLit { 0xFF00FF00 };
const juce::Colour kRecordDisc { 0xFF8B0000 };
const juce::Colour kRecordLit { 0xFFFF0000 };

/** The point at angle a (0 straight up, clockwise) and distance r from a centre. */
juce::Point<float> polar (juce::Point<float> centre, float r, float a)
{
    // Angles run as in juce::Path::addCentredArc, so polar and sector agree: a centre of (50, 50)
    // and r 10 give (50, 40) at a = 0 and (60, 50) at a = pi/2.
    return { centre.x + r * std::sin (a), centre.y - r * std::cos (a) };
}

/** The filled region between an apex and an arc about a centre from angle a to angle b. */
juce::Path sector (juce::Point<float> apex, juce::Point<float> centre, float radius, float a, float b)
{
    // With the apex off the centre, the region is closed by straight lines to the arc's ends; the
    // mix knob uses this for its flat-bottomed cover.
    juce::Path path;
    path.startNewSubPath (apex);
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, a, b);
    path.closeSubPath();
    return path;
}

void fillDisc (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (box);
}

/** A one-line, centred text, shortened with an ellipsis when it does not fit. */
template <typename Area>
void drawCentred (juce::Graphics& g, const juce::String& text, Area area, juce::Colour colour)
{
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, true);
}

int truncated (float v)
{
    return static_cast<int> (v);
}
} // namespace

/** The shared panel typeface, parsed once for every look-and-feel instance alive. */
struct zt01LAF::PanelTypeface
{
    PanelTypeface()
    {
        // An installed face in that style is preferred; otherwise the first embedded font resource
        // is parsed, its byte count written into size by getNamedResource.
        if (juce::Font::findAllTypefaceStyles ("Futura").contains ("Condensed ExtraBold"))
            typeface = juce::Font ("Futura", "Condensed ExtraBold", 12.0f).getTypefacePtr();
        else
        {
            int size = 0;
            const auto* data = PanelFontData::getNamedResource (PanelFontData::namedResourceList[0], size);
            typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
        }
    }

    juce::Typeface::Ptr typeface;
};

// The levels start at 0, so the meter pies stay empty until something writes them.
zt01LAF::zt01LAF()
    : pi (4.0f * std::atan (1.0f))
    , inLevelLeft (0.0f)
    , inLevelRight (0.0f)
    , outLevelLeft (0.0f)
    , outLevelRight (0.0f)
{
}

zt01LAF::~zt01LAF() = default;

juce::Font zt01LAF::panelFont (float height) const
{
    return juce::Font (typeface->typeface).withHeight (height);
}

juce::Colour zt01LAF::colourFor (int colourId) const
{
    return isColourSpecified (colourId) ? findColour (colourId) : juce::Colours::black;
}

// Width decides before name: at 24 wide a knob is small even as mixslider, at 40 wide it is mix
// for mixslider and meter otherwise, and at 60 wide it is large.
zt01LAF::KnobForm zt01LAF::knobFormFor (int width, const juce::String& name)
{
    if (width < 30)
        return KnobForm::small;
    if (name.equalsIgnoreCase ("mixslider"))
        return KnobForm::mix;
    return width < 48 ? KnobForm::meter : KnobForm::large;
}

zt01LAF::ToggleForm zt01LAF::toggleFormFor (int width, const juce::String& name)
{
    if (width < 18)
        return ToggleForm::narrow;
    if (name.equalsIgnoreCase ("play"))
        return ToggleForm::play;
    if (name.equalsIgnoreCase ("record"))
        return ToggleForm::record;
    return ToggleForm::capsule;
}

juce::Colour zt01LAF::positionColour (float proportion)
{
    // Hue runs from 0.05 at the minimum to 0.65 at the maximum, with fixed saturation and
    // brightness; halfway gives 0.35.
    return juce::Colour::fromHSV (0.05f + 0.6f * proportion, 0.3f, 0.8f, 1.0f);
}

//==============================================================================
void zt01LAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                float, float, juce::Slider& slider)
{
    // A slider holding a non-finite value has no position; it is drawn at its minimum.
    if (!std::isfinite (proportion))
        proportion = 0.0f;
    const juce::Rectangle<float> area { static_cast<float> (x), static_cast<float> (y),
                                        static_cast<float> (width), static_cast<float> (height) };
    // Only the width picks the form, and the start and end angles the slider passes are unused:
    // each painter derives its own angles from proportion.
    switch (knobFormFor (width, slider.getName()))
    {
        case KnobForm::small:
            drawSmallKnob (g, area, proportion);
            break;
        case KnobForm::mix:
            drawMixKnob (g, area, proportion, slider.getValue());
            break;
        case KnobForm::meter:
            drawMeterKnob (g, area, proportion, slider.getValue(), slider.getName());
            break;
        case KnobForm::large:
            drawLargeKnob (g, x, y, width, height, proportion, slider);
            break;
    }
}

void zt01LAF::drawSmallKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    const auto w = area.getWidth();
    fillDisc (g, area, colourFor (bodyColourId));
    fillDisc (g, { area.getX() + w / 6.0f, area.getY() + w / 6.0f, 2.0f * w / 3.0f, 2.0f * w / 3.0f },
              positionColour (proportion));
}

void zt01LAF::drawMixKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion, double value)
{
    drawSmallKnob (g, area, proportion);

    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const juce::Point<float> centre { x + w / 2.0f, y + w / 2.0f };
    // A position a hair outside 0..1 would leave acos without an angle and the pool without its cover.
    const auto theta = std::acos (juce::jlimit (-1.0f, 1.0f, 2.0f * proportion - 1.0f));
    // The level line falls from the inner disc's top at proportion 1 to its bottom at 0, and acos
    // puts the arc's ends exactly on it. The face-coloured sector therefore covers the inner disc
    // above the line, and the position colour shows below as a pool. At 0.5, theta is pi/2 and the
    // cover is the upper half; at 0 it covers everything.
    const auto level = y + w / 6.0f + (2.0f * w / 3.0f) * (1.0f - proportion);
    g.setColour (colourFor (faceColourId));
    g.fillPath (sector ({ centre.x, level }, centre, w / 3.0f, -theta, theta));

    // The value's integer part is printed in the body colour over the inner disc, at a height of
    // half the width.
    g.setFont (panelFont (w / 2.0f));
    drawCentred (g, zt::integerText (value),
                 juce::Rectangle<int> { truncated (x + w / 6.0f), truncated (y + w / 6.0f),
                                        truncated (2.0f * w / 3.0f), truncated (2.0f * w / 3.0f) },
                 colourFor (bodyColourId));
}

void zt01LAF::drawMeterKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion, double value,
                             const juce::String& name)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const juce::Point<float> centre { x + w / 2.0f, y + w / 2.0f };
    fillDisc (g, area, colourFor (bodyColourId));

    // A meter knob with neither level name has no source and shows no pies.
    auto left = 0.0f;
    auto right = 0.0f;
    if (name.equalsIgnoreCase ("inlevelslider"))
    {
        left = inLevelLeft;
        right = inLevelRight;
    }
    else if (name.equalsIgnoreCase ("outlevelslider"))
    {
        left = outLevelLeft;
        right = outLevelRight;
    }

    // Each half's pie grows from six o'clock: direction +1 up the left side, -1 up the right.
    const auto pie = [&] (float level, float direction)
    {
        // The colour is chosen before clamping, so a level above 1 turns its half red yet fills at
        // most a full half, and a level of 0 or below draws nothing. A left level of 0.5 sweeps
        // from -pi to -pi/2, the lower-left quarter.
        auto amount = std::max (0.0f, level);
        g.setColour (amount > 1.0f ? kMeterRed : kMeterGreen);
        amount = std::min (amount, 1.0f);
        const auto start = -direction * pi;
        g.fillPath (sector (centre, centre, 5.0f * w / 12.0f, start, start + direction * pi * amount));
    };
    pie (left, 1.0f);
    pie (right, -1.0f);

    // This disc of w/3 covers the pies' middle, leaving a ring between radii w/6 and 5w/12.
    fillDisc (g, { x + w / 3.0f, y + w / 3.0f, w / 3.0f, w / 3.0f }, colourFor (bodyColourId));

    // a0 maps proportion 0..1 onto -0.75 pi..0.75 pi, 135 degrees either side of straight up. The
    // readout's box, w/3 on each side, is centred on the point w/4 out along that angle; the
    // 0.1667 w offset is half a side.
    const auto a0 = (1.5f * proportion - 0.75f) * pi;
    const auto side = truncated (0.3334f * w);
    g.setFont (panelFont (w / 4.0f));
    drawCentred (g, zt::integerText (value),
                 juce::Rectangle<int> { truncated (x + w / 2.0f + std::sin (a0) * w / 4.0f - 0.1667f * w),
                                        truncated (y + w / 2.0f - std::cos (a0) * w / 4.0f - 0.1667f * w),
                                        side, side },
                 kGlow);
}

void zt01LAF::drawLargeKnob (juce::Graphics& g, int xi, int yi, int width, int, float proportion,
                             const juce::Slider& slider)
{
    const auto x = static_cast<float> (xi);
    const auto y = static_cast<float> (yi);
    const auto w = static_cast<float> (width);
    const juce::Point<float> centre { x + w / 2.0f, y + w / 2.0f };
    // The body sector spans a1 = a0 + 0.2 pi to a2 = a0 + 1.8 pi, leaving a 0.4 pi gap centred on
    // the pointer angle a0.
    const auto a0 = (1.5f * proportion - 0.75f) * pi;
    const auto a1 = (1.5f * proportion - 0.55f) * pi;
    const auto a2 = (1.5f * proportion + 1.05f) * pi;
    const auto body = colourFor (bodyColourId);

    g.setColour (body);
    const juce::Point<float> apex { static_cast<float> (xi + width / 2),
                                    static_cast<float> (yi + width / 2) };
    g.fillPath (sector (apex, centre, w / 2.0f, a1, a2));

    // This 2w/3 face disc hollows the sector into a band between radii w/3 and w/2.
    fillDisc (g, { x + w / 6.0f, y + w / 6.0f, 2.0f * w / 3.0f, 2.0f * w / 3.0f }, colourFor (faceColourId));

    const auto dotBox = [&] (float a)
    {
        const auto at = polar (centre, 5.0f * w / 12.0f, a);
        return juce::Rectangle<float> { at.x - w / 12.0f, at.y - w / 12.0f, w / 6.0f, w / 6.0f };
    };
    // Discs of w/6 on radius 5w/12 round off the band's ends at a1 and a2 and mark a0. The marker
    // is then refilled w/36 smaller on each side in the position colour, so a body rim remains.
    for (const auto a : { a1, a2, a0 })
        fillDisc (g, dotBox (a), body);
    fillDisc (g, dotBox (a0).reduced (w / 36.0f), positionColour (proportion));

    fillDisc (g, { x + w / 4.0f, y + w / 4.0f, w / 2.0f, w / 2.0f }, colourFor (hubColourId));

    const auto text = zt::largeKnobReadout (slider.getName(), slider.getValue(), pitchText);
    g.setFont (panelFont (5.0f * w / 12.0f));
    // Four glow copies at offsets of 0 or -1, drawn before the text itself, give it a halo toward
    // the upper left.
    for (const auto offset :
         { juce::Point<float> { -1.0f, -1.0f }, { -1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 0.0f } })
        drawCentred (g, text, juce::Rectangle<float> { x + offset.x, y + offset.y, w, w }, kGlow);
    drawCentred (g, text, juce::Rectangle<float> { x, y, w, w }, colourFor (textColourId));
}

//==============================================================================
void zt01LAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto on = button.getToggleState();
    const juce::Rectangle<float> square { 0.0f, 0.0f, h, h };

    switch (toggleFormFor (width, button.getName()))
    {
        case ToggleForm::play:
        case ToggleForm::record:
        {
            const auto play = toggleFormFor (width, button.getName()) == ToggleForm::play;
            fillDisc (g, square, play ? kPlayDisc : kRecordDisc);
            g.setFont (panelFont (18.0f));
            drawCentred (g, play ? "p" : "r", square,
                         on ? (play ? kPlayLit : kRecordLit) : colourFor (faceColourId));
            break;
        }
        case ToggleForm::capsule:
        {
            // The body is two h discs joined by a rectangle between their centres. The inner
            // capsule, inset by h/6, is in the hub colour when on and the face colour when off,
            // and the name swaps colours so it contrasts. An 80 by 24 button puts the inner
            // rectangle at x 12..68, y 4..20.
            g.setColour (colourFor (bodyColourId));
            g.fillEllipse (square);
            g.fillEllipse (w - h, 0.0f, h, h);
            g.fillRect (height / 2, 0, width - height, height);

            g.setColour (colourFor (on ? hubColourId : faceColourId));
            g.fillEllipse (h / 6.0f, h / 6.0f, 2.0f * h / 3.0f, 2.0f * h / 3.0f);
            g.fillEllipse (w - 5.0f * h / 6.0f, h / 6.0f, 2.0f * h / 3.0f, 2.0f * h / 3.0f);
            const juce::Rectangle<int> inner { height / 2, height / 6, width - height, (2 * height) / 3 };
            g.fillRect (inner);

            g.setFont (panelFont (16.0f));
            drawCentred (g, button.getName(), inner, colourFor (on ? faceColourId : textColourId));
            break;
        }
        case ToggleForm::narrow:
            drawNarrowToggle (g, w, h, on);
            break;
    }
}

void zt01LAF::drawNarrowToggle (juce::Graphics& g, float w, float h, bool on)
{
    // Only a 24-pixel-high narrow toggle wears the accent inside.
    const auto accentInside = h == 24.0f;
    // Other heights swap the two colours: body fill with an accent outline.
    const auto fill = colourFor (accentInside ? accentColourId : bodyColourId);
    const auto outline = colourFor (accentInside ? bodyColourId : accentColourId);
    const auto part = [&] (juce::Rectangle<float> box)
    {
        g.setColour (fill);
        g.fillRect (box);
        g.setColour (outline);
        g.drawRect (box, 0.5f);
    };

    // Off draws one full bar; on leaves only the outer thirds, opening a gap in the middle.
    if (!on)
        part ({ 0.0f, 0.0f, w, h });
    else
    {
        part ({ 0.0f, 0.0f, 0.33333f * w, h });
        part ({ 0.66667f * w, 0.0f, 0.33333f * w, h });
    }
}

//==============================================================================
void zt01LAF::drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                          const juce::Slider::SliderStyle, juce::Slider&)
{
}

void zt01LAF::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float, float, const juce::Slider::SliderStyle, juce::Slider& slider)
{
    // t is the thumb's offset from x, or 0 for a non-finite position. With x 10, width 100 and a
    // position of 60, t is 50 and proportion is 0.5.
    const auto t = std::isfinite (sliderPos) ? sliderPos - static_cast<float> (x) : 0.0f;
    const auto proportion = width > 0 ? t / static_cast<float> (width) : 0.0f;
    const auto h = static_cast<float> (height);
    const auto yf = static_cast<float> (y);
    const auto name = slider.getName();
    // For averaging, the value shown is the power of two at or below it, so 6 reads as 4.
    const auto v = zt::linearSliderShownValue (name, static_cast<float> (slider.getValue()));

    g.setColour (colourFor (bodyColourId));
    // A body strip one sixth of the height along the bottom, then a face square at t that holds
    // the body disc and the position-coloured inner disc.
    g.fillRect (0, static_cast<int> (y + height * 5.0 / 6.0), width + height, height / 6);
    g.setColour (colourFor (faceColourId));
    g.fillRect (static_cast<int> (t), y, height, height);
    fillDisc (g, { t, yf, h, h }, colourFor (bodyColourId));
    fillDisc (g,
              { t + static_cast<float> (height / 6), yf + static_cast<float> (height / 6), 2.0f / 3.0f * h,
                2.0f / 3.0f * h },
              positionColour (proportion));

    g.setFont (panelFont (h));
    const auto text = zt::fixedText (static_cast<double> (v), 2);
    const auto label = [&] (juce::Rectangle<int> area, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawText (name, area, juce::Justification::topLeft, false);
        g.drawText (text, area, juce::Justification::topRight, false);
    };
    // Name and value are printed twice, the second copy one pixel up and left in the text colour
    // over the face copy. No ellipsis is asked for.
    label ({ x, y, width, height }, colourFor (faceColourId));
    label ({ x - 1, y - 1, width, height }, colourFor (textColourId));
}
