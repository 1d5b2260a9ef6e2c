#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

/** The plug-in's factory, as every format's client calls it. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
/** One processor for the whole run, as a host keeps one instance through many restores. It and the framework
    live until the process ends: the framework's shutdown cannot run from a static destructor. */
juce::AudioProcessor& processor()
{
    static juce::AudioProcessor* const instance = []
    {
        juce::initialiseJuce_GUI();
        auto* p = createPluginFilter();
        p->setRateAndBufferSizeDetails (48000.0, 64);
        p->prepareToPlay (48000.0, 64);
        return p;
    }();
    return *instance;
}

std::vector<float> storedValues (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (const auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

/** Restores the bytes as a saved state, then checks that the processor still plays and saves: a chunk it
    writes after any restore reads back to the same values. */
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, static_cast<int> (std::min<std::size_t> (size, 1u << 30)));

    juce::AudioBuffer<float> buffer (2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, std::sin (static_cast<float> (i) * 0.1f));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    const auto restored = storedValues (p);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    bool finite = true;
    for (const float v : restored)
        finite = finite && std::isfinite (v);
    // Compared as numbers: -0 and +0 are one setting, and the number text may write -0 as "0".
    if (finite && restored != storedValues (p))
        std::abort();
    return 0;
}
