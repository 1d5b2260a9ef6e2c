/*
 * Builds a standalone replayer for the fuzz target: it feeds the bytes of each given file, or of
 * every file under a given folder, to LLVMFuzzerTestOneInput. With --write-seeds it instead saves
 * a few valid state chunks from the plugin's processor as starting inputs. The two paths share no
 * state, and main chooses one by its arguments.
 */
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
/** Runs every file under the given files and folders through the fuzz target, as CI's replay. */
int replay (int argc, char** argv)
{
    int files = 0;
    for (int a = 1; a < argc; ++a)
    {
        // Relative paths are taken from the current working directory; a missing path ends the run
        // with 1 before any later argument is read.
        const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[a]));
        juce::Array<juce::File> inputs;
        if (root.isDirectory())
            inputs = root.findChildFiles (juce::File::findFiles, true);
        else if (root.existsAsFile())
            inputs.add (root);
        else
        {
            std::fprintf (stderr, "%s: no such file or folder\n", argv[a]);
            return 1;
        }
        // Sorting fixes the order, so two runs replay the same sequence.
        inputs.sort();
        for (const auto& input : inputs)
        {
            juce::MemoryBlock bytes;
            input.loadFileAsData (bytes);
            // The path is printed and flushed before the input runs, so if the target crashes the
            // last line of output names the file.
            std::printf ("%s\n", input.getFullPathName().toRawUTF8());
            std::fflush (stdout);
            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            ++files;
        }
    }
    std::printf ("%d inputs replayed\n", files);
    // Returning 1 when nothing was replayed makes an empty folder fail instead of passing.
    return files > 0 ? 0 : 1;
}

/** The chunk with its preset name replaced by the given escaped text and its length field set again. */
juce::MemoryBlock withPresetName (const juce::MemoryBlock& chunk, const char* escaped)
{
    // Takes the XML between the 8 header bytes and the closing zero and swaps an empty presetName
    // for the escaped text; a chunk whose name is not empty keeps its text.
    auto text = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8,
                                        static_cast<int> (chunk.getSize()) - 9)
                    .replace ("presetName=\"\"", juce::String ("presetName=\"") + escaped + "\"");
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The length is written again because the text has grown; writeInt writes little-endian, as
    // the header expects.
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Writes valid chunks into a folder as the fuzzer's seeds: the defaults, random settings and a preset name
    that needs escaping. */
int writeSeeds (const char* folder)
{
    // The framework stays initialised for as long as the processors made below live.
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (folder));
    out.createDirectory();
    // A fixed seed makes the same seed files on every run.
    std::mt19937 random (1);
    for (int seed = 0; seed < 4; ++seed)
    {
        const std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
        for (auto* parameter : p->getParameters())
            if (seed > 0)
                parameter->setValue (static_cast<float> (random() % 1001) / 1000.0f);
        juce::MemoryBlock chunk;
        p->getStateInformation (chunk);
        if (seed == 3)
            chunk = withPresetName (chunk, "&quot;a &amp; b&#233;&lt;&#10;");
        out.getChildFile ("valid-" + juce::String (seed)).replaceWithData (chunk.getData(), chunk.getSize());
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Seed writing needs exactly the flag and one folder; any other call with at least one
    // argument is a replay.
    if (argc == 3 && juce::String (argv[1]) == "--write-seeds")
        return writeSeeds (argv[2]);
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <file or folder>... | --write-seeds <folder>\n", argv[0]);
        return 2;
    }
    return replay (argc, argv);
}
