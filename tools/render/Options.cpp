/*
 * Parses the render tool's command line into an Options value in one pass; helpText gives the
 * usage it accepts. Options that take a value consume the next argument, and numeric values are
 * range-checked here. A bad value, an unknown option or a missing value throws a RenderError
 * naming it. Plain arguments fill the plug-in name first and the file list after.
 */
#include "tools/render/Options.h"

#include "tools/render/ParameterValues.h"
#include "tools/render/Plugins.h"

#include <cmath>

namespace render
{
namespace
{
// Bounds for --tempo; the error message below spells them out as 20 to 999.
constexpr double kLowestTempo = 20.0;
constexpr double kHighestTempo = 999.0;

Tail parseTail (const std::string& text)
{
    if (text == "auto")
        return { Tail::Mode::automatic, 0.0 };
    // Example: "0" gives Mode::none and "3s" a fixed 3 s tail; negative lengths and lengths over
    // an hour are refused.
    const auto seconds = parseSeconds (text);
    if (!seconds || *seconds < 0.0 || *seconds > 3600.0)
        throw RenderError { "--tail takes auto, 0 or a length such as 3s or 500ms (at most 3600s), not '" +
                            text + "'" };
    return { *seconds == 0.0 ? Tail::Mode::none : Tail::Mode::fixed, *seconds };
}
} // namespace

Options parseOptions (const std::vector<std::string>& arguments)
{
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // Moves i past the value it returns, so the loop does not see the value as an argument;
        // when the option is last, the error reads for example "--tail needs auto, 0 or a length
        // such as 3s".
        const auto value = [&] (const char* what) -> std::string
        {
            if (i + 1 >= arguments.size())
                throw RenderError { arg + " needs " + what };
            return arguments[++i];
        };

        // A repeated option overwrites the earlier one, except --set, whose values pile up in
        // order. A lone "-" counts as a plain argument, and anything longer starting with "-" must
        // be a known option. The first plain argument becomes the plug-in unless --demo came
        // before it.
        if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "-q" || arg == "--quiet")
            options.quiet = true;
        else if (arg == "--list")
            options.list = true;
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--set")
            options.settings.push_back (value ("name=value"));
        else if (arg == "--preset")
            options.preset = value ("a preset file or a factory preset's name");
        else if (arg == "--save-preset")
            options.savePreset = value ("a file name");
        else if (arg == "--midi")
            options.midiFile = value ("a MIDI file");
        else if (arg == "--out-dir")
            options.outDir = value ("a folder");
        else if (arg == "--tail")
            options.tail = parseTail (value ("auto, 0 or a length such as 3s"));
        else if (arg == "--tempo")
        {
            const auto text = value ("beats per minute");
            const auto bpm = parseNumber (text);
            if (!bpm || *bpm < kLowestTempo || *bpm > kHighestTempo)
                throw RenderError { "--tempo takes 20 to 999 beats per minute, not '" + text + "'" };
            options.tempo = *bpm;
        }
        else if (arg == "--seed")
        {
            const auto text = value ("a whole number");
            const auto seed = parseNumber (text);
            // 4294967295 is the largest std::uint32_t, so the cast below is exact; "1.5" fails the
            // floor test.
            if (!seed || *seed < 0.0 || *seed > 4294967295.0 || *seed != std::floor (*seed))
                throw RenderError { "--seed takes a whole number from 0 to 4294967295, not '" + text + "'" };
            options.seed = static_cast<std::uint32_t> (*seed);
        }
        else if (arg == "--bits")
        {
            const auto text = value ("16 or 24");
            // Only these two exact strings pass, so stoi cannot fail; "24.0" is refused.
            if (text != "16" && text != "24")
                throw RenderError { "--bits takes 16 or 24 (float is the default), not '" + text + "'" };
            options.format.bits = std::stoi (text);
        }
        else if (arg == "--block")
        {
            const auto text = value ("a block size in samples");
            const auto samples = parseNumber (text);
            // The upper bound is kLargestBlockSize; fractions such as 64.5 are refused.
            if (!samples || *samples < 1.0 || *samples > kLargestBlockSize ||
                *samples != std::floor (*samples))
                throw RenderError { "--block takes a whole number of samples from 1 to " +
                                    std::to_string (kLargestBlockSize) + ", not '" + text + "'" };
            options.blockSize = static_cast<int> (*samples);
        }
        else if (arg.size() > 1 && arg[0] == '-')
            throw RenderError { "unknown option '" + arg + "'" };
        else if (!options.plugin && !options.demo)
            options.plugin = arg;
        else
            options.files.push_back (arg);
    }
    // Only syntax and ranges are checked here; nothing checks that files were given or that the
    // options fit together.
    return options;
}

const char* helpText()
{
    // A raw string literal, so the text prints with its layout as written.
    return R"(usage: zentrobel-render <plugin> <input> <output> [options]
       zentrobel-render <plugin> <input>... --out-dir <folder> [options]
       zentrobel-render <plugin> --list [--preset F] [--set name=value]...
       zentrobel-render --demo [--out-dir <folder>]

Plays audio files through brimmel, lagwell or tamblor and writes the result. Reads and writes WAV, FLAC,
Ogg Vorbis and AIFF (the output's type follows its name); mono or stereo as the plug-in takes them.

  --set name=value     a parameter in the units its host text uses: 250ms, 1.5s, 60%, -6dB, 440Hz, 10k,
                       on/off, a shape name; or normalised as n:0.37. --list shows names and ranges
  --preset F|NAME      start from a preset: a file --save-preset wrote, a VST3 preset (.vstpreset)
                       a host saved of the plug-in, or a factory preset by name (--list shows
                       them); --set values then change it
  --save-preset F      write the settings (after --preset and --set) as a preset file
  --tempo BPM          play at this tempo, for tempo lock (without it the plug-in sees no transport)
  --midi F             a standard MIDI file for brimmel: notes switch its scale steps and octave
  --seed N             start brimmel's grain generator at N, so a render repeats exactly (default 0)
  --tail auto|T|0      after the input: until the output stays below -90 dBFS for 1 s (auto, the
                       default, bounded by the plug-in's tail), a fixed length T (3s, 500ms), or none
  --bits 16|24         integer samples with dither; float samples are the default (FLAC: 24 bits)
  --block N            play the plug-in in blocks of N samples (1 to 65536, default 512), as a host
                       with that block size does; blocks are cut shorter where a MIDI message falls
  --out-dir D          write each input to D under its own name (D is created; inputs of a type
                       the renderer does not write, such as .mp3, become .wav)
  --list               show every parameter (name, range and units, default, value) and the
                       factory presets
  --demo               write a built-in signal through each plug-in to a folder (default
                       zentrobel-demo), with spectrograms of before and after when sox is installed
  -q, --quiet          no progress bar or summary (neither is shown unless on a terminal)

Exit status: 0 when every file was rendered, 1 when one or more failed, 2 for a bad command line.)";
}
} // namespace render
