// The Standalone app of every plug-in: the framework's app and window, with the factory presets in the
// window's options menu beside the framework's own entries (audio settings, state save and load, reset).
// Built into each <target>_Standalone in place of the framework's app (cmake/ZtPlugin.cmake).

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "frame/FrameProcessor.h"

namespace zt
{
namespace
{
/** The framework's window, whose options menu also lists the plug-in's factory presets. The framework's
    own options button is private to it, so this window hides it and puts its own in the same place. */
class PresetWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    // Must be called once after construction. It hides every child TextButton reading "Options"
    // other than this window's own, then shows this window's button, which opens its menu on mouse
    // down.
    void start()
    {
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button != &options && button->getButtonText() == "Options")
                    button->setVisible (false);
        options.setTriggeredOnMouseDown (true);
        options.onClick = [this] { showOptions(); };
        juce::Component::addAndMakeVisible (options);
        resized();
    }

    // The framework lays out the window first. The button is then placed in the title bar, 8
    // pixels in and 6 down, 8 pixels shorter than the bar.
    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        options.setBounds (8, 6, 60, getTitleBarHeight() - 8);
    }

private:
    /** The framework's entries keep their numbers (1 to 4); the presets follow from kFirstPreset. */
    static constexpr int kFirstPreset = 100;

    // Gives nullptr when the processor is not a frame processor, and then the menu has no preset
    // entries.
    FrameProcessor* frame() const { return dynamic_cast<FrameProcessor*> (getAudioProcessor()); }

    // The menu is shown asynchronously. The SafePointer drops the choice if the window is deleted
    // first, and result 0, a dismissed menu, is ignored.
    void showOptions()
    {
        juce::PopupMenu menu;
        menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (2, TRANS ("Save current state..."));
        menu.addItem (3, TRANS ("Load a saved state..."));
        if (auto* processor = frame(); processor != nullptr && !processor->getFactoryPresets().empty())
        {
            juce::PopupMenu presets;
            // Preset i gets ID kFirstPreset + i, so the third preset is 102. The preset whose name
            // matches the processor's current preset name is shown ticked.
            const auto bank = processor->getFactoryPresets();
            for (size_t i = 0; i < bank.size(); ++i)
                presets.addItem (kFirstPreset + static_cast<int> (i), juce::String::fromUTF8 (bank[i].name),
                                 true, processor->getPresetName() == juce::String::fromUTF8 (bank[i].name));
            menu.addSubMenu (TRANS ("Factory presets"), presets);
        }
        menu.addSeparator();
        menu.addItem (4, TRANS ("Reset to default state"));
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&options),
                            [safe = juce::Component::SafePointer<PresetWindow> (this)] (int result)
                            {
                                if (safe != nullptr && result != 0)
                                    safe->choose (result);
                            });
    }

    // IDs below kFirstPreset, and every ID when there is no frame processor, go to the framework's
    // handler. The bank is fetched again here, and an index beyond its end is ignored.
    void choose (int result)
    {
        auto* processor = frame();
        if (result < kFirstPreset || processor == nullptr)
        {
            handleMenuResult (result);
            return;
        }
        const auto bank = processor->getFactoryPresets();
        const auto index = static_cast<size_t> (result - kFirstPreset);
        if (index < bank.size())
            processor->loadFactoryPreset (bank[index]);
    }

    juce::TextButton options { "Options" };
};

/** The framework's Standalone app, making a PresetWindow. */
class App final : public juce::JUCEApplication
{
public:
    App()
    {
        juce::PropertiesFile::Options storage;
        storage.applicationName = getApplicationName();
        storage.filenameSuffix = ".settings";
        storage.osxLibrarySubFolder = "Application Support";
        storage.folderName = "~/.config";
        properties.setStorageParameters (storage);
    }

    // JucePlugin_Name is read as UTF-8 text.
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    // Every launch starts its own instance, and notices of other launches are ignored.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The window takes the app's user settings without owning them (false); the app's
        // properties object keeps them and saves them on shutdown.
        window = std::make_unique<PresetWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            properties.getUserSettings(), false);
        // start runs before the window is shown, so the swapped Options button is in place at
        // first sight.
        window->start();
        window->setVisible (true);
    }

    void shutdown() override
    {
        // The window is destroyed before the settings are saved, so anything written during its
        // teardown is included.
        window = nullptr;
        properties.saveIfNeeded();
    }

    // The plug-in state is saved first. If modal components were open, they are cancelled and the
    // quit request runs again after 100 ms through the current app instance. Otherwise the app
    // quits at once.
    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<PresetWindow> window;
};
} // namespace
} // namespace zt

juce::JUCEApplicationBase* juce_CreateApplication();
// The framework calls this entry to create the app and owns the object it returns.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new zt::App();
}
