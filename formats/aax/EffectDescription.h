#pragma once

#include "frame/PluginIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt::aax
{
inline constexpr std::uint32_t kStemMono = 0x00000001;
inline constexpr std::uint32_t kStemStereo = 0x00010002;
/** Native and AudioSuite IDs of configuration i are these codes plus i, the same in every plug-in. */
inline constexpr std::uint32_t kNativeIdBase = fourCharCode ("jcaa");
inline constexpr std::uint32_t kAudioSuiteIdBase = fourCharCode ("jyaa");
inline constexpr std::uint32_t kAllMidiChannels = 0xFFFF;

/** The kinds of field a component descriptor declares, in the host's terms. */
enum class FieldKind
{
    audioInput,
    audioOutput,
    bufferLength,
    bypassPort,
    midiLocalInput,
};

struct Field
{
    FieldKind kind;
    std::string name;
    std::uint32_t bytes = 0;
    std::uint32_t channelMask = 0;
};

enum class Property
{
    manufacturerId,
    productId,
    canBypass,
    inputStemFormat,
    outputStemFormat,
    nativeId,
    audioSuiteId,
    supportsMultiMono,
};

struct PropertyValue
{
    Property id;
    std::int64_t value;
};

/** One channel configuration as the host receives it: its fields and its property map, in order. */
struct ComponentDescriptor
{
    std::vector<Field> fields;
    std::vector<PropertyValue> properties;

    std::optional<std::int64_t> property (Property id) const;
};

struct EffectDescriptor
{
    std::vector<std::string> names;
    std::uint32_t category = 0;
    std::vector<ComponentDescriptor> components;
};

/** Everything a plug-in registers: the effect under its identifier, and the package around it. */
struct Collection
{
    std::string effectIdentifier;
    EffectDescriptor effect;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    std::uint32_t packageVersion = 0;
};

/** The stem format of a bus of one (mono) or two (stereo) channels. */
std::uint32_t stemFormat (int channels) noexcept;

/** The description a plug-in gives the host at registration, built from its identity table. */
Collection describe (const PluginIdentity& identity);
} // namespace zt::aax
