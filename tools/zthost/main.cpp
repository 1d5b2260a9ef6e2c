// zthost: loads one of our plug-ins through the framework's VST3 or LV2 hosting, as a host would, and
// reports what a host sees: the description, every parameter, the audio it makes and the state round trip.
//
//   zthost <bundle.vst3 | lv2-bundle-dir | lv2-uri> [--check] [--set name=normalised]... [--preset file]
//          [--editor ms] [--write-audio dir]
//   zthost <bundle.vst3 | lv2-bundle-dir | lv2-uri> --torture seed [--episodes n] [--blocks n]
//   zthost <bundle.vst3 | lv2-bundle-dir | lv2-uri> --lifecycles n
//   zthost <bundle.vst3 | lv2-bundle-dir | lv2-uri> --host-orders seed
//
// Options.cpp reads the command line, Hosting.cpp finds and makes instances, Report.cpp writes the report,
// LifeCycles.cpp plays the torture and the life cycles, HostOrders.cpp the orders of calls around state.

#include "zthost/Hosting.h"
#include "zthost/HostOrders.h"
#include "zthost/LifeCycles.h"
#include "zthost/Options.h"
#include "zthost/Report.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace
{
/** A console app gets none of the framework's X error handlers, and without a window manager the first
    query of a window-manager atom would end the process. */
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    using namespace zthost;
    try
    {
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));
        const auto options = parseArguments (args);
        if (options.help)
        {
            std::printf ("%s\n%s\n", kUsage, kHelp);
            return 0;
        }

        if (options.editorMilliseconds)
        {
            if (std::getenv ("DISPLAY") == nullptr)
                throw HostError { "--editor needs a display; run zthost under xvfb-run" };
            XSetErrorHandler (ignoreXError);
        }
        const juce::ScopedJuceInitialiser_GUI framework;
        Formats formats;
        if (options.tortureSeed)
            return torture (formats, options);
        if (options.lifeCycles)
            return lifeCycles (formats, options);
        if (options.hostOrdersSeed)
            return hostOrders (formats, options.target, *options.hostOrdersSeed);
        return report (formats, options);
    }
    catch (const UsageError& e)
    {
        std::fflush (stdout);
        std::fprintf (stderr, "zthost: %s (try --help)\n", e.message.toRawUTF8());
        return kExitUsage;
    }
    catch (const HostError& e)
    {
        std::fflush (stdout);
        std::fprintf (stderr, "zthost: %s\n", e.message.toRawUTF8());
        return kExitCheckFailed;
    }
    catch (const std::exception& e)
    {
        std::fflush (stdout);
        std::fprintf (stderr, "zthost: %s\n", e.what());
        return kExitCheckFailed;
    }
}
