/*
 * Paints the frame every panel shares: the title bar and credit bar as ordered lists of filled
 * shapes, then the title, the knob captions and the credit line. The shape builders return fixed
 * arrays of PanelShape, and fillPanelShapes paints them front to back, so each later shape covers
 * the earlier ones. The text painters first set a font from the look's panelFont and a colour from
 * the editor's colour ids, then pass every string through juce::translate.
 */
#include "lookandfeel/PanelPainting.h"

namespace zt
{
namespace
{
/** The year the credit lines name. */
constexpr int kCreditYear = 2026;

// Pixel heights handed to panelFont for the title, the credit line and the captions.
constexpr float kTitleHeight = 30.0f;
constexpr float kCreditHeight = 16.0f;
constexpr float kLabelHeight = 18.0f;
} // namespace

// Three stacked capsules, each made of two discs joined by a rectangle that runs from x 24 (the
// left disc's centre) to rightEnd + 18 (the right disc's centre): body 36 high, face inset by 3,
// body inset by 6, then the accent capsule from x 12 to 144 on top. With rightEnd 400 the
// rectangles run from 24 to 418. The innermost body capsule needs no left disc because the accent
// disc covers that end.
std::array<PanelShape, 11> titleBarShapes (int rightEnd)
{
    constexpr auto body = zt01LAF::bodyColourId;
    constexpr auto face = zt01LAF::faceColourId;
    constexpr auto accent = zt01LAF::accentColourId;
    const auto length = rightEnd - 6;
    return { {
        { true, body, { 6, 6, 36, 36 } },
        { true, body, { rightEnd, 6, 36, 36 } },
        { false, body, { 24, 6, length, 36 } },
        { true, face, { 9, 9, 30, 30 } },
        { true, face, { rightEnd + 3, 9, 30, 30 } },
        { false, face, { 24, 9, length, 30 } },
        { true, body, { rightEnd + 6, 12, 24, 24 } },
        { false, body, { 24, 12, length, 24 } },
        { true, accent, { 12, 12, 24, 24 } },
        { true, accent, { 120, 12, 24, 24 } },
        { false, accent, { 24, 12, 108, 24 } },
    } };
}

// The discs are centred on the area's left and right edges: 18-pixel hub discs around a hub bar
// starting 3 above the area, then 12-pixel body discs with the area itself as the body rectangle.
// An area at x 100 and 300 wide puts the disc centres at x 100 and 400.
std::array<PanelShape, 6> creditBarShapes (juce::Rectangle<int> area)
{
    constexpr auto hub = zt01LAF::hubColourId;
    constexpr auto body = zt01LAF::bodyColourId;
    const auto x = area.getX();
    const auto y = area.getY();
    const auto right = area.getRight();
    return { {
        { true, hub, { x - 9, y - 3, 18, 18 } },
        { true, hub, { right - 9, y - 3, 18, 18 } },
        { false, hub, { x, y - 3, area.getWidth(), 18 } },
        { true, body, { x - 6, y, 12, 12 } },
        { true, body, { right - 6, y, 12, 12 } },
        { false, body, area },
    } };
}

// An ellipse fills its box as floats and a rectangle as integers; colours are looked up through
// the editor, so colours set on the editor win over the look's.
void fillPanelShapes (juce::Graphics& g, const juce::Component& editor, std::span<const PanelShape> shapes)
{
    for (const auto& shape : shapes)
    {
        g.setColour (editor.findColour (shape.colourId));
        if (shape.ellipse)
            g.fillEllipse (shape.box.toFloat());
        else
            g.fillRect (shape.box);
    }
}

// The whole title is painted first in the face colour, then the family name again in the text
// colour at (24, 10). The first copy's family name therefore shows only as a shadow to the upper
// left, while the display name stays in the face colour. Both calls shorten their text with an
// ellipsis.
void drawPanelTitle (juce::Graphics& g, const juce::Component& editor, const zt01LAF& lookAndFeel,
                     const PluginIdentity& identity, int spaces)
{
    // The family name is the maker's name in lower case: "zentrobel".
    const auto family = juce::String (identity.manufacturerName).toLowerCase();
    g.setFont (lookAndFeel.panelFont (kTitleHeight));
    g.setColour (editor.findColour (zt01LAF::faceColourId));
    g.drawText (juce::translate (family + juce::String::repeatedString (" ", spaces) + identity.displayName),
                22, 9, 386, 30, juce::Justification::centredLeft, true);
    g.setColour (editor.findColour (zt01LAF::textColourId));
    g.drawText (juce::translate (family), 24, 10, 186, 30, juce::Justification::centredLeft, true);
}

void drawPanelLabels (juce::Graphics& g, const juce::Component& editor, const zt01LAF& lookAndFeel,
                      std::span<const PanelLabel> labels)
{
    g.setFont (lookAndFeel.panelFont (kLabelHeight));
    g.setColour (editor.findColour (zt01LAF::textColourId));
    for (const auto& label : labels)
        g.drawText (juce::translate (label.text), label.area, juce::Justification::centred, true);
}

void drawPanelCredit (juce::Graphics& g, const juce::Component& editor, const zt01LAF& lookAndFeel,
                      const PluginIdentity& identity, juce::Rectangle<int> area)
{
    g.setFont (lookAndFeel.panelFont (kCreditHeight));
    g.setColour (editor.findColour (zt01LAF::faceColourId));
    g.drawText (juce::translate (creditText (identity)), area, juce::Justification::centred, true);
}

// Display name, version, two spaces, then a non-ASCII sign built with fromUTF8, the year and the
// maker's name, each separated by a space.
juce::String creditText (const PluginIdentity& identity)
{
    return juce::String (identity.displayName) + " " + identity.version + "  " +
           juce::String::fromUTF8 ("\xc2\xa9") + " " + juce::String (kCreditYear) + " " +
           identity.manufacturerName;
}
} // namespace zt
