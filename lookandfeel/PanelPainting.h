#pragma once

#include "frame/PluginIdentity.h"
#include "lookandfeel/zt01LAF.h"

#include <array>
#include <span>

namespace zt
{
/** One filled shape of an editor's painted bars, in one of the editor's colour ids. */
struct PanelShape
{
    bool ellipse;
    int colourId;
    juce::Rectangle<int> box;
};

/** The bar behind every panel's title: round ends at x 6 and at `rightEnd`, the accent capsule on its left.
 */
std::array<PanelShape, 11> titleBarShapes (int rightEnd);

/** The bar the credit line sits in: `area` with round ends, inside a wider bar in the hub colour. */
std::array<PanelShape, 6> creditBarShapes (juce::Rectangle<int> area);

/** Fills the shapes in order, each in the editor's copy of its colour. */
void fillPanelShapes (juce::Graphics& g, const juce::Component& editor, std::span<const PanelShape> shapes);

/** The title every panel carries: family and display name in the face colour, then the family name again
    in the text colour, two pixels right and one lower. The names stand `spaces` apart (four on lagwell's). */
void drawPanelTitle (juce::Graphics& g, const juce::Component& editor, const zt01LAF& lookAndFeel,
                     const PluginIdentity& identity, int spaces = 3);

/** A caption painted on the panel, centred in its area. */
struct PanelLabel
{
    const char* text;
    juce::Rectangle<int> area;
};

/** The knob captions, in the text colour at the labels' height. */
void drawPanelLabels (juce::Graphics& g, const juce::Component& editor, const zt01LAF& lookAndFeel,
                      std::span<const PanelLabel> labels);

/** The credit line centred in its bar, in the face colour. */
void drawPanelCredit (juce::Graphics& g, const juce::Component& editor, const zt01LAF& lookAndFeel,
                      const PluginIdentity& identity, juce::Rectangle<int> area);

/** The credit line's text: product name, version and year. */
juce::String creditText (const PluginIdentity& identity);
} // namespace zt
