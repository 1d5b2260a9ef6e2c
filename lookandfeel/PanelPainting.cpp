#include "lookandfeel/PanelPainting.h"

namespace zt
{
namespace
{
/** The year the credit lines name. */
constexpr int kCreditYear = 2026;

constexpr float kTitleHeight = 30.0f;
constexpr float kCreditHeight = 16.0f;
constexpr float kLabelHeight = 18.0f;
} // namespace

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

juce::String creditText (const PluginIdentity& identity)
{
    return juce::String (identity.displayName) + " " + identity.version + "  " +
           juce::String::fromUTF8 ("\xc2\xa9") + " " + juce::String (kCreditYear) + " " +
           identity.manufacturerName;
}
} // namespace zt
