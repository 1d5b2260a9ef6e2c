/*
 * Keeps the factory preset bank as constant tables and hands it out as one span. Each table is a
 * list of parameter-name and value pairs. Each bank entry joins a name and a description to one
 * such table, or to an empty list. Callers get the entries in bank order.
 */
#include "brimmel/BrimmelPresets.h"

namespace brimmel
{
namespace
{
using V = zt::PresetValue;

// Each preset lists only what differs from the defaults, in the panel's units.
// clang-format off
constexpr V kCleanSlap[] { { "time", 120.0f }, { "timevari", 0.0f }, { "grainsize", 50.0f }, { "density", 200.0f },
                           { "reversal", 0.0f }, { "wetdry", 35.0f } };
constexpr V kOctaveShimmer[] { { "time", 300.0f }, { "timevari", 20.0f }, { "feedback", 60.0f }, { "grainsize", 40.0f },
                               { "panvari", 60.0f }, { "density", 150.0f }, { "octave", 1.0f }, { "reversal", 0.0f },
                               { "filterfreq", 8000.0f }, { "wetdry", 40.0f } };
constexpr V kReversedCloud[] { { "time", 800.0f }, { "timevari", 80.0f }, { "feedback", 50.0f }, { "grainsize", 50.0f },
                               { "panvari", 100.0f }, { "density", 200.0f }, { "gstartvari", 50.0f },
                               { "reversal", 100.0f }, { "filterfreq", 6000.0f }, { "wetdry", 60.0f } };
// "timelock" at 1 switches on tempo lock, which ties grain timing to the host's beat; without a
// usable tempo the engine falls back to a one-second beat.
constexpr V kTempoGrains[] { { "time", 250.0f }, { "timevari", 0.0f }, { "feedback", 40.0f }, { "grainsize", 20.0f },
                             { "panvari", 80.0f }, { "density", 15.0f }, { "reversal", 0.0f }, { "timelock", 1.0f } };
// "just" is left out here, so these fifths rely on the just-intonation setting being the panel
// default; Major arpeggio sets "just" to 0 explicitly to get equal temperament.
constexpr V kJustFifths[] { { "time", 400.0f }, { "timevari", 30.0f }, { "feedback", 30.0f }, { "grainsize", 30.0f },
                            { "panvari", 50.0f }, { "density", 120.0f }, { "octavevari", 1.0f }, { "reversal", 20.0f },
                            { "p0", 1.0f }, { "p7", 1.0f } };
constexpr V kMajorArpeggio[] { { "time", 500.0f }, { "timevari", 10.0f }, { "feedback", 45.0f }, { "grainsize", 25.0f },
                               { "panvari", 70.0f }, { "density", 100.0f }, { "octavevari", 1.0f }, { "reversal", 0.0f },
                               { "just", 0.0f }, { "p0", 1.0f }, { "p4", 1.0f }, { "p7", 1.0f } };
// "octave" at -1 gives the one-octave-down layer the description names; Octave shimmer uses +1 for
// the opposite direction.
constexpr V kSubOctave[] { { "time", 200.0f }, { "timevari", 10.0f }, { "grainsize", 50.0f }, { "density", 150.0f },
                           { "octave", -1.0f }, { "reversal", 0.0f }, { "filterfreq", 4000.0f },
                           { "filterreson", 30.0f }, { "wetdry", 40.0f } };
constexpr V kPentatonicBubbles[] { { "time", 700.0f }, { "timevari", 40.0f }, { "feedback", 40.0f }, { "grainsize", 15.0f },
                                   { "panvari", 80.0f }, { "density", 80.0f }, { "octave", 1.0f }, { "octavevari", 1.0f },
                                   { "reversal", 30.0f }, { "filterfreq", 7000.0f }, { "filterreson", 40.0f },
                                   { "p0", 1.0f }, { "p2", 1.0f }, { "p4", 1.0f }, { "p7", 1.0f }, { "p9", 1.0f },
                                   { "wetdry", 45.0f } };
// "timevari", "panvari" and "gstartvari" at 100 each push their spread to the full amount, which
// produces the random times and places the description promises.
constexpr V kGlitchScatter[] { { "time", 60.0f }, { "timevari", 100.0f }, { "grainsize", 5.0f }, { "panvari", 100.0f },
                               { "density", 60.0f }, { "gstartvari", 100.0f }, { "octavevari", 2.0f } };
// With "feedback" at 95, each pass feeds back almost all of itself, so the tail is long. "outgain"
// at -3 trims the louder wet mix.
constexpr V kEndlessWash[] { { "time", 2000.0f }, { "timevari", 60.0f }, { "feedback", 95.0f }, { "grainsize", 50.0f },
                             { "panvari", 100.0f }, { "density", 200.0f }, { "gstartvari", 30.0f },
                             { "filterfreq", 3000.0f }, { "filterreson", 20.0f }, { "wetdry", 70.0f },
                             { "outgain", -3.0f } };

// "Default" must stay first because the header promises the defaults first. Its empty list changes
// nothing, so loading it leaves every parameter at its default. Adding a preset means adding a
// table above and one entry here.
constexpr zt::FactoryPreset kBank[] {
    { "Default", "the panel's defaults: an even mix of forward and reversed grains at 79 ms", {} },
    { "Clean slap", "one short, dense, forward repeat: a slapback made of grains", kCleanSlap },
    { "Octave shimmer", "grains an octave up fed back into the recording: a shimmer that climbs", kOctaveShimmer },
    { "Reversed cloud", "every grain backwards, long and scattered across the stereo field", kReversedCloud },
    { "Tempo grains", "sparse forward grains locked to the host's beat, panned about: a rhythmic pattern", kTempoGrains },
    { "Just fifths", "root and fifth in just intonation, an octave apart now and then", kJustFifths },
    { "Major arpeggio", "root, third and fifth in equal temperament, spread over two octaves", kMajorArpeggio },
    { "Sub octave", "a dense forward layer an octave down, darkened by the filter", kSubOctave },
    { "Pentatonic bubbles", "short grains on a pentatonic scale, an octave up and around it", kPentatonicBubbles },
    { "Glitch scatter", "tiny grains at random times, octaves and places", kGlitchScatter },
    { "Endless wash", "long grains with feedback near the edge: an ambient wash", kEndlessWash },
};
// clang-format on
} // namespace

std::span<const zt::FactoryPreset> factoryPresets()
{
    // The array converts to a span over all eleven entries. The bank is a namespace-scope
    // constant, so the span stays valid for the whole program.
    return kBank;
}
} // namespace brimmel
