/*
 * Keeps the factory presets as constant tables. Each bank entry pairs a name and a description
 * with a list of parameter names and values that override the defaults, and factoryPresets hands
 * out a view of the whole bank.
 */
#include "lagwell/DelayPresets.h"

namespace lagwell
{
namespace
{
using V = zt::PresetValue;

/** "modshape" numbers, as the panel's shape selector counts them (0, the sine, is the default). */
constexpr float kTriangle = 1.0f;
// The presets use only these two shape numbers, so the ones between them go unnamed.
constexpr float kRandom = 5.0f;

// Each preset lists only what differs from the defaults, in the panel's units.
// clang-format off
constexpr V kSlapback[] { { "time", 110.0f }, { "feedback", 12.0f }, { "lowpassfreq", 6000.0f }, { "hipassfreq", 120.0f },
                          { "resonance", 0.0f }, { "wetdry", 35.0f } };
// 375 is three quarters of the 500 ms beat at 120 BPM: the dotted eighth the description names.
constexpr V kDottedEighth[] { { "time", 375.0f }, { "feedback", 50.0f }, { "modspeed", 0.3f }, { "moddepth", 2.0f },
                              { "modphase", 180.0f }, { "lowpassfreq", 4500.0f },
                              { "hipassfreq", 150.0f }, { "resonance", 10.0f }, { "twohead", 1.0f },
                              { "wetdry", 35.0f } };
// 250 is an eighth note at 120 BPM, half of a 500 ms beat; with timetempolock on, the echoes
// follow the host's tempo.
constexpr V kTempoEighths[] { { "time", 250.0f }, { "feedback", 45.0f }, { "lowpassfreq", 7000.0f },
                              { "hipassfreq", 100.0f }, { "resonance", 20.0f }, { "timetempolock", 1.0f },
                              { "wetdry", 35.0f } };
// Feedback stays at its default, and a lowpassfreq of 20000 leaves the low-pass open across the
// audible range.
constexpr V kChorus[] { { "time", 12.0f }, { "modspeed", 0.8f }, { "moddepth", 25.0f },
                        { "modphase", 90.0f }, { "lowpassfreq", 20000.0f }, { "resonance", 0.0f } };
// Picks the triangle over the default sine, and feedbackpolarity 1 gives the positive feedback the
// description names.
constexpr V kFlanger[] { { "time", 2.5f }, { "feedback", 70.0f }, { "modspeed", 0.15f }, { "moddepth", 70.0f },
                         { "modshape", kTriangle }, { "modphase", 90.0f }, { "lowpassfreq", 20000.0f },
                         { "resonance", 0.0f }, { "feedbackpolarity", 1.0f } };
// A low-pass at 1800 with a high-pass at 250 and resonance 40 narrows the loop to the ringing band
// that darkens each repeat.
constexpr V kDubEcho[] { { "time", 420.0f }, { "feedback", 75.0f }, { "modspeed", 0.5f }, { "moddepth", 1.0f },
                         { "lowpassfreq", 1800.0f }, { "hipassfreq", 250.0f }, { "resonance", 40.0f },
                         { "feedbackpolarity", 1.0f }, { "wetdry", 45.0f } };
// The random shape makes the echo wander, and modspeed 2.0 is the fastest rate in the bank.
constexpr V kTapeWarble[] { { "time", 180.0f }, { "feedback", 40.0f }, { "modspeed", 2.0f }, { "moddepth", 3.0f },
                            { "modshape", kRandom }, { "lowpassfreq", 3500.0f }, { "hipassfreq", 80.0f },
                            { "resonance", 20.0f }, { "wetdry", 40.0f } };
// The only preset that sets envelopemod, the amount by which loud input shortens the delay.
constexpr V kSwoop[] { { "time", 600.0f }, { "feedback", 40.0f }, { "envelopemod", 50.0f }, { "lowpassfreq", 5000.0f },
                       { "resonance", 30.0f }, { "wetdry", 40.0f } };
// Feedback 98 is the highest in the bank; freeze stays off, for the player to switch on.
constexpr V kFreezePad[] { { "time", 1500.0f }, { "feedback", 98.0f }, { "modspeed", 0.2f }, { "moddepth", 1.0f },
                           { "lowpassfreq", 3000.0f }, { "hipassfreq", 60.0f }, { "resonance", 10.0f },
                           { "feedbackpolarity", 1.0f }, { "twohead", 1.0f }, { "wetdry", 60.0f } };

// The first entry's empty list leaves every parameter at its default.
constexpr zt::FactoryPreset kBank[] {
    { "Default", "the panel's defaults: one 30 ms echo, half wet", {} },
    { "Slapback", "a single short echo with a touch of feedback, rolled off at both ends", kSlapback },
    { "Dotted eighth", "375 ms (a dotted eighth at 120 BPM), two heads, the sides drifting apart", kDottedEighth },
    { "Tempo eighths", "echoes locked to the host's eighth notes, darker each time round", kTempoEighths },
    { "Chorus", "a 12 ms delay swung by a slow sine, the right side a quarter cycle on", kChorus },
    { "Flanger", "a very short delay swept by a slow triangle, with positive feedback", kFlanger },
    { "Dub echo", "long feedback through a resonant band: echoes that darken and ring", kDubEcho },
    { "Tape warble", "an echo that wanders at random, like a worn tape", kTapeWarble },
    { "Swoop", "the echo shortens while you play loud and swoops back when you stop", kSwoop },
    { "Freeze pad", "long, dark, near-endless feedback; switch freeze on to hold what plays", kFreezePad },
};
// clang-format on
} // namespace

// Returns a span over the static bank, so callers get its size and entries without a copy and can
// keep it for the whole program.
std::span<const zt::FactoryPreset> factoryPresets()
{
    return kBank;
}
} // namespace lagwell
