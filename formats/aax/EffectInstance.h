#pragma once

#include "frame/FrameProcessor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::aax
{
/** The ID of the chunk that carries the state block, next to the host library's own chunks. */
inline constexpr std::uint32_t kStateChunkId = fourCharCode ("juce");

/** A parameter as the host lists it: identifier, name and normalised default. */
struct ParameterDescription
{
    std::string identifier;
    juce::String name;
    float defaultValue = 0.0f;
};

/** The identifier of the parameter at an index: its decimal text. */
std::string parameterIdentifier (int index);

/** A processor of the line as an AAX host reaches it: parameters by identifier with normalised values, and
    the state block as one chunk. */
class EffectInstance
{
public:
    explicit EffectInstance (std::unique_ptr<FrameProcessor> processorToOwn);

    FrameProcessor& getProcessor() noexcept { return *processor; }

    std::vector<ParameterDescription> describeParameters() const;
    std::optional<float> getValue (std::string_view identifier) const;
    /** Stores a normalised value as it comes; false for an identifier the plug-in does not have. */
    bool setValue (std::string_view identifier, float normalised);
    std::optional<juce::String> getText (std::string_view identifier) const;

    int getNumChunks() const noexcept { return 1; }
    std::optional<std::uint32_t> getChunkId (int index) const noexcept;
    std::optional<juce::MemoryBlock> getChunk (std::uint32_t chunkId) const;
    /** Restores from the state chunk; false for a chunk ID that is not ours. */
    bool setChunk (std::uint32_t chunkId, const void* data, std::size_t size);

private:
    /** The index an identifier names: exactly the decimal text of an index in range. */
    std::optional<int> indexOf (std::string_view identifier) const;

    std::unique_ptr<FrameProcessor> processor;
};
} // namespace zt::aax
