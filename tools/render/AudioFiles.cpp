/*
 * Reads and writes audio files through libsndfile. InputFile opens a file and hands back
 * interleaved float frames until the end. OutputFile picks the container from a table keyed by the
 * target's lowercased extension, and the sample subtype from that row and the requested bit size.
 * It writes into a hidden temporary file beside the target; commit() closes it and renames it over
 * the target, and destruction without commit removes it. Integer output is dithered, rounded and
 * clipped here, with clipped samples counted, so libsndfile only stores the integers it is given.
 */
#include "tools/render/AudioFiles.h"

#include "tools/render/Plugins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unistd.h>

namespace render
{
namespace
{
// One row of the extension table: the libsndfile major format to open with, and which sample sizes
// that container takes.
struct Container
{
    std::string_view extension;
    int format;
    bool holdsFloat;  // float samples; otherwise integers, 24 bits unless asked for 16
    bool hasBitDepth; // false for lossy containers, whose size is not the user's to choose
};

constexpr std::array kContainers {
    Container { ".wav", SF_FORMAT_WAV, true, true },
    Container { ".flac", SF_FORMAT_FLAC, false, true },
    Container { ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, false },
    Container { ".aif", SF_FORMAT_AIFF, true, true },
    Container { ".aiff", SF_FORMAT_AIFF, true, true },
};

const Container* findContainer (const std::filesystem::path& target)
{
    // Lowercased so "Take.WAV" finds the ".wav" row; an empty or unknown extension matches no row
    // and gives nullptr.
    auto extension = target.extension().string();
    std::transform (extension.begin(), extension.end(), extension.begin(),
                    [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    for (const auto& container : kContainers)
        if (extension == container.extension)
            return &container;
    return nullptr;
}

const Container& containerFor (const std::filesystem::path& target)
{
    if (const auto* container = findContainer (target))
        return *container;
    throw RenderError { "cannot tell the file type of '" + target.string() +
                        "': name it .wav, .flac, .ogg, .aif or .aiff" };
}

int subtypeFor (const Container& container, std::optional<int> bits)
{
    // Ogg's format already carries its Vorbis subtype, so 0 is returned and the OR in the
    // constructor leaves that format unchanged.
    if ((container.format & SF_FORMAT_SUBMASK) != 0)
        return 0;
    // Example: .wav with no bits gives float, .flac with no bits gives 24-bit PCM, and .aif with
    // 16 gives 16-bit PCM.
    if (!bits && container.holdsFloat)
        return SF_FORMAT_FLOAT;
    return bits.value_or (24) == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
}

/** The sample size written, for containers with integer samples: what was asked, or 24 bits. */
std::optional<int> integerBits (const Container& container, std::optional<int> bits)
{
    // Ogg, written as floats, and float output get no size; FLAC without a requested size is still
    // quantised here, to 24 bits.
    if (!container.hasBitDepth || (!bits && container.holdsFloat))
        return std::nullopt;
    return bits.value_or (24);
}
} // namespace

InputFile::InputFile (const std::filesystem::path& pathToRead)
    : path (pathToRead)
{
    std::error_code error;
    // Checked before sf_open, with the error_code overloads so a failed lookup gives this message
    // instead of a filesystem exception; the exists() check tells a directory apart from a missing
    // path.
    if (!std::filesystem::is_regular_file (path, error))
        throw RenderError { "cannot read '" + path.string() +
                            "': " + (std::filesystem::exists (path, error) ? "not a file" : "no such file") };
    file = sf_open (path.c_str(), SFM_READ, &info);
    // With no handle, sf_strerror reports why the last sf_open failed.
    if (file == nullptr)
        throw RenderError { "cannot read '" + path.string() + "': " + sf_strerror (nullptr) };
}

InputFile::~InputFile()
{
    if (file != nullptr)
        sf_close (file);
}

std::int64_t InputFile::read (float* interleaved, std::int64_t numFrames)
{
    // A count below numFrames alone does not tell the end of the file from a failure, so the
    // handle's error state is checked as well.
    const auto got = sf_readf_float (file, interleaved, numFrames);
    if (sf_error (file) != SF_ERR_NO_ERROR)
        throw RenderError { "cannot read '" + path.string() + "': " + sf_strerror (file) };
    return got;
}

bool OutputFile::knowsContainer (const std::filesystem::path& target)
{
    return findContainer (target) != nullptr;
}

void OutputFile::checkTarget (const std::filesystem::path& target, SampleFormat format)
{
    // Throws for an unknown extension; Ogg with an explicit bit size is refused, so a requested
    // size is never silently ignored.
    const auto& container = containerFor (target);
    if (format.bits && !container.hasBitDepth)
        throw RenderError { "--bits does not apply to '" + target.string() +
                            "': Ogg Vorbis has no sample size" };
}

OutputFile::OutputFile (const std::filesystem::path& targetToWrite, int channels, double sampleRate,
                        SampleFormat format)
    : target (targetToWrite)
    , numChannels (channels)
{
    checkTarget (target, format);
    const auto& container = containerFor (target);
    // Left empty for float or Ogg output, which write() then passes through as floats.
    bits = integerBits (container, format.bits);

    SF_INFO info {};
    info.channels = channels;
    // libsndfile takes a whole number of hertz, so 44100.4 becomes 44100.
    info.samplerate = static_cast<int> (std::lround (sampleRate));
    info.format = container.format | subtypeFor (container, format.bits);
    // Refuses a rate or channel count the chosen container cannot hold before any file is created.
    if (!sf_format_check (&info))
        throw RenderError { "cannot write '" + target.string() + "' at " + std::to_string (info.samplerate) +
                            " Hz with " + std::to_string (channels) + " channels" };

    // Beside the target, so the final rename stays within one file system; hidden, and named so a reader
    // sees what it is if a crash leaves it behind.
    const auto directory = target.has_parent_path() ? target.parent_path() : std::filesystem::path (".");
    // Example: target "out/mix.wav" written by process 4321 gives "out/.mix.wav.partial-4321".
    temporary = directory /
                (std::string (".") + target.filename().string() + ".partial-" + std::to_string (::getpid()));
    file = sf_open (temporary.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw RenderError { "cannot write '" + target.string() + "': " + sf_strerror (nullptr) };
    // Floats beyond full scale stay as they are in float files; integer files are clipped below, counted.
    sf_command (file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    // The peak chunk carries the time of writing; without it the same render gives the same bytes.
    sf_command (file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

OutputFile::~OutputFile()
{
    // file is still open only when commit() has not run, so only unfinished output has its
    // temporary removed here.
    if (file != nullptr)
    {
        sf_close (file);
        std::error_code ignored;
        std::filesystem::remove (temporary, ignored);
    }
}

void OutputFile::write (const float* interleaved, std::int64_t numFrames)
{
    const auto count = static_cast<size_t> (numFrames) * static_cast<size_t> (numChannels);
    sf_count_t written = 0;
    if (!bits)
    {
        written = sf_writef_float (file, interleaved, numFrames);
    }
    else
    {
        // Triangular dither of one step at the target size, then rounding; the integers go to the file
        // left-aligned in 32 bits, so nothing but this rounding touches them.
        const double scale = std::ldexp (1.0, *bits - 1);
        // Example at 16 bits: scale is 32768, so the range is -32768 to 32767; a full-scale 1.0
        // rounds to about 32768, goes past highest, is counted and clamped to 32767.
        const double highest = scale - 1.0;
        // The difference of two draws, each scaled by the generator's maximum, stays within one
        // step either way with a triangular spread; the generator starts from a fixed seed, so the
        // same input gives the same bytes.
        const double step = 1.0 / static_cast<double> (std::minstd_rand::max());
        // Reused from call to call; sized to this block's frames times channels.
        quantised.resize (count);
        for (size_t i = 0; i < count; ++i)
        {
            const double noise = (static_cast<double> (dither()) - static_cast<double> (dither())) * step;
            double value = std::round (static_cast<double> (interleaved[i]) * scale + noise);
            if (value > highest || value < -scale)
            {
                ++clipped;
                value = std::clamp (value, -scale, highest);
            }
            // The shift is 16 for 16 bits and 8 for 24 bits, so 32767 at 16 bits becomes
            // 2147418112 and the whole clamped range fits in an int.
            quantised[i] = static_cast<int> (value) * (1 << (32 - *bits));
        }
        written = sf_writef_int (file, quantised.data(), numFrames);
    }
    // Anything short of every frame counts as failure; the destructor then removes the temporary
    // file.
    if (written != numFrames)
        throw RenderError { "cannot write '" + target.string() + "': " + sf_strerror (file) };
}

void OutputFile::commit()
{
    // Closing writes the header fields that depend on the final length, so some failures only show
    // up here. Clearing file afterwards keeps the destructor from closing again or deleting the
    // file.
    const auto result = sf_close (file);
    file = nullptr;
    std::error_code error;
    if (result != 0)
    {
        std::filesystem::remove (temporary, error);
        throw RenderError { "cannot write '" + target.string() + "': " + sf_error_number (result) };
    }
    // Both paths share a directory, and an existing file under the target's name is replaced by
    // the rename.
    std::filesystem::rename (temporary, target, error);
    if (error)
    {
        std::filesystem::remove (temporary, error);
        throw RenderError { "cannot write '" + target.string() + "': " + error.message() };
    }
}
} // namespace render
