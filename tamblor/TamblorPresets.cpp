/*
 * Holds the factory bank as static tables. Each preset gives only the values that differ from the
 * defaults, in panel units (seconds, percent, dB), not normalised: a fliptime of 2.0 s is stored
 * as about 0.65. factoryPresets hands the bank out in declaration order, with Default first.
 */
#include "tamblor/TamblorPresets.h"

namespace tamblor
{
namespace
{
using V = zt::PresetValue;

// Each preset lists only what differs from the defaults, in the panel's units.
// clang-format off
constexpr V kBackwardsBeat[] { { "fliptime", 0.5f }, { "overlap", 10.0f }, { "tempolock", 1.0f } };
// Two seconds with tempo lock, which can turn the length into a multiple of the host's beat.
constexpr V kReversedBar[] { { "fliptime", 2.0f }, { "tempolock", 1.0f } };
constexpr V kStutter[] { { "fliptime", 0.12f }, { "overlap", 30.0f } };
constexpr V kTightCuts[] { { "fliptime", 0.25f }, { "overlap", 2.0f } };
constexpr V kReverseWash[] { { "fliptime", 4.0f }, { "overlap", 80.0f }, { "outgain", -2.0f } };

// Default's list is empty, so loading it leaves every parameter at its default.
constexpr zt::FactoryPreset kBank[] {
    { "Default", "one-second reversed segments with a 15 % crossfade", {} },
    { "Backwards beat", "segments locked to the host's beat: backwards guitar in time", kBackwardsBeat },
    { "Reversed bar", "two-second segments locked to the beat: a bar of 4/4 at 120 BPM played backwards", kReversedBar },
    { "Stutter", "very short reversed pieces, softly joined: a stuttering texture", kStutter },
    { "Tight cuts", "quarter-second pieces with almost no crossfade: hard, rhythmic edges", kTightCuts },
    { "Reverse wash", "long segments crossfaded most of the way: a smooth backwards wash", kReverseWash },
};
// clang-format on
} // namespace

std::span<const zt::FactoryPreset> factoryPresets()
{
    // A span over a static array, so it stays valid for the rest of the program.
    return kBank;
}
} // namespace tamblor
