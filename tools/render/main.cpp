// zentrobel-render: plays audio files through brimmel, lagwell or tamblor, in-process, and writes the
// result. See --help, or the renderer section of the README.

#include "tools/render/Demo.h"
#include "tools/render/Options.h"
#include "tools/render/ParameterValues.h"
#include "tools/render/Plugins.h"
#include "tools/render/Presets.h"
#include "tools/render/Progress.h"
#include "tools/render/Renderer.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace render
{
namespace
{
// The exit codes separate three outcomes: 1 when one or more files failed to render, 2 when main
// catches a RenderError that escaped run, and 130, the shell's 128 plus SIGINT's number 2, when a
// render was stopped from outside.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

/** Set by Ctrl-C or a termination request: the render under way stops and removes its unfinished output. */
volatile std::sig_atomic_t stopRequested = 0;

// The handler only stores into a sig_atomic_t flag; renderFile polls it through RenderWatch::stop
// between blocks and throws Interrupted.
void requestStop (int)
{
    stopRequested = 1;
}

/** A processor of the plug-in with everything the command line sets: preset, values, seed. */
std::unique_ptr<zt::FrameProcessor> configuredProcessor (const Plugin& plugin, const Options& options)
{
    // Order matters: the preset loads first, so each --set style setting applied after it
    // overrides the preset's value; seeding and the MIDI check come last and fail with a
    // RenderError.
    auto processor = plugin.create();
    if (options.preset)
        loadPreset (*processor, *options.preset);
    for (const auto& text : options.settings)
        apply (*processor, parseSetting (*processor, text));
    if (options.seed && !seedGenerator (*processor, *options.seed))
        throw RenderError { "--seed: " + std::string (plugin.name) + " has no generator to seed" };
    if (options.midiFile && !processor->acceptsMidi())
        throw RenderError { "--midi: " + std::string (plugin.name) + " takes no MIDI" };
    return processor;
}

/** Input and output of every file to render; checks what can be checked before any rendering starts. */
std::vector<RenderJob> plannedJobs (const Options& options)
{
    // With --out-dir every input becomes one job; without it exactly two files mean one input and
    // one output, and any other count is refused.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
    if (options.outDir)
    {
        if (options.files.empty())
            throw RenderError { "--out-dir needs at least one input file" };
        for (const auto& input : options.files)
        {
            // Each input keeps its name, and its type where we write that type; WAV otherwise.
            auto output = std::filesystem::path (*options.outDir) / std::filesystem::path (input).filename();
            // An input whose extension OutputFile cannot write, say take.xyz, becomes
            // outDir/take.xyz renamed to take.wav.
            if (!OutputFile::knowsContainer (output))
                output.replace_extension (".wav");
            files.emplace_back (input, output);
        }
    }
    else if (options.files.size() == 2)
        files.emplace_back (options.files[0], options.files[1]);
    else if (options.files.size() == 1)
        throw RenderError { "missing output file (or give --out-dir)" };
    else
        throw RenderError { "several input files need --out-dir" };

    std::vector<RenderJob> jobs;
    for (const auto& [input, output] : files)
    {
        OutputFile::checkTarget (output, options.format);
        std::error_code error;
        // equivalent reports an error and returns false when the output does not exist yet, so a
        // new output passes; only an existing file that is the input throws.
        if (std::filesystem::equivalent (input, output, error))
            throw RenderError { "'" + output.string() + "' is the input; the renderer never writes over it" };
        // Outputs are compared as paths, so with --out-dir two inputs a/x.wav and b/x.wav both map
        // to outDir/x.wav and are refused before anything renders.
        for (const auto& other : jobs)
            if (other.output == output)
                throw RenderError { "two inputs would both be written to '" + output.string() + "'" };
        RenderJob job;
        job.input = input;
        job.output = output;
        job.format = options.format;
        job.tail = options.tail;
        job.tempo = options.tempo;
        job.midiFile = options.midiFile;
        job.blockSize = options.blockSize;
        jobs.push_back (job);
    }
    return jobs;
}

// Frames as seconds with two decimals: 96000 frames at 48000 Hz give "2.00 s".
std::string seconds (std::int64_t frames, double sampleRate)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.2f s", static_cast<double> (frames) / sampleRate);
    return text;
}

int run (const Options& options)
{
    // Progress, notes and the summary line go to stderr only when it is a terminal and --quiet is
    // not given.
    const bool verbose = !options.quiet && ::isatty (STDERR_FILENO) != 0;
    if (options.help)
    {
        std::puts (helpText());
        return 0;
    }
    if (options.demo)
    {
        if (!options.files.empty() || options.plugin)
            throw RenderError { "--demo takes no plug-in or files, only --out-dir" };
        return runDemo (options.outDir.value_or ("zentrobel-demo"), !options.quiet);
    }
    if (!options.plugin)
        throw RenderError { "missing plug-in: brimmel, lagwell or tamblor" };

    const auto& plugin = findPlugin (*options.plugin);
    // This processor is built before any job so a bad preset, setting, seed or --midi fails up
    // front with exit code 2; each job later builds its own so no state carries between files.
    const auto checked = configuredProcessor (plugin, options);
    if (options.list)
        std::printf ("%s\n%s", describeParameters (*checked).c_str(),
                     describeFactoryPresets (*checked).c_str());
    if (options.savePreset)
        savePreset (*checked, *options.savePreset);
    // --list or --save-preset without files ends here; with files the render goes on.
    if (options.files.empty() && (options.list || options.savePreset))
        return 0;

    const auto jobs = plannedJobs (options);
    // The output directory is created only after plannedJobs has checked every job.
    if (options.outDir)
    {
        std::error_code error;
        std::filesystem::create_directories (*options.outDir, error);
        if (error)
            throw RenderError { "cannot create '" + *options.outDir + "': " + error.message() };
    }

    int failures = 0;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto& job = jobs[i];
        auto label = job.input.filename().string();
        if (jobs.size() > 1)
            label = std::string ("[") + std::to_string (i + 1) + "/" + std::to_string (jobs.size()) + "] " +
                    label;
        try
        {
            const auto processor = configuredProcessor (plugin, options);
            std::optional<Progress> progress;
            RenderWatch watch;
            watch.stop = &stopRequested;
            // Progress is made on the first callback, once renderFile has set the processor's
            // sample rate from the input.
            watch.progress = [&] (std::int64_t done, std::int64_t expected)
            {
                if (!progress)
                    progress.emplace (label, processor->getSampleRate(), verbose);
                progress->update (done, expected);
            };
            const auto result = renderFile (*processor, job, watch);
            // Speed is read before finish, from the frames actually written.
            const auto speed = progress ? progress->speed (result.outputFrames) : 0.0;
            if (progress)
                progress->finish();
            if (verbose)
            {
                for (const auto& note : result.notes)
                    std::fprintf (stderr, "note: %s\n", note.c_str());
                std::fprintf (
                    stderr, "%s -> %s: %s + %s tail, %d -> %d channels, %.0fx real time%s\n",
                    job.input.c_str(), job.output.c_str(),
                    seconds (result.inputFrames, result.sampleRate).c_str(),
                    seconds (result.outputFrames - result.inputFrames, result.sampleRate).c_str(),
                    result.inputChannels, result.outputChannels, speed,
                    result.clippedSamples > 0
                        ? (", " + std::to_string (result.clippedSamples) + " samples clipped").c_str()
                        : "");
            }
        }
        catch (const RenderError& error)
        {
            // A failed file is reported and counted, and the next file still renders; an interrupt
            // instead ends the whole run.
            std::fprintf (stderr, "zentrobel-render: %s\n", error.message.c_str());
            ++failures;
        }
        catch (const Interrupted&)
        {
            std::fprintf (stderr, "\nzentrobel-render: interrupted; %s was not written\n",
                          job.output.c_str());
            return kExitInterrupted;
        }
    }
    return failures == 0 ? 0 : kExitFailed;
}
} // namespace
} // namespace render

int main (int argc, char* argv[])
{
    // The handlers are installed before parsing so a stop during any render is caught by the flag.
    std::signal (SIGINT, render::requestStop);
    std::signal (SIGTERM, render::requestStop);
    try
    {
        const std::vector<std::string> arguments (argv + 1, argv + argc);
        return render::run (render::parseOptions (arguments));
    }
    catch (const render::RenderError& error)
    {
        // Only errors escaping run arrive here, so they are usage or setup errors and get the
        // --help hint.
        std::fprintf (stderr, "zentrobel-render: %s (try --help)\n", error.message.c_str());
        return render::kExitUsage;
    }
}
