#pragma once

#include "lookandfeel/zt01LAF.h"

namespace zt
{
/** The three colours an editor derives from its "color" parameter. */
struct PanelColours
{
    juce::Colour hub;
    juce::Colour face;
    juce::Colour body;
};

/** The scheme for a "color" value c: grey, white and black at 0, hues spread by thirds as c grows. */
PanelColours panelColoursFor (float c);

/** Stores the five construction colours on the editor and its look-and-feel (the plug-in's accent, grey
    hub, white face, black body, black text), repainting the editor before the text colour. */
void installPanelColours (juce::Component& editor, zt01LAF& lookAndFeel, juce::Colour accent);

/** Stores hub, face and body, in that order, on the editor and its look-and-feel and repaints the editor. */
void applyPanelColours (juce::Component& editor, zt01LAF& lookAndFeel, const PanelColours& colours);
} // namespace zt
