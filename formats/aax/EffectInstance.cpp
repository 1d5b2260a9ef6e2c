/*
 * Exposes a FrameProcessor to an AAX host, and the instance owns that processor for its lifetime.
 * Each parameter is addressed by the decimal text of its index, and indexOf parses and checks that
 * text before every get, set or text call. The processor's whole state travels as a single chunk
 * under kStateChunkId, and the processor produces it afresh on every request.
 */
#include "formats/aax/EffectInstance.h"

#include <charconv>
#include <limits>

namespace zt::aax
{
std::string parameterIdentifier (int index)
{
    // For a non-negative index std::to_string writes no sign and no leading zeros, which lets
    // indexOf reject every other spelling of a number.
    return std::to_string (index);
}

EffectInstance::EffectInstance (std::unique_ptr<FrameProcessor> processorToOwn)
    : processor (std::move (processorToOwn))
{
}

std::optional<int> EffectInstance::indexOf (std::string_view identifier) const
{
    int index = -1;
    const auto* end = identifier.data() + identifier.size();
    // from_chars stops at the first non-digit, so "3x" leaves stop short of end and is rejected
    // below; empty text or a number beyond int's range yields an error.
    const auto [stop, error] = std::from_chars (identifier.data(), end, index);
    if (error != std::errc() || stop != end || index < 0 || index >= processor->getNumParameters())
        return std::nullopt;
    // "07" or "-0" name nothing: the identifier is the index's own text.
    if (parameterIdentifier (index) != identifier)
        return std::nullopt;
    return index;
}

std::vector<ParameterDescription> EffectInstance::describeParameters() const
{
    std::vector<ParameterDescription> descriptions;
    for (int i = 0; i < processor->getNumParameters(); ++i)
        descriptions.push_back ({ parameterIdentifier (i), processor->getParameterName (i),
                                  processor->getParameterDefaultValue (i) });
    return descriptions;
}

std::optional<float> EffectInstance::getValue (std::string_view identifier) const
{
    if (const auto index = indexOf (identifier))
        return processor->getParameter (*index);
    return std::nullopt;
}

bool EffectInstance::setValue (std::string_view identifier, float normalised)
{
    const auto index = indexOf (identifier);
    if (!index)
        return false;
    processor->setParameter (*index, normalised);
    return true;
}

std::optional<juce::String> EffectInstance::getText (std::string_view identifier) const
{
    if (const auto index = indexOf (identifier))
        return processor->getParameterText (*index);
    return std::nullopt;
}

std::optional<std::uint32_t> EffectInstance::getChunkId (int index) const noexcept
{
    // Only index 0 names a chunk, which matches getNumChunks returning 1.
    return index == 0 ? std::optional<std::uint32_t> (kStateChunkId) : std::nullopt;
}

std::optional<juce::MemoryBlock> EffectInstance::getChunk (std::uint32_t chunkId) const
{
    if (chunkId != kStateChunkId)
        return std::nullopt;
    juce::MemoryBlock block;
    // The state block is asked of the processor each time, so it reflects the current parameters.
    processor->getStateInformation (block);
    return block;
}

bool EffectInstance::setChunk (std::uint32_t chunkId, const void* data, std::size_t size)
{
    if (chunkId != kStateChunkId)
        return false;
    // The state reader takes an int size; a larger chunk is none of ours.
    if (data != nullptr && size <= static_cast<std::size_t> (std::numeric_limits<int>::max()))
        processor->setStateInformation (data, static_cast<int> (size));
    // The ID was ours, so the result is true even when a null or oversized chunk left the state
    // unchanged.
    return true;
}
} // namespace zt::aax
