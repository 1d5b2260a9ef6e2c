#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2Ports.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <string>

#define ZT_LV2_EXPORT extern "C" __attribute__ ((visibility ("default")))

// ZT_LV2_URI comes from the build, from the plug-in's identity table.

/** The plug-in: one per bundle. */
ZT_LV2_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;
    return zt::lv2::pluginDescriptor (
        ZT_LV2_URI,
        []
        {
            return std::unique_ptr<juce::AudioProcessor> (
                juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2));
        });
}

/** The editor: one per bundle. */
ZT_LV2_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const std::string uri = std::string (ZT_LV2_URI) + zt::lv2::kUiSuffix;
    return zt::lv2::uiDescriptor (uri.c_str());
}
