#pragma once

#include <cstdint>
#include <span>

namespace zt
{
/** One channel configuration a plug-in offers: main input and output channel counts. */
struct ChannelConfiguration
{
    int inputs = 0;
    int outputs = 0;
};

/** What a plug-in declares to hosts; each plug-in's table is generated from its identity.json. */
struct PluginIdentity
{
    const char* displayName = "";
    const char* manufacturerName = "";
    const char* manufacturerCode = "";
    const char* pluginCode = "";
    const char* version = "";
    std::uint32_t versionCode = 0;
    const char* website = "";
    const char* lv2Uri = "";
    const char* aaxIdentifier = "";
    std::uint32_t aaxCategory = 0;
    const char* auExportPrefix = "";
    const char* stateRootTag = "";
    double stateVersion = 0.0;
    std::span<const ChannelConfiguration> channelConfigurations;
    bool receivesMidi = false;
    bool producesMidi = false;
    bool isSynth = false;
};

/** A four-character code as a 32-bit integer, first character in the most significant byte. */
constexpr std::uint32_t fourCharCode (const char* code) noexcept
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char> (code[i]);
    return value;
}
} // namespace zt
