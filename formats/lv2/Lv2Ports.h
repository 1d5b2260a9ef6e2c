#pragma once

#include <cstdint>

namespace zt::lv2
{
/** The port indices of every plug-in of the line, shared by the Turtle writer and the running plug-in so
    the two never disagree: two audio inputs, two audio outputs, one event input (MIDI and the host's
    transport), then one input control per parameter in index order and one output control per parameter
    reporting the value the plug-in holds. */
struct PortLayout
{
    static constexpr std::uint32_t kInputLeft = 0;
    static constexpr std::uint32_t kInputRight = 1;
    static constexpr std::uint32_t kOutputLeft = 2;
    static constexpr std::uint32_t kOutputRight = 3;
    static constexpr std::uint32_t kEvents = 4;
    static constexpr std::uint32_t kFirstControl = 5;

    std::uint32_t numParameters = 0;

    constexpr std::uint32_t controlIn (std::uint32_t parameter) const noexcept
    {
        return kFirstControl + parameter;
    }
    constexpr std::uint32_t controlOut (std::uint32_t parameter) const noexcept
    {
        return kFirstControl + numParameters + parameter;
    }
    constexpr std::uint32_t numPorts() const noexcept { return kFirstControl + 2 * numParameters; }

    constexpr bool isControlIn (std::uint32_t port) const noexcept
    {
        return port >= kFirstControl && port < kFirstControl + numParameters;
    }
};

/** The suffix of the UI's URI after the plug-in's, as earlier builds declared it. */
inline constexpr const char* kUiSuffix = ":UI";

/** The state key under which the frame's chunk is stored, after the plug-in's URI. */
inline constexpr const char* kStateSuffix = "#state";

/** The key and text encoding under which earlier builds saved the same chunk, read when restoring old
    sessions. */
inline constexpr const char* kEarlierStateSuffix = ":StateString";
} // namespace zt::lv2
