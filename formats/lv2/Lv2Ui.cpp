// The plug-in message thread below reaches the framework's X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "formats/lv2/Lv2Plugin.h"

#include "formats/common/EditorHolder.h"

#include "formats/lv2/Lv2Features.h"
#include "formats/lv2/Lv2Ports.h"
#include "frame/FrameProcessor.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zt::lv2
{
namespace
{
/** A host view that differs from the plug-in's value by less than this share of the range already shows it
    (converting user units back and forth rounds). */
constexpr float kSameValue = 1.0e-6f;

/** The host's ui:scaleFactor option, when it gives one. */
float scaleFactorOption (const LV2_Feature* const* features)
{
    // Without the URID map the option key cannot be resolved, and without the options there is
    // nothing to search. Either case falls back to a scale of 1.
    const auto* map = findFeature<LV2_URID_Map> (features, LV2_URID__map);
    const auto* options = findFeature<LV2_Options_Option> (features, LV2_OPTIONS__options);
    if (map == nullptr || options == nullptr)
        return 1.0f;
    const auto key = map->map (map->handle, LV2_UI__scaleFactor);
    const auto floatType = map->map (map->handle, LV2_ATOM__Float);
    // The options array ends at an entry whose key is 0.
    for (const auto* o = options; o->key != 0; ++o)
        if (o->key == key && o->type == floatType && o->size == sizeof (float) && o->value != nullptr)
        {
            // A value is read only when its type is Float and its size is exactly one float.
            const auto scale = *static_cast<const float*> (o->value);
            // Only finite scales from 0.25 to 8 are taken. For example, 2.0 is returned as it is,
            // while 12.0 or NaN gives 1.
            return std::isfinite (scale) && scale >= 0.25f && scale <= 8.0f ? scale : 1.0f;
        }
    return 1.0f;
}

/** The editor inside the host's window. What the plug-in changes itself (the editor's gestures, MIDI, a
    restored state) reaches the host's input controls through the write function, from the host's UI
    thread at each idle call. */
class EditorUi final : private juce::AudioProcessorListener
{
public:
    // hostView starts from each parameter's last host value, converted into user units. The first
    // idle call then sends only what differs from that. touched holds one gesture bit mask per
    // parameter, filled from any thread and drained in idle.
    EditorUi (InstanceView& viewToUse, LV2UI_Write_Function writeToUse, LV2UI_Controller controllerToUse,
              const LV2UI_Resize* resizeToUse, const LV2UI_Touch* touchToUse)
        : view (viewToUse)
        , frame (viewToUse.frameProcessor())
        , write (writeToUse)
        , controller (controllerToUse)
        , resize (resizeToUse)
        , touch (touchToUse)
    {
        const auto count = static_cast<size_t> (frame.getNumParameters());
        layout.numParameters = static_cast<std::uint32_t> (count);
        hostView.resize (count);
        touched = std::make_unique<std::atomic<int>[]> (count);
        for (size_t i = 0; i < count; ++i)
            hostView[i] = scaled (static_cast<int> (i), view.lastHostValue (static_cast<int> (i)));
    }

    // The event loop is held throughout teardown. The listener is removed first, so no gesture
    // callback reaches an instance that is half torn down.
    ~EditorUi() override
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        frame.removeListener (this);
        holder.reset();
        editor.reset();
    }

    /** The editor goes into a holder in the host's window, so the host's scale factor can scale the editor
        inside it; a new panel size resizes the host's window where the host lets us. */
    bool open (void* parent, float scale)
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        // createEditorIfNeeded may give no editor, and then the host gets no UI. This object owns
        // the editor it returns.
        editor.reset (frame.createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        // The scale is set before the holder wraps the editor.
        editor->setScaleFactor (scale);
        holder = std::make_unique<formats::EditorHolder> (*editor);
        holder->setVisible (true);
        holder->addToDesktop (0, parent);
        // Later size changes of the holder are passed to the host only when it offered the resize
        // feature. Otherwise they stay inside the host's window.
        holder->onResize = [this] (int width, int height)
        {
            if (resize != nullptr)
                resize->ui_resize (resize->handle, width, height);
        };
        // Reports the holder's starting size once, right after it has been put into the host's
        // window.
        if (resize != nullptr)
            resize->ui_resize (resize->handle, holder->getWidth(), holder->getHeight());
        // The listener is added last, so gesture bits are only recorded once the editor exists.
        frame.addListener (this);
        return true;
    }

    LV2UI_Widget widget() { return holder->getWindowHandle(); }

    // Runs on the host's UI thread. It first processes the framework's pending events, which may
    // themselves start or end gestures. exchange then takes and clears each mask in one step, so a
    // bit set meanwhile by another thread waits for the next call. The order begin, value, end
    // lets a gesture that began and ended between two idle calls still reach the host in full.
    int idle()
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        loop->processPendingEvents();
        for (int i = 0; i < frame.getNumParameters(); ++i)
        {
            const auto gesture = touched[static_cast<size_t> (i)].exchange (0);
            if (touch != nullptr && (gesture & kBegin) != 0)
                touch->touch (touch->handle, layout.controlIn (static_cast<std::uint32_t> (i)), true);
            pushIfChangedByPlugin (i);
            if (touch != nullptr && (gesture & kEnd) != 0)
                touch->touch (touch->handle, layout.controlIn (static_cast<std::uint32_t> (i)), false);
        }
        // Returning 0 tells the host that the UI is still open.
        return 0;
    }

    // Only plain float writes (format 0) to control inputs are kept. They update what the host
    // shows, not the plug-in's store. Subtracting kFirstControl turns the port number into the
    // parameter index.
    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
    {
        if (format != 0 || size != sizeof (float) || buffer == nullptr || !layout.isControlIn (port))
            return;
        hostView[port - PortLayout::kFirstControl] = *static_cast<const float*> (buffer);
    }

private:
    // kBegin and kEnd are separate bits, so a mask can hold both a begin and an end.
    static constexpr int kBegin = 1;
    static constexpr int kEnd = 2;

    // Converts a normalised value into the parameter's own units; a parameter that is not ranged
    // passes through unchanged. For example, a linear range from 20 to 20000 turns 0.5 into 10010.
    float scaled (int index, float normalised) const
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (frame.getParameters()[index]);
        return ranged != nullptr ? ranged->getNormalisableRange().convertFrom0to1 (normalised) : normalised;
    }

    /** A store entry that is not what the host's port last put there was set by the plug-in; the host's
        control shows it once the write function carries it there. */
    void pushIfChangedByPlugin (int index)
    {
        const auto stored = frame.getParameter (index);
        // An exact match means the host put this value there, so there is nothing to send back.
        if (stored == view.lastHostValue (index))
            return;
        const auto value = scaled (index, stored);
        auto& shown = hostView[static_cast<size_t> (index)];
        // span is the width of the range in user units. For a range from 20 to 20000, the
        // tolerance comes to about 0.02.
        const auto span = std::abs (scaled (index, 1.0f) - scaled (index, 0.0f));
        if (!std::isfinite (value) || std::abs (value - shown) <= kSameValue * span)
            return;
        // shown is updated before the write, so the next idle call does not send the same value
        // again.
        shown = value;
        write (controller, layout.controlIn (static_cast<std::uint32_t> (index)), sizeof (float), 0, &value);
    }

    // Value changes are not taken from these callbacks: idle polls the store instead.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Gesture callbacks may come from any thread, so they only set a bit for idle to act on. The
    // bounds check keeps the index inside the touched array.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index >= 0 && index < frame.getNumParameters())
            touched[static_cast<size_t> (index)].fetch_or (kBegin);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index >= 0 && index < frame.getNumParameters())
            touched[static_cast<size_t> (index)].fetch_or (kEnd);
    }

    // Declared first, so the framework is initialised before every other member is built and shut
    // down after all of them are gone.
    juce::ScopedJuceInitialiser_GUI framework;
    InstanceView& view;
    FrameProcessor& frame;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resize;
    const LV2UI_Touch* touch;
    // The constructor sets numParameters, which controlIn and isControlIn rely on.
    PortLayout layout;
    std::vector<float> hostView;
    std::unique_ptr<std::atomic<int>[]> touched;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<formats::EditorHolder> holder; // deleted before the editor it holds
};

// Needs the host's parent window and instance access, because the UI works on the running plug-in
// through its InstanceView. Any missing requirement, or a failed open, gives the host nullptr; in
// the second case the unique_ptr destroys the UI.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    auto* parent = findFeature<void> (features, LV2_UI__parent);
    auto* instance = const_cast<void*> (findFeature<void> (features, LV2_INSTANCE_ACCESS_URI));
    if (parent == nullptr || instance == nullptr || write == nullptr || widget == nullptr)
        return nullptr;

    auto ui = std::make_unique<EditorUi> (*static_cast<InstanceView*> (instance), write, controller,
                                          findFeature<LV2UI_Resize> (features, LV2_UI__resize),
                                          findFeature<LV2UI_Touch> (features, LV2_UI__touch));
    if (!ui->open (const_cast<void*> (parent), scaleFactorOption (features)))
        return nullptr;
    *widget = ui->widget();
    // The host owns the UI from here on; cleanupUi deletes it.
    return ui.release();
}

void cleanupUi (LV2UI_Handle handle)
{
    delete static_cast<EditorUi*> (handle);
}

void portEvent (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                const void* buffer)
{
    static_cast<EditorUi*> (handle)->portEvent (port, size, format, buffer);
}

int idle (LV2UI_Handle handle)
{
    return static_cast<EditorUi*> (handle)->idle();
}

// The idle interface is the only extension offered. Without it the host never calls idle, so
// changes the plug-in makes never reach the host's controls.
const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    return nullptr;
}
} // namespace

const LV2UI_Descriptor* uiDescriptor (const char* uiUri)
{
    // The first call copies the URI into a static string, so the descriptor's pointer stays valid.
    // Later calls return the same descriptor whatever URI they pass.
    static std::string uri;
    static LV2UI_Descriptor descriptor {};
    if (uri.empty())
    {
        uri = uiUri;
        descriptor = { uri.c_str(), instantiateUi, cleanupUi, portEvent, uiExtensionData };
    }
    return &descriptor;
}
} // namespace zt::lv2
