/*
 * Derives an editor's hub, face and body colours from a "color" value, and stores colours on both
 * the editor and its look-and-feel.
 */
#include "lookandfeel/PanelColours.h"

namespace zt
{
namespace
{
/** Brings a hue of 3c + offset back into one turn: above 3 it restarts from 3c - wrap, then whole turns
    come off. */
float wrappedHue (float c, float offset, float wrap)
{
    auto hue = 3.0f * c + offset;
    // With c = 0.9 and offset 0.333, the hue is 3.033, so it restarts at 2.7 - 2.667 = 0.033; with
    // c = 0.5 it is 1.833, and one turn off leaves 0.833.
    if (hue > 3.0f)
        hue = 3.0f * c - wrap;
    if (hue > 2.0f)
        hue -= 2.0f;
    if (hue > 1.0f)
        hue -= 1.0f;
    return hue;
}

void store (juce::Component& editor, zt01LAF& lookAndFeel, int colourId, juce::Colour colour)
{
    editor.setColour (colourId, colour);
    lookAndFeel.setColour (colourId, colour);
}
} // namespace

PanelColours panelColoursFor (float c)
{
    // At c = 0 every saturation is 0, so the colours are grey (value 0.5), white and black (value
    // 0); as c grows, saturation rises to 0.5.
    return { juce::Colour::fromHSV (c, c * 0.5f, 0.5f, 1.0f),
             juce::Colour::fromHSV (wrappedHue (c, 0.333f, 2.667f), c * 0.5f, 1.0f, 1.0f),
             juce::Colour::fromHSV (wrappedHue (c, 0.666f, 2.334f), 1.0f, c * 0.5f, 1.0f) };
}

void installPanelColours (juce::Component& editor, zt01LAF& lookAndFeel, juce::Colour accent)
{
    store (editor, lookAndFeel, zt01LAF::accentColourId, accent);
    store (editor, lookAndFeel, zt01LAF::hubColourId, juce::Colour (0xFF808080));
    store (editor, lookAndFeel, zt01LAF::faceColourId, juce::Colour (0xFFFFFFFF));
    // A value of 0 gives black whatever the hue.
    store (editor, lookAndFeel, zt01LAF::bodyColourId, juce::Colour::fromHSV (0.666f, 1.0f, 0.0f, 1.0f));
    editor.repaint();
    store (editor, lookAndFeel, zt01LAF::textColourId, juce::Colour (0xFF000000));
}

void applyPanelColours (juce::Component& editor, zt01LAF& lookAndFeel, const PanelColours& colours)
{
    store (editor, lookAndFeel, zt01LAF::hubColourId, colours.hub);
    store (editor, lookAndFeel, zt01LAF::faceColourId, colours.face);
    store (editor, lookAndFeel, zt01LAF::bodyColourId, colours.body);
    editor.repaint();
}
} // namespace zt
