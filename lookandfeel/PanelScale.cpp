/*
 * Remembers each plug-in's chosen editor size in a settings file and draws the editor at the
 * host's factor times that size. PanelScale loads the size when built, applies it at once and
 * listens to the editor to hold its bounds at the panel's own size. setHostScale and choose each
 * change one of the two factors and reapply; showMenu routes a pick through choose. The editor and
 * identity are held by reference and must outlive the PanelScale.
 */
#include "lookandfeel/PanelScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zt
{
namespace
{
constexpr const char* kSizeKey = "panelSize";

// Only exact entries of kPanelSizes pass, so 175 or 0 is refused.
bool isPanelSize (int percent)
{
    return std::find (kPanelSizes.begin(), kPanelSizes.end(), percent) != kPanelSizes.end();
}

juce::File settingsFile (const PluginIdentity& identity)
{
    return userSettingsFolder().getChildFile (juce::String (identity.displayName) + ".settings");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved at once, by hand
    return options;
}
} // namespace

juce::File userSettingsFolder()
{
#if JUCE_LINUX || JUCE_BSD
    const auto xdg = juce::String::fromUTF8 (std::getenv ("XDG_CONFIG_HOME"));
    // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG base-directory rules ask, and
    // ~/.config is used instead.
    const auto config = juce::File::isAbsolutePath (xdg) ? juce::File (xdg) : juce::File ("~/.config");
#elif JUCE_MAC
    const auto config = juce::File ("~/Library/Application Support");
#else
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
    return config.getChildFile ("zentrobel");
}

int loadPanelSize (const PluginIdentity& identity)
{
    const auto file = settingsFile (identity);
    if (!file.existsAsFile())
        return 100;
    juce::PropertiesFile settings (file, settingsOptions());
    const auto percent = settings.getIntValue (kSizeKey, 100);
    // A hand-edited or foreign value such as 175 falls back to 100 rather than reaching the scale.
    return isPanelSize (percent) ? percent : 100;
}

void storePanelSize (const PluginIdentity& identity, int percent)
{
    const auto file = settingsFile (identity);
    // If the folder cannot be made, the size is not remembered, though choose still applies it.
    if (!file.getParentDirectory().createDirectory())
        return;
    juce::PropertiesFile settings (file, settingsOptions());
    settings.setValue (kSizeKey, percent);
    // The options turn the timed save off, so the write is made here explicitly.
    settings.saveIfNeeded();
}

PanelScale::PanelScale (juce::AudioProcessorEditor& editorToScale, const PluginIdentity& identityToUse,
                        juce::Point<int> size)
    : editor (editorToScale)
    , identity (identityToUse)
    , panelSize (size)
    , chosen (loadPanelSize (identityToUse))
{
    apply();
    editor.addComponentListener (this);
}

PanelScale::~PanelScale()
{
    editor.removeComponentListener (this);
}

// Moves are ignored. Once setSize has restored the panel's size, its own resize notice finds the
// sizes equal, so the correction does not repeat.
void PanelScale::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A wrapper that sets the editor's bounds from its scaled window (593 pixels at 125 % of 474) rounds
    // them; the panel is laid out for its own size only.
    if (wasResized && (editor.getWidth() != panelSize.x || editor.getHeight() != panelSize.y))
        editor.setSize (panelSize.x, panelSize.y);
}

// With a factor of 1.5 and a chosen size of 125, the editor is drawn at 1.875.
void PanelScale::setHostScale (float factor)
{
    // A factor no screen has (zero, negative, not a number, absurdly large) leaves the host's part at 1.
    host = std::isfinite (factor) && factor >= 0.25f && factor <= 8.0f ? factor : 1.0f;
    apply();
}

void PanelScale::choose (int percent)
{
    if (!isPanelSize (percent))
        return;
    chosen = percent;
    storePanelSize (identity, percent);
    apply();
}

// The qualified call skips the editor's own setScaleFactor override, which the class comment says
// forwards into setHostScale and so back into apply.
void PanelScale::apply()
{
    // The framework's own scaling keeps the transform that hosts' wrappers read the window size from.
    editor.juce::AudioProcessorEditor::setScaleFactor (scale());
}

juce::PopupMenu PanelScale::menu() const
{
    juce::PopupMenu sizes;
    for (const auto percent : kPanelSizes)
        sizes.addItem (percent, juce::String (percent) + " %", true, percent == chosen);
    return sizes;
}

void PanelScale::showMenu()
{
    menu().showMenuAsync (
        juce::PopupMenu::Options(),
        [this, alive = juce::Component::SafePointer<juce::Component> (&editor)] (int percent)
        {
            // Result 0 means the menu was dismissed (the item ids are the percents). The
            // SafePointer turns null if the editor is deleted before the user picks, and the pick
            // is then dropped.
            if (alive != nullptr && percent != 0)
                choose (percent);
        });
}
} // namespace zt
