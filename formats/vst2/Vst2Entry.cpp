#include "formats/vst2/Vst2Effect.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#define ZT_VST2_EXPORT extern "C" __attribute__ ((visibility ("default")))

/** The entry point Linux hosts look up in a VST2 object. */
ZT_VST2_EXPORT zt::vst2::EffectRecord* VSTPluginMain (zt::vst2::HostCallback host)
{
    return zt::vst2::createEffect (
        host, [] { return juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_VST); });
}

/** The same entry under the name older macOS hosts look up. */
ZT_VST2_EXPORT zt::vst2::EffectRecord* main_macho (zt::vst2::HostCallback host)
{
    return VSTPluginMain (host);
}
