/*
 * Builds the demo output: a synthetic stereo signal written as input.wav, then one render of it
 * through each plug-in in examples(), with its settings applied the way --set would apply them.
 * When sox runs, each example also gets a picture of a two-channel file holding mono mixes of
 * input and render. Each plug-in also gets one wide picture of the signal rendered through every
 * factory preset and joined end to end. The intermediate files for these pictures are deleted once
 * drawn, and the files this code writes itself use 48 kHz.
 */
#include "tools/render/Demo.h"

#include "tools/render/AudioFiles.h"
#include "tools/render/ParameterValues.h"
#include "tools/render/Plugins.h"
#include "tools/render/Renderer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace render
{
namespace
{
constexpr double kSampleRate = 48000.0;
// With these values the signal is 8 notes of 24000 frames plus 48000 frames of silence: 240000
// frames, 5 s.
constexpr double kNoteSeconds = 0.5;
constexpr double kSilenceSeconds = 1.0;
constexpr double kTailSeconds = 2.0;
constexpr int kHarmonics = 8;

/** The notes of the signal, in hertz: a falling and rising arpeggio. */
constexpr std::array kNotes { 220.0, 261.63, 329.63, 440.0, 392.0, 329.63, 261.63, 196.0 };

/** What each plug-in's example sets, as one would type it. */
struct Example
{
    std::string_view plugin;
    // Written in --set syntax, so they go through the same parser as the command line and appear
    // unchanged in the printed command.
    std::vector<std::string> settings;
};

const std::vector<Example>& examples()
{
    static const std::vector<Example> list {
        { "brimmel",
          { "time=400ms", "feedback=50%", "density=150%", "grainsize=30%", "octavevari=1", "p0=on", "p7=on",
            "wetdry=70%" } },
        { "lagwell", { "time=375ms", "feedback=60%", "moddepth=30%", "modspeed=0.7Hz", "wetdry=50%" } },
        { "tamblor", { "fliptime=0.5s", "overlap=20%" } },
    };
    return list;
}

/** Plucked tones, each a sum of eight harmonics dying away, alternately left and right of centre, then a
    second of silence. */
std::vector<float> demoSignal()
{
    // 0.5 s at 48 kHz gives 24000 frames per note.
    const auto noteFrames = static_cast<size_t> (kNoteSeconds * kSampleRate);
    const auto frames = noteFrames * kNotes.size() + static_cast<size_t> (kSilenceSeconds * kSampleRate);
    std::vector<float> stereo (frames * 2, 0.0f);
    for (size_t note = 0; note < kNotes.size(); ++note)
    {
        // Notes alternate sides: 0.8 left and 0.4 right, then 0.4 left and 0.8 right, since the
        // right gain is 1.2 minus the left.
        const auto left = note % 2 == 0 ? 0.8 : 0.4;
        // Each tone rings for two note lengths, so it overlaps the next note (hence the += below)
        // and the last one runs into the silence; the second condition stops at the buffer's end.
        for (size_t i = 0; i < noteFrames * 2 && (note * noteFrames + i) < frames; ++i)
        {
            const auto t = static_cast<double> (i) / kSampleRate;
            double value = 0.0;
            // Harmonic n has amplitude 1/n, up to 8 times the fundamental: the 440 Hz note reaches
            // 3520 Hz.
            for (int harmonic = 1; harmonic <= kHarmonics; ++harmonic)
                value +=
                    std::sin (juce::MathConstants<double>::twoPi * kNotes[note] * harmonic * t) / harmonic;
            // The envelope falls as e^-6t: after one note length of 0.5 s the level is e^-3, about
            // 5 percent.
            value *= 0.3 * std::exp (-6.0 * t);
            const auto at = (note * noteFrames + i) * 2;
            stereo[at] += static_cast<float> (value * left);
            stereo[at + 1] += static_cast<float> (value * (1.2 - left));
        }
    }
    return stereo;
}

/** Reads a file whole, as interleaved floats. */
std::vector<float> readAll (const std::filesystem::path& path, int& channels)
{
    InputFile file (path);
    channels = file.channels();
    // Sized for the whole file and filled by one read; the channel count goes back through the
    // reference.
    std::vector<float> samples (static_cast<size_t> (file.frames() * file.channels()));
    file.read (samples.data(), file.frames());
    return samples;
}

/** Before (mono mix of the input) as the first channel, after (mono mix of the output) as the second. */
void writeBeforeAndAfter (const std::filesystem::path& input, const std::filesystem::path& output,
                          const std::filesystem::path& pair)
{
    int inChannels = 0, outChannels = 0;
    const auto before = readAll (input, inChannels);
    const auto after = readAll (output, outChannels);
    // The counts differ when the render adds a tail; the shorter side is padded with silence
    // below, so both channels line up.
    const auto inFrames = before.size() / static_cast<size_t> (inChannels);
    const auto outFrames = after.size() / static_cast<size_t> (outChannels);
    const auto frames = std::max (inFrames, outFrames);
    std::vector<float> both (frames * 2, 0.0f);
    const auto mix = [] (const std::vector<float>& from, size_t frame, int channels)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += from[frame * static_cast<size_t> (channels) + static_cast<size_t> (c)];
        // Averaging rather than summing keeps the mono mix within the range of its channels.
        return sum / static_cast<float> (channels);
    };
    for (size_t i = 0; i < frames; ++i)
    {
        both[i * 2] = i < inFrames ? mix (before, i, inChannels) : 0.0f;
        both[i * 2 + 1] = i < outFrames ? mix (after, i, outChannels) : 0.0f;
    }
    // An empty SampleFormat gives float WAV, so the mixes are not quantised.
    OutputFile file (pair, 2, kSampleRate, {});
    file.write (both.data(), static_cast<std::int64_t> (frames));
    file.commit();
}

bool soxAvailable()
{
    // The shell's command -v succeeds only when sox is found on the PATH; its output is discarded.
    return std::system ("command -v sox >/dev/null 2>&1") == 0;
}

/** The picture shows up to 8 kHz, where the signal and what the effects make of it lie. */
bool spectrogram (const std::filesystem::path& pair, const std::filesystem::path& picture,
                  const std::string& title, int width = 560)
{
    juce::ChildProcess sox;
    // Resampling to 16 kHz puts 8 kHz at the top of the picture; -x and -y set the width and
    // height in pixels, -z a dynamic range of 80 dB, -t the title, -c the caption and -o the PNG.
    const juce::StringArray command { "sox", pair.string(),   "-n", "rate",
                                      "16k", "spectrogram",   "-x", juce::String (width),
                                      "-y",  "129",           "-z", "80",
                                      "-t",  title,           "-c", "zentrobel-render --demo",
                                      "-o",  picture.string() };
    // False when sox cannot start, runs longer than 60 seconds or exits with an error.
    return sox.start (command, juce::ChildProcess::wantStdErr) && sox.waitForProcessToFinish (60000) &&
           sox.getExitCode() == 0;
}
/** Seconds after the signal that each preset's render keeps, and pixels of picture per preset. */
constexpr double kPresetTailSeconds = 1.0;
// Example: a bank of 6 presets gives a picture 660 pixels wide, so each preset gets the same width
// however many there are.
constexpr int kPixelsPerPreset = 110;

/** The signal through each factory preset of the plug-in, the renders one after another as one mono file
    (left to right in the bank's order), drawn as one spectrogram. */
bool drawPresets (const Plugin& plugin, const std::filesystem::path& input,
                  const std::filesystem::path& folder)
{
    const std::string name = plugin.name;
    // The bank is read from one instance, and each preset is then loaded into a fresh instance
    // below, so no state from the previous render carries over.
    const auto bank = plugin.create()->getFactoryPresets();
    std::vector<float> all;
    for (const auto& preset : bank)
    {
        const auto processor = plugin.create();
        processor->loadFactoryPreset (preset);
        RenderJob job;
        job.input = input;
        // One scratch file, overwritten by each preset's render and removed once its samples are
        // taken.
        job.output = folder / (name + "-preset.wav");
        job.tail = { Tail::Mode::fixed, kPresetTailSeconds };
        renderFile (*processor, job);
        int channels = 0;
        const auto output = readAll (job.output, channels);
        // Mixes each frame to mono; the bound stops before a partial frame at the end.
        for (size_t at = 0; at + static_cast<size_t> (channels) <= output.size();
             at += static_cast<size_t> (channels))
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += output[at + static_cast<size_t> (c)];
            all.push_back (sum / static_cast<float> (channels));
        }
        std::error_code ignored;
        std::filesystem::remove (job.output, ignored);
    }

    const auto joined = folder / (name + "-presets.wav");
    {
        // Scoped so the file is committed and closed before sox reads it.
        OutputFile file (joined, 1, kSampleRate, {});
        file.write (all.data(), static_cast<std::int64_t> (all.size()));
        file.commit();
    }
    const auto picture = folder / (name + "-presets.png");
    const bool drawn = spectrogram (joined, picture, name + ": the same signal through each factory preset",
                                    kPixelsPerPreset * static_cast<int> (bank.size()));
    std::error_code ignored;
    std::filesystem::remove (joined, ignored);
    return drawn;
}
} // namespace

int runDemo (const std::filesystem::path& folder, bool verbose)
{
    std::error_code error;
    // The error_code form lets a failure become a RenderError naming the folder.
    std::filesystem::create_directories (folder, error);
    if (error)
        throw RenderError { "cannot create '" + folder.string() + "': " + error.message() };

    const auto input = folder / "input.wav";
    {
        const auto signal = demoSignal();
        OutputFile file (input, 2, kSampleRate, {});
        // The signal is interleaved stereo, so its frame count is half its sample count.
        file.write (signal.data(), static_cast<std::int64_t> (signal.size() / 2));
        file.commit();
    }
    if (verbose)
        std::printf ("wrote %s\n", input.c_str());

    // Checked once; without sox only the audio files are written.
    const bool withPictures = soxAvailable();
    int failures = 0;
    for (const auto& example : examples())
    {
        const auto& plugin = findPlugin (std::string (example.plugin));
        const auto processor = plugin.create();
        // Only printed when verbose, as the equivalent command line; the render itself uses the
        // settings applied in the loop below.
        std::string command = "zentrobel-render " + std::string (example.plugin) + " input.wav " +
                              std::string (example.plugin) + ".wav";
        for (const auto& setting : example.settings)
        {
            // Applied in list order, the order --set arguments would take effect.
            apply (*processor, parseSetting (*processor, setting));
            command += " --set " + setting;
        }
        command += " --tail 2s";

        RenderJob job;
        job.input = input;
        job.output = folder / (std::string (example.plugin) + ".wav");
        // A fixed 2 s tail, the same as the --tail 2s in the printed command, so the render's
        // length does not depend on how long the effect rings.
        job.tail = { Tail::Mode::fixed, kTailSeconds };
        renderFile (*processor, job);
        if (verbose)
            std::printf ("wrote %s   (%s)\n", job.output.c_str(), command.c_str());

        if (!withPictures)
            continue;
        const auto pair = folder / (std::string (example.plugin) + "-before-after.wav");
        const auto picture = folder / (std::string (example.plugin) + ".png");
        writeBeforeAndAfter (input, job.output, pair);
        const bool drawn =
            spectrogram (pair, picture, std::string (example.plugin) + ": before (top), after (bottom)");
        // The pair file is removed whether or not sox succeeded.
        std::filesystem::remove (pair, error);
        if (!drawn)
        {
            std::fprintf (stderr, "zentrobel-render: sox could not draw %s\n", picture.c_str());
            ++failures;
        }
        else if (verbose)
            std::printf ("wrote %s\n", picture.c_str());
    }
    for (const auto& plugin : plugins())
    {
        // Without sox nothing in this loop has work to do, so it stops at once.
        if (!withPictures)
            break;
        const auto picture = folder / (std::string (plugin.name) + "-presets.png");
        if (!drawPresets (plugin, input, folder))
        {
            std::fprintf (stderr, "zentrobel-render: sox could not draw %s\n", picture.c_str());
            ++failures;
        }
        else if (verbose)
            std::printf ("wrote %s\n", picture.c_str());
    }
    if (!withPictures && verbose)
        std::printf ("sox is not installed: no spectrograms\n");
    // Only sox failures are counted here.
    return failures == 0 ? 0 : 1;
}
} // namespace render
