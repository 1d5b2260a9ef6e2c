#pragma once

#include "zthost/Hosting.h"
#include "zthost/Options.h"

namespace zthost
{
/** The report: what a host sees of the plug-in the options name (its description, every parameter, the
    audio of a test signal, a preset file, a state round trip, MIDI), with --check's verdict as the exit
    code. */
int report (Formats& formats, const Options& options);
} // namespace zthost
