#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace zt::au
{
/** One value of the class-info dictionary: a number, a text or a block of bytes. */
using ClassInfoValue = std::variant<std::int64_t, std::string, juce::MemoryBlock>;

/** The class-info dictionary an AudioUnit saves its state into and is restored from. */
using ClassInfo = std::map<std::string, ClassInfoValue, std::less<>>;

/** The dictionary's keys. */
inline constexpr const char* kVersionKey = "version";
inline constexpr const char* kTypeKey = "type";
inline constexpr const char* kSubtypeKey = "subtype";
inline constexpr const char* kManufacturerKey = "manufacturer";
inline constexpr const char* kDataKey = "data";
inline constexpr const char* kPluginStateKey = "jucePluginState";

/** The layout version of the dictionary itself, which the base classes write and insist on. */
inline constexpr std::int64_t kDictionaryVersion = 0;
} // namespace zt::au
