/*
 * Turns zthost's command line into Options and holds the usage line and help text the tool prints.
 * Arguments are read left to right, and an option that takes a value consumes the next argument.
 * Numbers go through a strict parser that rejects trailing text and non-finite values. Any form or
 * range error becomes a UsageError that names the argument. The one argument without a leading
 * dash is the plug-in target, which is required unless help was asked for.
 */
#include "zthost/Options.h"

#include "zthost/Hosting.h"

#include <cmath>
#include <cstdlib>

namespace zthost
{
// One line, in which the bars separate the report and its options from the torture, life-cycle and
// host-order modes that replace it.
const char* const kUsage =
    "usage: zthost <bundle.vst3 | lv2-bundle-dir | lv2-uri> [--check] [--set name=normalised]... "
    "[--preset file.vstpreset] [--editor ms] [--write-audio dir] | --torture seed [--episodes n] [--blocks "
    "n] | --lifecycles n | --host-orders seed";

// A raw literal that opens with a line break, so the help starts on a line of its own.
const char* const kHelp = R"(
Loads a plug-in through the framework's VST3 or LV2 hosting and reports what a host sees: the
description, every parameter, the output levels of a few seconds of a test signal (48 kHz stereo) and
a state round trip (save, change every parameter, restore, compare what the host shows).

  --check              exit 1 with one line on stderr if a host would see a fault
  --set name=value     set a parameter (by name or host ID) to a value from 0 to 1 before
                       processing, normalised as the host sees it (LV2 hosts map the user-unit
                       range linearly)
  --preset F           load a VST3 preset file (.vstpreset) into a VST3 build before the settings, as
                       a host's preset browser does, and check that the plug-in then saves the very
                       component state the file holds
  --write-audio dir    write the test signal and the plug-in's output as dir/input.wav and
                       dir/output.wav (32-bit float), and of a VST3 build the state after the
                       settings as the host saves it in a preset, dir/state.vstpreset, to compare
                       with a render made elsewhere
  --editor ms          open the plug-in's editor during the round trip and keep the message loop
                       running for ms milliseconds after the restore (needs a display)
  --torture seed       instead of the report, play the seeded torture episodes through the format
                       (--episodes, default 3, of --blocks, default 60, blocks each, seeds from seed
                       on) and exit 1 naming the first seed that fails
  --lifecycles n       instead of the report, create, play, save and destroy n instances one after
                       another on a host thread of their own while the message loop runs on the
                       main thread, and exit 1 naming the first that fails
  --host-orders seed   instead of the report, play the orders of calls around state that hosts
                       use: a save with no block played since the controls were set, controls set
                       after a restore before the next block (values drawn from seed); exit 1 on a
                       fault

An LV2 bundle directory is searched for the plug-in it declares; an LV2 URI is looked up in LV2_PATH
and the standard LV2 folders.)";

namespace
{
// Yields a number only when strtod consumes the whole trimmed text and the result is finite: "
// 0.25 " gives 0.25 and "1e3" gives 1000, while "0.5x", "nan" and "inf" give nothing.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    // Needed because on an empty string strtod stops at the first character, which is also the
    // end, so without this check an empty argument would pass as 0.
    if (utf8.empty())
        return std::nullopt;
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || !std::isfinite (value))
        return std::nullopt;
    return value;
}

// Splits at the first '=' only, so "Cutoff = 0.75" gives Cutoff and 0.75, while "Cutoff=0.5=1"
// fails because "0.5=1" is not a number. A missing '=', an empty name or a value outside 0 to 1
// all throw.
std::pair<juce::String, float> parseSetting (const juce::String& text)
{
    const auto name = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = parseNumber (text.fromFirstOccurrenceOf ("=", false, false));
    if (!text.contains ("=") || name.isEmpty() || !value || *value < 0.0 || *value > 1.0)
        throw UsageError { "--set wants name=value with a normalised value from 0 to 1, not '" + text + "'" };
    return { name, static_cast<float> (*value) };
}
} // namespace

// A repeated option overwrites the earlier value, except --set, whose settings pile up in
// command-line order. Anything else starting with a dash, a lone "-" included, is an unknown
// option, and a second bare argument is rejected.
Options parseArguments (const juce::StringArray& args)
{
    Options options;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "-h" || arg == "--help")
        {
            options.help = true;
        }
        else if (arg == "--check")
        {
            options.check = true;
        }
        else if (arg == "--set")
        {
            // The pre-increment both tests for a value and moves past it, so the loop resumes
            // after the consumed argument.
            if (++i == args.size())
                throw UsageError { "--set needs name=value" };
            options.settings.push_back (parseSetting (args[i]));
        }
        else if (arg == "--preset")
        {
            if (++i == args.size())
                throw UsageError { "--preset needs a .vstpreset file" };
            // A relative path is resolved against the working directory at parse time.
            options.preset = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }
        else if (arg == "--write-audio")
        {
            if (++i == args.size())
                throw UsageError { "--write-audio needs a folder" };
            options.audioFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }
        else if (arg == "--editor")
        {
            // Looks ahead without consuming, so a missing or bad value throws before i moves. The
            // time must be a whole number of milliseconds from 0 to 600000, so "1.5" and "-1" are
            // refused.
            const auto ms = i + 1 < args.size() ? parseNumber (args[i + 1]) : std::nullopt;
            if (!ms || *ms < 0.0 || *ms > 600000.0 || *ms != std::floor (*ms))
                throw UsageError { "--editor needs a time in milliseconds" };
            options.editorMilliseconds = static_cast<int> (*ms);
            ++i;
        }
        else if (arg == "--torture" || arg == "--episodes" || arg == "--blocks" || arg == "--lifecycles" ||
                 arg == "--host-orders")
        {
            const auto n = i + 1 < args.size() ? parseNumber (args[i + 1]) : std::nullopt;
            // Seeds may be 0 but counts must be at least 1: "--torture 0" passes and "--lifecycles
            // 0" throws. The ceiling of one billion keeps every value within int before the casts
            // below.
            const bool seed = arg == "--torture" || arg == "--host-orders";
            if (!n || *n < (seed ? 0.0 : 1.0) || *n > 1.0e9 || *n != std::floor (*n))
                throw UsageError { arg + " needs a whole number" };
            if (arg == "--torture")
                options.tortureSeed = static_cast<std::uint64_t> (*n);
            else if (arg == "--host-orders")
                options.hostOrdersSeed = static_cast<std::uint64_t> (*n);
            else if (arg == "--lifecycles")
                options.lifeCycles = static_cast<int> (*n);
            else
                (arg == "--episodes" ? options.tortureEpisodes : options.tortureBlocks) =
                    static_cast<int> (*n);
            ++i;
        }
        else if (arg.startsWith ("-"))
        {
            throw UsageError { "unknown option '" + arg + "'" };
        }
        else if (options.target.isEmpty())
        {
            options.target = arg;
        }
        else
        {
            throw UsageError { "unexpected argument '" + arg + "'" };
        }
    }
    // Help alone needs no target, so "zthost --help" parses while a bare "zthost" throws.
    if (options.target.isEmpty() && !options.help)
        throw UsageError { "missing plug-in: give a .vst3 bundle, an LV2 bundle or an LV2 URI" };
    return options;
}

//==============================================================================
} // namespace zthost
