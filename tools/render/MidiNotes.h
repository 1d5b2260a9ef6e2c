#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace render
{
/** One MIDI message and the sample of the render at which it takes effect. */
struct TimedMessage
{
    std::int64_t sample = 0;
    juce::MidiMessage message;
};

/** The channel messages of every track of a standard MIDI file, merged and in time order, placed on
    samples by the file's own tempo map. A RenderError says why the file cannot be used. */
std::vector<TimedMessage> readMidiFile (const std::string& path, double sampleRate);
} // namespace render
