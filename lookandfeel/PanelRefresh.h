#pragma once

#include "lookandfeel/zt01LAF.h"

namespace zt
{
/** Copies an engine's four peak meters into the look's level members, which the level knobs draw. */
template <typename Engine>
void showMeters (zt01LAF& look, const Engine& engine) noexcept
{
    look.inLevelLeft = engine.inPeakLeft();
    look.inLevelRight = engine.inPeakRight();
    look.outLevelLeft = engine.outPeakLeft();
    look.outLevelRight = engine.outPeakRight();
}

/** Sets a level knob to its gain on every tick, telling nobody, and repaints it so its meter moves. */
inline void showLevel (juce::Slider& slider, float decibels)
{
    slider.setValue (static_cast<double> (decibels), juce::dontSendNotification);
    slider.repaint();
}

/** Shows a stored switch on its toggle, on from 0.5, telling nobody, and repaints it. */
inline void showSwitch (juce::Button& button, float stored)
{
    button.setToggleState (stored >= 0.5f, juce::dontSendNotification);
    button.repaint();
}
} // namespace zt
