#pragma once

#include "zthost/Hosting.h"
#include "zthost/Options.h"

namespace zthost
{
/** Plays the seeded torture episodes through the format's wrapper; returns the exit code. */
int torture (Formats& formats, const Options& options);

/** Instance life cycles on a host thread of their own while the main thread runs the message loop;
    returns the exit code. */
int lifeCycles (Formats& formats, const Options& options);
} // namespace zthost
