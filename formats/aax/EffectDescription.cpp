/*
 * Builds the registration description an AAX host receives from a plug-in's identity table.
 * describe walks the channel configurations in order. describeComponent turns configuration i into
 * a component with fixed audio, buffer-length and bypass fields, an optional MIDI input and a
 * property list whose IDs are derived from i. ComponentDescriptor::property then finds entries in
 * that list by ID.
 */
#include "formats/aax/EffectDescription.h"

namespace zt::aax
{
// A linear search that returns the first entry with the ID, so a duplicate ID later in the list
// would never be seen.
std::optional<std::int64_t> ComponentDescriptor::property (Property id) const
{
    for (const auto& p : properties)
        if (p.id == id)
            return p.value;
    return std::nullopt;
}

std::uint32_t stemFormat (int channels) noexcept
{
    // Any count other than 1, including 0 or more than 2, is reported as stereo.
    return channels == 1 ? kStemMono : kStemStereo;
}

namespace
{
ComponentDescriptor describeComponent (const PluginIdentity& identity, std::uint32_t index)
{
    // The index must be below channelConfigurations.size(); describe only passes such indices.
    const auto& configuration = identity.channelConfigurations[index];

    ComponentDescriptor component;
    component.fields = {
        { FieldKind::audioInput, {}, 0, 0 },
        { FieldKind::audioOutput, {}, 0, 0 },
        { FieldKind::bufferLength, {}, 0, 0 },
        { FieldKind::bypassPort, {}, sizeof (std::int32_t), 0 },
    };
    // The MIDI field takes the plug-in's display name and a mask covering every channel.
    if (identity.receivesMidi)
        component.fields.push_back ({ FieldKind::midiLocalInput, identity.displayName, 0, kAllMidiChannels });

    // For configuration 2, for example, the native ID is kNativeIdBase + 2 and the AudioSuite ID
    // is kAudioSuiteIdBase + 2, so the configurations of one plug-in never share an ID.
    component.properties = {
        { Property::manufacturerId, fourCharCode (identity.manufacturerCode) },
        { Property::productId, fourCharCode (identity.pluginCode) },
        { Property::canBypass, 1 },
        { Property::inputStemFormat, stemFormat (configuration.inputs) },
        { Property::outputStemFormat, stemFormat (configuration.outputs) },
        { Property::nativeId, kNativeIdBase + index },
        { Property::audioSuiteId, kAudioSuiteIdBase + index },
        { Property::supportsMultiMono, 1 },
    };
    return component;
}
} // namespace

Collection describe (const PluginIdentity& identity)
{
    Collection collection;
    auto& effect = collection.effect;
    effect.names = { identity.displayName, identity.displayName };
    effect.category = identity.aaxCategory;
    for (std::uint32_t i = 0; i < identity.channelConfigurations.size(); ++i)
        effect.components.push_back (describeComponent (identity, i));

    collection.effectIdentifier = identity.aaxIdentifier;
    collection.manufacturerName = identity.manufacturerName;
    collection.packageNames = { identity.displayName, identity.displayName };
    collection.packageVersion = identity.versionCode;
    return collection;
}
} // namespace zt::aax
