#pragma once

#include "AllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace zt::test
{
/** Heap allocations a processor makes in processBlock over blocks of the given sizes, each a sine on every
    channel of the buffer; beforeBlock (size) may change parameters first. The buffer is resized without
    reallocating, so it must have been created at least as long as the longest block. */
template <typename BeforeBlock>
std::size_t allocationsWhileProcessing (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                        juce::MidiBuffer& midi, std::initializer_list<int> sizes,
                                        BeforeBlock&& beforeBlock)
{
    std::size_t allocations = 0;
    for (const int n : sizes)
    {
        beforeBlock (n);
        buffer.setSize (buffer.getNumChannels(), n, true, false, true);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, std::sin (static_cast<float> (i) * 0.01f));
        const ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        allocations += counter.count();
    }
    return allocations;
}
} // namespace zt::test
