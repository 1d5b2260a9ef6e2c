#pragma once

#include "formats/vst2/Vst2Abi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace zt::vst2
{
/** Builds a processor for the VST2 wrapper type; called once the framework runs. */
using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

/** The plug-in side of the entry point: asks the host for its version, and when the host answers with
    one, starts the framework, creates the processor and returns the record the host drives it by.
    Returns nullptr for a host that answers 0 and for a processor not built on the frame. */
EffectRecord* createEffect (HostCallback host, const ProcessorFactory& makeProcessor);

/** The VST2 version number of a version code: one decimal digit per byte (0x00090002 gives 902). */
constexpr std::int32_t versionNumber (std::uint32_t code) noexcept
{
    return static_cast<std::int32_t> (((code >> 24) & 0xFF) * 1000 + ((code >> 16) & 0xFF) * 100 +
                                      ((code >> 8) & 0xFF) * 10 + (code & 0xFF));
}
} // namespace zt::vst2
