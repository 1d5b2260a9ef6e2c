#pragma once

#include "frame/FrameProcessor.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace zt::test
{
/** A new processor of the plug-in this binary links, made by the factory every format's client calls; a
    factory that makes none, or one not on the frame, ends the test binary. */
inline std::unique_ptr<FrameProcessor> newProcessor()
{
    auto* made = dynamic_cast<FrameProcessor*> (createPluginFilter());
    if (made == nullptr)
        std::abort();
    return std::unique_ptr<FrameProcessor> (made);
}

/** The rows of a per-plug-in table that belong to the plug-in this binary tests (ZT_PLUGIN_NAME). */
template <typename Row, std::size_t N>
std::vector<Row> rowsUnderTest (const Row (&rows)[N])
{
    std::vector<Row> mine;
    for (const auto& row : rows)
        if (std::string_view (row.name) == ZT_PLUGIN_NAME)
            mine.push_back (row);
    return mine;
}
} // namespace zt::test
