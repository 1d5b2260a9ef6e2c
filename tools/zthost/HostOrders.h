#pragma once

#include "zthost/Hosting.h"

#include <cstdint>

namespace zthost
{
/** Plays the orders of calls around state that hosts use and we would not: a save with no block played
    since the host last set its controls, and controls set after a restore before the next block, into the
    same instance and a fresh one. Prints what it finds and returns the exit code. */
int hostOrders (Formats& formats, const juce::String& target, std::uint64_t seed);
} // namespace zthost
