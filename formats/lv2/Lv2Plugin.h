#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace zt
{
class FrameProcessor;
}

namespace zt::lv2
{
/** Builds a processor for the LV2 wrapper type; called once the framework runs. */
using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

/** The plug-in's descriptor: the URI and the functions a host drives an instance by. makeProcessor must
    build a processor on the frame whose identity carries uri. */
const LV2_Descriptor* pluginDescriptor (const char* uri, ProcessorFactory makeProcessor);

/** The editor's descriptor: an X11 UI in the host's window, reaching the plug-in instance it shows
    through the instance-access feature. */
const LV2UI_Descriptor* uiDescriptor (const char* uiUri);

/** What the UI needs of a running instance. */
class InstanceView
{
public:
    virtual ~InstanceView() = default;
    virtual FrameProcessor& frameProcessor() noexcept = 0;
    /** The normalised value the last host port write put into the store, per parameter: a store entry
        that differs from it was changed by the plug-in itself (editor, restore, MIDI). */
    virtual float lastHostValue (int index) const noexcept = 0;
};
} // namespace zt::lv2
