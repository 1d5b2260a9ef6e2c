// zentrobel-render as a user runs it: every row is a command line, the exit status it must give, a piece of
// the one line it must print, and whether the output file may exist afterwards.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace render::test
{
namespace
{
// One row of the command-line table: the arguments follow the renderer's name after filledIn
// expands the placeholders, and outputWritten says whether out.wav must exist after the run.
struct CommandCase
{
    const char* name;
    const char* arguments; // {stereo}, {mono}, {quad}, {garbage}, {missing}, {folder} and {out} are filled in
    int exitCode;
    const char* message; // must appear in what the renderer prints; "" for a quiet success
    bool outputWritten;
};

// clang-format off
const CommandCase kCommandCases[] {
    { "plain_render",          "lagwell {stereo} {out} --set time=250ms --set feedback=60% --set wetdry=40%", 0, "", true },
    { "every_unit_spelling",   "lagwell {stereo} {out} --set time=0.25s --set lowpassfreq=2.5kHz --set hipassfreq=100Hz --set ingain=-6dB --set modshape=ramp+ --set modphase=90deg --set freeze=off", 0, "", true },
    { "normalised_value",      "tamblor {stereo} {out} --set fliptime=n:0.37", 0, "", true },
    { "unknown_parameter",     "lagwell {stereo} {out} --set tiem=250ms", 2, "lagwell has no parameter 'tiem'", false },
    { "above_the_range",       "lagwell {stereo} {out} --set time=20s", 2, "time takes 1 to 10000 ms", false },
    { "below_the_range",       "brimmel {stereo} {out} --set ingain=-21dB", 2, "ingain takes -20 to 20 dB", false },
    { "foreign_unit",          "lagwell {stereo} {out} --set feedback=3Hz", 2, "which takes 0 to 200%", false },
    { "not_a_number",          "tamblor {stereo} {out} --set overlap=lots", 2, "which takes 0 to 100%", false },
    { "normalised_outside",    "tamblor {stereo} {out} --set fliptime=n:1.5", 2, "runs from n:0 to n:1", false },
    { "unknown_shape",         "lagwell {stereo} {out} --set modshape=triangle", 2, "sine, tri, square, ramp+, ramp-, rand", false },
    { "set_without_equals",    "lagwell {stereo} {out} --set time", 2, "--set wants name=value", false },
    { "unknown_plugin",        "wizzle {stereo} {out}", 2, "no plug-in called 'wizzle' (choose brimmel, lagwell, tamblor)", false },
    { "unknown_option",        "tamblor {stereo} {out} --loud", 2, "unknown option '--loud'", false },
    { "missing_output",        "tamblor {stereo}", 2, "missing output file", false },
    { "unknown_file_type",     "tamblor {stereo} {folder}/out.mp3", 2, "cannot tell the file type", false },
    { "bits_of_no_size",       "tamblor {stereo} {out} --bits 12", 2, "--bits takes 16 or 24", false },
    { "bits_for_ogg",          "tamblor {stereo} {folder}/out.ogg --bits 16", 2, "Ogg Vorbis has no sample size", false },
    { "bad_tail",              "tamblor {stereo} {out} --tail forever", 2, "--tail takes auto, 0 or a length", false },
    { "bad_tempo",             "tamblor {stereo} {out} --tempo 0", 2, "--tempo takes 20 to 999", false },
    { "block_of_none",         "tamblor {stereo} {out} --block 0", 2, "--block takes a whole number of samples from 1 to 65536, not '0'", false },
    { "block_too_long",        "lagwell {stereo} {out} --block 65537", 2, "--block takes a whole number of samples from 1 to 65536", false },
    { "block_in_pieces",       "lagwell {stereo} {out} --block 12.5", 2, "--block takes a whole number of samples", false },
    { "block_without_size",    "lagwell {stereo} {out} --block", 2, "--block needs a block size in samples", false },
    { "bad_seed",              "brimmel {stereo} {out} --seed -1", 2, "--seed takes a whole number", false },
    { "seed_without_generator","lagwell {stereo} {out} --seed 3", 2, "lagwell has no generator to seed", false },
    { "midi_to_a_deaf_plugin", "tamblor {stereo} {out} --midi {garbage}", 2, "tamblor takes no MIDI", false },
    { "midi_file_unreadable",  "brimmel {stereo} {out} --midi {garbage}", 1, "is not a standard MIDI file", false },
    { "preset_unreadable",     "tamblor {stereo} {out} --preset {missing}", 2, "cannot read preset", false },
    { "preset_not_a_chunk",    "tamblor {stereo} {out} --preset {garbage}", 2, "neither a state chunk nor a VST3 preset", false },
    { "factory_preset",        "lagwell {stereo} {out} --preset 'dub ECHO' --set wetdry=30%", 0, "", true },
    { "factory_preset_unknown","lagwell {stereo} {out} --preset 'Dub echoes'", 2, "nor a factory preset of lagwell of that name", false },
    { "input_missing",         "tamblor {missing} {out}", 1, "no such file", false },
    { "input_not_audio",       "tamblor {garbage} {out}", 1, "cannot read", false },
    { "input_a_folder",        "tamblor {folder} {out}", 1, "not a file", false },
    { "too_many_channels",     "lagwell {quad} {out}", 1, "lagwell takes 1 in 1 out or 2 in 2 out, not 4 input channels", false },
    { "writing_over_input",    "tamblor {stereo} {stereo}", 2, "never writes over it", false },
    { "several_without_folder","tamblor {stereo} {mono} {out}", 2, "several input files need --out-dir", false },
};
// clang-format on

class RenderCommandLine : public ::testing::TestWithParam<CommandCase>
{
protected:
    void SetUp() override
    {
        // Each test writes fresh inputs: 4800 frames (0.1 s at 48 kHz) of noise in one, two and
        // four channels, plus a text file with a .wav name for the unreadable cases.
        writeAudio (folder / "stereo.wav", noise (2, 48000.0, 4800));
        writeAudio (folder / "mono.wav", noise (1, 48000.0, 4800));
        writeAudio (folder / "quad.wav", noise (4, 48000.0, 4800));
        std::ofstream (folder / "garbage.wav") << "RIFF? no, just some words pretending to be a file";
    }

    // Replaces every occurrence of each placeholder with its shell-quoted path, one placeholder at
    // a time. The text is rebuilt from the end of each match, so an inserted value is not searched
    // again for the same field; '{stereo} {out}' becomes the quoted stereo.wav path, a space and
    // the quoted out.wav path.
    std::string filledIn (std::string text) const
    {
        // missing.wav is never written, so it stands for an absent file; {folder} is the folder
        // itself, used both as a bad input and as a prefix for other names.
        const std::pair<std::string, std::string> fields[] {
            { "{stereo}", shellQuoted (folder / "stereo.wav") },
            { "{mono}", shellQuoted (folder / "mono.wav") },
            { "{quad}", shellQuoted (folder / "quad.wav") },
            { "{garbage}", shellQuoted (folder / "garbage.wav") },
            { "{missing}", shellQuoted (folder / "missing.wav") },
            { "{out}", shellQuoted (folder / "out.wav") },
            { "{folder}", shellQuoted (folder.path) },
        };
        for (const auto& [field, value] : fields)
        {
            std::string filled;
            size_t from = 0;
            for (auto at = text.find (field); at != std::string::npos; at = text.find (field, from))
            {
                filled.append (text, from, at - from).append (value);
                from = at + field.size();
            }
            // Appends what follows the last match; with no match filled is empty and the whole
            // text is copied back.
            text = filled.append (text, from);
        }
        return text;
    }

    // A fixture object exists per test, so each row gets its own folder and every placeholder
    // points into it.
    TestFolder folder;
};

TEST_P (RenderCommandLine, ExitsAndSaysAsExpectedAndLeavesNoPartialOutput)
{
    const auto& row = GetParam();
    // The input's samples before the run, so rows that name it as output can show it was left
    // untouched.
    const auto before = readAudio (folder / "stereo.wav").samples;

    const auto result = runRenderer (filledIn (row.arguments));

    EXPECT_EQ (result.exitCode, row.exitCode) << result.output;
    // An empty expected message means the run must print nothing; otherwise the message must
    // appear and the output must be exactly one line.
    if (*row.message == '\0')
        EXPECT_EQ (result.output, "");
    else
    {
        EXPECT_NE (result.output.find (row.message), std::string::npos) << result.output;
        EXPECT_EQ (std::count (result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    }
    // out.wav is checked even when a row names another output, as unknown_file_type does, so such
    // rows expect it absent.
    EXPECT_EQ (std::filesystem::exists (folder / "out.wav"), row.outputWritten);
    // A name containing .partial would be a temporary output left behind by a refused or failed
    // render.
    for (const auto& name : folder.fileNames())
        EXPECT_EQ (name.find (".partial"), std::string::npos) << "left behind: " << name;
    EXPECT_EQ (readAudio (folder / "stereo.wav").samples, before) << "the input changed";
}

// Each row becomes its own test, named by its name field.
INSTANTIATE_TEST_SUITE_P (Table, RenderCommandLine, ::testing::ValuesIn (kCommandCases),
                          [] (const auto& row) { return std::string (row.param.name); });

//==============================================================================
struct ChannelCase
{
    const char* plugin;
    int inputs;
    int outputs;
    const char* settings; // all effect and no dry signal where the plug-in mixes them
};

class RenderChannels : public ::testing::TestWithParam<ChannelCase>
{
};

/** The left input carries a signal and the right one silence, so a render that mixes or swaps channels
    shows (the saturators in the feedback paths add an offset of 1e-6, no more). A plug-in that makes stereo
    of mono gives the mono input to both sides. */
TEST_P (RenderChannels, KeepsEachChannelToItself)
{
    const auto& row = GetParam();
    TestFolder folder;
    // One second at 48 kHz: 48000 frames per channel.
    auto input = noise (row.inputs, 48000.0, 48000);
    // Zeroes the right channel of the interleaved buffer: frame i's right sample sits at i * 2 +
    // 1.
    if (row.inputs == 2)
        for (std::int64_t i = 0; i < input.frames(); ++i)
            input.samples[static_cast<size_t> (i * 2 + 1)] = 0.0f;
    writeAudio (folder / "in.wav", input);

    // --tail 0 keeps the output at the input's length, which the frame check below relies on.
    const auto result = runRenderer (std::string (row.plugin) + " " + shellQuoted (folder / "in.wav") + " " +
                                     shellQuoted (folder / "out.wav") + " --tail 0 " + row.settings);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto output = readAudio (folder / "out.wav");
    ASSERT_EQ (output.channels, row.outputs);
    EXPECT_EQ (output.frames(), input.frames());
    // Peak absolute value per channel over the whole output.
    std::vector<float> peak (static_cast<size_t> (output.channels), 0.0f);
    for (std::int64_t i = 0; i < output.frames(); ++i)
        for (int c = 0; c < output.channels; ++c)
            peak[static_cast<size_t> (c)] =
                std::max (peak[static_cast<size_t> (c)], std::abs (output.at (i, c)));
    EXPECT_GT (peak[0], 0.01f);
    // Mono-out rows check only the left side. A silent stereo right input must stay below 1e-5,
    // which leaves room for the 1e-6 offset; a mono input must reach both sides.
    if (row.outputs == 2)
    {
        if (row.inputs == 2)
            EXPECT_LT (peak[1], 1.0e-5f) << "the silent right input made sound";
        else
            EXPECT_GT (peak[1], 0.01f) << "the mono input did not reach the right output";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RenderChannels, ::testing::Values (
    ChannelCase { "brimmel", 1, 2, "--set wetdry=100%" }, ChannelCase { "brimmel", 2, 2, "--set wetdry=100%" },
    ChannelCase { "lagwell", 1, 1, "--set wetdry=100%" }, ChannelCase { "lagwell", 2, 2, "--set wetdry=100%" },
    ChannelCase { "tamblor", 1, 1, "--set fliptime=0.2s" }, ChannelCase { "tamblor", 2, 2, "--set fliptime=0.2s" }),
    [] (const auto& row) { return std::string (row.param.plugin) + "_" + std::to_string (row.param.inputs) + "_in"; });
// clang-format on

//==============================================================================
/** A preset saved with --set values renders exactly what the same --set values render, for every plug-in. */
TEST (RenderPresets, SavedPresetRendersBitForBitLikeTheSettingsItWasSavedFrom)
{
    // The settings mix units, switches and a normalised value, so the saved chunk must carry each
    // kind.
    const std::pair<const char*, const char*> settings[] {
        { "brimmel", "--set time=0.5s --set feedback=40% --set p3=on --set p10=on --set octavevari=1 --set "
                     "reversal=n:0.3" },
        { "lagwell",
          "--set time=120ms --set feedback=70% --set modshape=tri --set moddepth=25% --set twohead=on" },
        { "tamblor", "--set fliptime=250ms --set overlap=35% --set outgain=-3dB" },
    };
    for (const auto& [plugin, values] : settings)
    {
        TestFolder folder;
        writeAudio (folder / "in.wav", noise (2, 44100.0, 44100));
        const auto in = shellQuoted (folder / "in.wav");
        const auto common = std::string (plugin) + " " + in + " ";

        // One run both renders with the settings and saves them; the second loads only the preset;
        // the third uses neither, to prove the settings change the sound.
        const auto direct = runRenderer (common + shellQuoted (folder / "direct.wav") + " " + values +
                                         " --tail 1s --save-preset " + shellQuoted (folder / "p.ztstate"));
        ASSERT_EQ (direct.exitCode, 0) << direct.output;
        const auto viaPreset = runRenderer (common + shellQuoted (folder / "preset.wav") +
                                            " --tail 1s --preset " + shellQuoted (folder / "p.ztstate"));
        ASSERT_EQ (viaPreset.exitCode, 0) << viaPreset.output;
        const auto fresh = runRenderer (common + shellQuoted (folder / "fresh.wav") + " --tail 1s");
        ASSERT_EQ (fresh.exitCode, 0) << fresh.output;

        EXPECT_EQ (readAudio (folder / "direct.wav").samples, readAudio (folder / "preset.wav").samples)
            << plugin;
        EXPECT_NE (readAudio (folder / "direct.wav").samples, readAudio (folder / "fresh.wav").samples)
            << plugin << ": the settings made no difference, so the comparison proves nothing";
    }
}

TEST (RenderPresets, PresetOfAnotherPluginIsRefusedByName)
{
    TestFolder folder;
    // With no audio files named, the run only writes the preset.
    const auto save = runRenderer ("lagwell --save-preset " + shellQuoted (folder / "delay.ztstate"));
    ASSERT_EQ (save.exitCode, 0) << save.output;

    // Loading lagwell's state into tamblor must give status 2, and the message names the plug-in
    // recorded in the state, 'delay'.
    const auto load = runRenderer ("tamblor --list --preset " + shellQuoted (folder / "delay.ztstate"));
    EXPECT_EQ (load.exitCode, 2);
    EXPECT_NE (load.output.find ("it holds the state of 'delay', not of tamblor"), std::string::npos)
        << load.output;
}

/** A VST3 preset as hosts save them: the header, the plug-in's state as the component's data, the chunk list.
 */
std::string vst3PresetAround (const std::string& componentState, const std::string& classId)
{
    // Writes 'VST3', a 4-byte version of 1, the 32-character class ID and an 8-byte offset to the
    // chunk list, then the component state from byte 48, then 'List', a count of 1 and one 'Comp'
    // entry giving offset 48 and the state's size.
    std::string preset = "VST3";
    // Appends the low bytes of value, least significant first; put (1, 4) appends 01 00 00 00.
    const auto put = [&preset] (std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            preset += static_cast<char> ((value >> (8 * i)) & 0xff);
    };
    put (1, 4);
    preset += classId;
    // 48 = 4 magic + 4 version + 32 class ID + 8 offset, so the list starts right after the state;
    // a 100-byte state puts it at 148.
    const auto listOffset = 48 + componentState.size();
    put (listOffset, 8);
    preset += componentState;
    preset += "List";
    put (1, 4);
    preset += "Comp";
    put (48, 8);
    put (componentState.size(), 8);
    return preset;
}

/** The class IDs of two of the VST3 builds: the framework's two words, the maker's code, the plug-in's. */
constexpr const char* kTamblorClassId = "ABCDEF019182FAEB5A5452425A746272";
constexpr const char* kLagwellClassId = "ABCDEF019182FAEB5A5452425A6C6777";

TEST (RenderPresets, Vst3PresetOfTheChunkLoadsLikeTheChunk)
{
    TestFolder folder;
    // Saves tamblor's state with two values changed, so the listing can show they were read from
    // the preset.
    ASSERT_EQ (runRenderer ("tamblor --set fliptime=0.3s --set overlap=40% --save-preset " +
                            shellQuoted (folder / "chunk.ztstate"))
                   .exitCode,
               0);
    auto chunk = fileContents (folder / "chunk.ztstate");
    // The VST3 preset wraps the chunk followed by extra bytes, so the renderer must find the
    // plug-in's state inside component data that carries more.
    chunk += "JUCEPrivateData and more bytes a format client may append";
    std::ofstream (folder / "host.vstpreset", std::ios::binary) << vst3PresetAround (chunk, kTamblorClassId);

    const auto fromChunk = runRenderer ("tamblor --list --preset " + shellQuoted (folder / "chunk.ztstate"));
    const auto fromVst3 = runRenderer ("tamblor --list --preset " + shellQuoted (folder / "host.vstpreset"));
    ASSERT_EQ (fromVst3.exitCode, 0) << fromVst3.output;
    // Both listings must match, and fliptime's 0.30 s shows the values came from the preset rather
    // than the defaults.
    EXPECT_EQ (fromVst3.output, fromChunk.output);
    EXPECT_NE (fromVst3.output.find ("0.30 s"), std::string::npos) << fromVst3.output;
}

/** A damaged VST3 preset, or one of another plug-in, is refused with one line and nothing rendered. */
TEST (RenderPresets, DamagedOrForeignVst3PresetIsRefused)
{
    TestFolder folder;
    writeAudio (folder / "in.wav", noise (2, 48000.0, 4800));
    ASSERT_EQ (runRenderer ("tamblor --save-preset " + shellQuoted (folder / "chunk.ztstate")).exitCode, 0);
    const auto whole = vst3PresetAround (fileContents (folder / "chunk.ztstate"), kTamblorClassId);

    // Cutting 10 bytes ends the file inside the list's last entry; cutting at 60 ends it 12 bytes
    // into the state, with the list offset past the end; the third is whole but carries lagwell's
    // class ID.
    const std::pair<std::string, std::string> cases[] {
        { whole.substr (0, whole.size() - 10), "it is a damaged VST3 preset" },
        { whole.substr (0, 60), "it is a damaged VST3 preset" },
        { vst3PresetAround (fileContents (folder / "chunk.ztstate"), kLagwellClassId),
          "it is the VST3 preset of another plug-in" },
    };
    for (const auto& [contents, message] : cases)
    {
        // Each case replaces p.vstpreset whole before its run.
        std::ofstream (folder / "p.vstpreset", std::ios::binary | std::ios::trunc) << contents;
        const auto result = runRenderer ("tamblor " + shellQuoted (folder / "in.wav") + " " +
                                         shellQuoted (folder / "out.wav") + " --preset " +
                                         shellQuoted (folder / "p.vstpreset"));
        EXPECT_EQ (result.exitCode, 2) << result.output;
        EXPECT_NE (result.output.find (message), std::string::npos) << result.output;
        EXPECT_EQ (std::count (result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        // Each refused case must leave no out.wav, so none may be left from an earlier case.
        EXPECT_FALSE (std::filesystem::exists (folder / "out.wav"));
    }
}

//==============================================================================
struct RepeatCase
{
    const char* plugin;
    const char* first;
    const char* second;
    // Whether the two renders must match sample for sample (true) or must differ (false).
    bool equal;
};

// clang-format off
const RepeatCase kRepeatCases[] {
    // brimmel's grains come from a generator that starts where --seed says (0 without it).
    { "brimmel", "--seed 5 --set density=150%", "--seed 5 --set density=150%", true },
    { "brimmel", "--seed 5 --set density=150%", "--seed 6 --set density=150%", false },
    { "brimmel", "--set density=150%", "--seed 0 --set density=150%", true },
    // lagwell's random shape starts from the same seed in every run of the renderer.
    { "lagwell", "--set modshape=rand --set moddepth=60%", "--set modshape=rand --set moddepth=60%", true },
    // The tempo reaches a tempo-locked plug-in through the play head, and nothing else.
    { "tamblor", "--set tempolock=on --tempo 90", "--set tempolock=on --tempo 150", false },
    { "tamblor", "--tempo 90", "--tempo 150", true },
    { "lagwell", "--set timetempolock=on --set feedback=50% --tempo 90", "--set timetempolock=on --set feedback=50% --tempo 150", false },
    // The block size a host plays reaches the plug-in: 512 unless --block says otherwise.
    { "lagwell", "--set moddepth=60%", "--set moddepth=60% --block 512", true },
    { "lagwell", "--set moddepth=60% --block 64", "--set moddepth=60% --block 4096", false },
    { "tamblor", "--set fliptime=0.3s --block 1", "--set fliptime=0.3s --block 10000", true },
};
// clang-format on

TEST (RenderRepeatability, SeedTempoAndBlockSizeDecideTheRenderAndNothingElseVaries)
{
    TestFolder folder;
    writeAudio (folder / "in.wav", noise (2, 48000.0, 48000));
    for (const auto& row : kRepeatCases)
    {
        // Renders the shared input with a 1 s tail into the named file and returns its samples; a
        // nonzero exit records a failure without stopping the loop.
        const auto render = [&] (const char* arguments, const char* name)
        {
            const auto result =
                runRenderer (std::string (row.plugin) + " " + shellQuoted (folder / "in.wav") + " " +
                             shellQuoted (folder / name) + " --tail 1s " + arguments);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return readAudio (folder / name).samples;
        };
        // Passes when the renders' equality matches the row, so a row with equal false demands
        // that the differing option changes the sound.
        EXPECT_EQ (render (row.first, "a.wav") == render (row.second, "b.wav"), row.equal)
            << row.plugin << " " << row.first << " against " << row.second;
    }
}

//==============================================================================
struct ContainerCase
{
    // The output's name; its extension, in any letter case as OUT.WAV shows, picks the container.
    const char* name;
    const char* arguments;
    int format; // libsndfile's container and sample format
};

// clang-format off
const ContainerCase kContainerCases[] {
    { "out.wav",  "",          SF_FORMAT_WAV | SF_FORMAT_FLOAT },
    { "out.wav",  "--bits 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
    { "out.wav",  "--bits 24", SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
    { "out.aiff", "",          SF_FORMAT_AIFF | SF_FORMAT_FLOAT },
    { "out.aif",  "--bits 16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
    { "out.flac", "",          SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
    { "out.flac", "--bits 16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },
    { "out.ogg",  "",          SF_FORMAT_OGG | SF_FORMAT_VORBIS },
    { "OUT.WAV",  "",          SF_FORMAT_WAV | SF_FORMAT_FLOAT },
};
// clang-format on

/** The output's container follows its name; its samples are float unless --bits asks for integers. */
TEST (RenderContainers, OutputTypeFollowsTheNameAndSamplesFollowBits)
{
    TestFolder folder;
    writeAudio (folder / "in.wav", noise (1, 44100.0, 44100));
    for (const auto& row : kContainerCases)
    {
        const auto result = runRenderer ("tamblor " + shellQuoted (folder / "in.wav") + " " +
                                         shellQuoted (folder / row.name) + " --tail 0 " + row.arguments);
        ASSERT_EQ (result.exitCode, 0) << row.name << " " << row.arguments << ": " << result.output;

        // The file is opened only to fill info and closed at once; the checks below read info.
        SF_INFO info {};
        SNDFILE* file = sf_open ((folder / row.name).c_str(), SFM_READ, &info);
        ASSERT_NE (file, nullptr) << row.name;
        sf_close (file);
        // The masks keep the container and sample-format bits and drop the byte-order bits.
        EXPECT_EQ (info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), row.format)
            << row.name << " " << row.arguments;
        EXPECT_EQ (info.channels, 1);
        EXPECT_EQ (info.samplerate, 44100);
        // --tail 0 keeps the length at the input's 44100 frames in every container.
        EXPECT_EQ (info.frames, 44100) << row.name;
        // Removed after each row, since out.wav, out.flac and out.aif names recur with different
        // --bits.
        std::filesystem::remove (folder / row.name);
    }
}

//==============================================================================
/** The demo needs no input: the built-in signal (4 s of notes, 1 s of silence), each plug-in's render of it
    with a 2 s tail, and with sox (which the install script brings) a picture of each. */
TEST (RenderDemo, WritesTheSignalEachRenderAndAPictureOfEach)
{
    TestFolder folder;
    // With --quiet and --out-dir the demo writes into the folder and prints nothing.
    const auto result = runRenderer ("--demo --quiet --out-dir " + shellQuoted (folder.path));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.output, "");

    // 5 s at 48 kHz: 4 s of notes and 1 s of silence.
    EXPECT_EQ (readAudio (folder / "input.wav").frames(), 5 * 48000);
    for (const std::string plugin : { "brimmel", "lagwell", "tamblor" })
    {
        const auto render = readAudio (folder / (plugin + ".wav"));
        // 7 s: the 5 s signal plus the 2 s tail.
        EXPECT_EQ (render.frames(), 7 * 48000) << plugin;
        // The largest sample value, not the absolute peak, must exceed 0.05.
        EXPECT_GT (*std::max_element (render.samples.begin(), render.samples.end()), 0.05f) << plugin;
        const auto picture = folder / (plugin + ".png");
        ASSERT_TRUE (std::filesystem::exists (picture)) << plugin;
        // More than 5000 bytes, so an empty or near-empty picture fails.
        EXPECT_GT (std::filesystem::file_size (picture), 5000u) << plugin;
    }
}

//==============================================================================
TEST (RenderFolders, EveryInputLandsInTheFolderAndOneBadInputFailsOnlyItself)
{
    TestFolder folder;
    writeAudio (folder / "a.wav", noise (2, 48000.0, 4800));
    writeAudio (folder / "b.flac", noise (1, 48000.0, 4800)); // no float in FLAC: written with 24 bits
    std::ofstream (folder / "c.wav") << "not audio";
    {
        // A type the renderer reads but does not write: its output becomes WAV.
        SF_INFO info { 0, 48000, 1, SF_FORMAT_AU | SF_FORMAT_FLOAT, 0, 0 };
        // 4800 frames of mono float noise written straight through libsndfile.
        SNDFILE* file = sf_open ((folder / "d.au").c_str(), SFM_WRITE, &info);
        ASSERT_NE (file, nullptr);
        const auto samples = noise (1, 48000.0, 4800).samples;
        sf_writef_float (file, samples.data(), 4800);
        sf_close (file);
    }

    // The unreadable c.wav comes second, so the two files after it show that one failure does not
    // stop the rest.
    const auto result =
        runRenderer ("tamblor " + shellQuoted (folder / "a.wav") + " " + shellQuoted (folder / "c.wav") +
                     " " + shellQuoted (folder / "b.flac") + " " + shellQuoted (folder / "d.au") +
                     " --tail 0 --out-dir " + shellQuoted (folder / "out"));

    // Status 1 for the run, with the failing file named, while the three good inputs each keep
    // their 4800 frames.
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.output.find ("c.wav"), std::string::npos) << result.output;
    EXPECT_EQ (readAudio (folder / "out/a.wav").frames(), 4800);
    EXPECT_EQ (readAudio (folder / "out/b.flac").frames(), 4800);
    // d.au comes out as d.wav: the same name with the extension changed.
    EXPECT_EQ (readAudio (folder / "out/d.wav").frames(), 4800);
    EXPECT_FALSE (std::filesystem::exists (folder / "out/c.wav"));
}

/** The line of --list that describes the parameter. */
std::string listLine (const std::string& listing, const std::string& name)
{
    // Walks the listing line by line; a last line without a newline makes find return npos, which
    // ends the walk.
    for (size_t at = 0; at < listing.size();)
    {
        const auto end = listing.find ('\n', at);
        const auto line = listing.substr (at, end - at);
        // rfind from position 0 is a prefix test; the trailing space keeps a name from matching a
        // longer name that starts with it.
        if (line.rfind (name + " ", 0) == 0)
            return line;
        at = end == std::string::npos ? listing.size() : end + 1;
    }
    // Empty when no line starts with the name, so each find in the test then fails.
    return {};
}

TEST (RenderList, ShowsEveryParameterWithRangeDefaultAndTheValueSet)
{
    // Sets two values so the listing shows each next to its range and default; time should show
    // 250.00 ms where its default shows 79.4 ms.
    const auto result = runRenderer ("brimmel --list --set time=250ms --set p4=on");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Pieces each parameter's line must contain: its range, its default and, where one was set or
    // applies, the current value with two decimals.
    const std::pair<const char*, std::vector<const char*>> expected[] {
        { "time", { "10 to 10000 ms", "79.4 ms", "250.00 ms" } },
        { "p4", { "off or on", "off", " on " } },
        { "filterfreq", { "20 to 20000 Hz", "20000 Hz", "20000.00 Hz" } },
        { "octave", { "-4 to 4 oct", "0 oct" } },
    };
    for (const auto& [name, pieces] : expected)
        for (const auto* piece : pieces)
            EXPECT_NE (listLine (result.output, name).find (piece), std::string::npos)
                << name << " lacks '" << piece << "':\n"
                << result.output;
    // The parameters (a heading and 30 rows), a blank line, then the factory presets.
    const auto table = result.output.substr (0, result.output.find ("\n\n") + 1);
    EXPECT_EQ (std::count (table.begin(), table.end(), '\n'), 31) << result.output;
    // The presets section must follow straight after the blank line, with Default first.
    EXPECT_NE (result.output.find ("\n\nfactory presets (--preset NAME):\n  Default "), std::string::npos)
        << result.output;
}
} // namespace
} // namespace render::test
