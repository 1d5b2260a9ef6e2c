/*
 * Turns a standard MIDI file into channel messages stamped with sample positions in the render.
 * JUCE converts tick times to seconds through the file's tempo events, and those seconds are
 * multiplied by the sample rate.
 */
#include "tools/render/MidiNotes.h"

#include "tools/render/Plugins.h"

#include <algorithm>
#include <cmath>

namespace render
{
std::vector<TimedMessage> readMidiFile (const std::string& path, double sampleRate)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (!file.existsAsFile() || !stream.openedOk())
        throw RenderError { "cannot read MIDI file '" + path + "'" };
    // A positive time format counts ticks per quarter note; zero is unusable and a negative one
    // means SMPTE timing.
    if (!midi.readFrom (stream) || midi.getTimeFormat() == 0)
        throw RenderError { "'" + path + "' is not a standard MIDI file" };
    if (midi.getTimeFormat() < 0)
        throw RenderError { "'" + path + "' counts time in SMPTE frames; save it with beats and a tempo" };

    // Tick times become seconds through the tempo events of the whole file.
    midi.convertTimestampTicksToSeconds();

    std::vector<TimedMessage> messages;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
            if (!event->message.isMetaEvent() && !event->message.isSysEx())
                messages.push_back (
                    { static_cast<std::int64_t> (std::llround (event->message.getTimeStamp() * sampleRate)),
                      event->message });

    // A stable sort, so messages on the same sample keep their track order, then their order
    // within the track.
    std::stable_sort (messages.begin(), messages.end(),
                      [] (const TimedMessage& a, const TimedMessage& b) { return a.sample < b.sample; });
    return messages;
}
} // namespace render
