#pragma once

#include "frame/PluginIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace zt
{
/** The panel sizes a user can choose, in percent of the drawn size. */
inline constexpr std::array<int, 4> kPanelSizes { 100, 125, 150, 200 };

/** The folder the line keeps a user's settings in, apart from any state a host saves: <config>/zentrobel,
    where <config> is $XDG_CONFIG_HOME (or ~/.config) on Linux, ~/Library/Application Support on macOS and
    the roaming application data folder on Windows. */
juce::File userSettingsFolder();

/** A plug-in's remembered panel size in percent; 100 when none (or none of kPanelSizes) is stored. */
int loadPanelSize (const PluginIdentity& identity);

/** Remembers a plug-in's panel size for its user. */
void storePanelSize (const PluginIdentity& identity, int percent);

/** The size of an editor: the host's scale factor times the user's chosen size, applied as the editor's
    transform, so every size is drawn by the same painting code at the screen's own resolution. The
    editor's setScaleFactor passes the host's factor here; a format layer of our own sets it the same
    way, through the editor's setScaleFactor. */
class PanelScale final : private juce::ComponentListener
{
public:
    /** Applies the user's remembered size to the editor at once. The panel keeps `panelSize` (its own
        width and height) whatever a wrapper rounds its scaled window back to. */
    PanelScale (juce::AudioProcessorEditor& editor, const PluginIdentity& identity,
                juce::Point<int> panelSize);
    ~PanelScale() override;

    /** The host's factor (1 without one); the user's size stays. */
    void setHostScale (float factor);

    /** Takes a size from kPanelSizes (anything else is ignored), applies and remembers it. */
    void choose (int percent);

    int chosenSize() const noexcept { return chosen; }
    float hostScale() const noexcept { return host; }

    /** The factor the editor is drawn at: the host's times the user's. */
    float scale() const noexcept { return host * static_cast<float> (chosen) * 0.01f; }

    /** The size menu: one item per size, its id the percent, the chosen one ticked. */
    juce::PopupMenu menu() const;

    /** Shows the size menu at the pointer; the choice is applied when the user makes it. */
    void showMenu();

private:
    void apply();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::AudioProcessorEditor& editor;
    const PluginIdentity& identity;
    const juce::Point<int> panelSize;
    float host = 1.0f;
    int chosen = 100;
};
} // namespace zt
