// The renderer plays a plug-in exactly as a host plays its VST3 build: zthost loads the bundle, sets the
// same normalised values, plays its test signal in blocks of the same size and writes what it heard, and the
// preset a host saves of those settings renders the same.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace render::test
{
namespace
{
/** The bundles the build made, from "name=bundle|name=bundle". */
std::map<std::string, std::string> vst3Bundles()
{
    std::map<std::string, std::string> bundles;
    const std::string list = ZT_VST3_BUNDLES;
    for (size_t at = 0; at < list.size();)
    {
        const auto end = std::min (list.find ('|', at), list.size());
        const auto entry = list.substr (at, end - at);
        bundles[entry.substr (0, entry.find ('='))] = entry.substr (entry.find ('=') + 1);
        at = end + 1;
    }
    return bundles;
}

struct HostCase
{
    const char* plugin;
    std::vector<std::pair<const char*, const char*>> values; // parameter and normalised value
};

class RenderAgainstHost : public ::testing::TestWithParam<HostCase>
{
};

TEST_P (RenderAgainstHost, RendersBitForBitWhatTheVst3BuildPlaysInAHostFromSettingsOrItsPreset)
{
    const auto& row = GetParam();
    const auto bundles = vst3Bundles();
    ASSERT_EQ (bundles.count (row.plugin), 1u) << "no VST3 bundle of " << row.plugin << " was built";
    TestFolder folder;

    std::string hostValues, renderValues;
    for (const auto& [name, value] : row.values)
    {
        hostValues += std::string (" --set ") + name + "=" + value;
        renderValues += std::string (" --set ") + name + "=n:" + value;
    }
    const auto host =
        runCommand (std::string ("'") + ZT_ZTHOST + "' " + shellQuoted (bundles.at (row.plugin)) +
                    hostValues + " --write-audio " + shellQuoted (folder.path));
    ASSERT_EQ (host.exitCode, 0) << host.output;

    const auto render = runRenderer (std::string (row.plugin) + " " + shellQuoted (folder / "input.wav") +
                                     " " + shellQuoted (folder / "render.wav") + renderValues + " --tail 0");
    ASSERT_EQ (render.exitCode, 0) << render.output;

    // The host's own preset of the same settings, as a user would save it, renders the same.
    const auto fromPreset = runRenderer (std::string (row.plugin) + " " + shellQuoted (folder / "input.wav") +
                                         " " + shellQuoted (folder / "preset.wav") + " --tail 0 --preset " +
                                         shellQuoted (folder / "state.vstpreset"));
    ASSERT_EQ (fromPreset.exitCode, 0) << fromPreset.output;

    const auto heard = readAudio (folder / "output.wav");
    for (const auto* name : { "render.wav", "preset.wav" })
    {
        const auto rendered = readAudio (folder / name);
        ASSERT_EQ (rendered.channels, heard.channels) << name;
        ASSERT_EQ (rendered.frames(), heard.frames()) << name;
        size_t differing = 0;
        for (size_t i = 0; i < heard.samples.size(); ++i)
            differing += heard.samples[i] != rendered.samples[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u) << name << ": of " << heard.samples.size() << " samples";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RenderAgainstHost, ::testing::Values (
    HostCase { "brimmel", { { "feedback", "0.3" }, { "p4", "1" }, { "octavevari", "0.5" }, { "wetdry", "0.8" } } },
    HostCase { "lagwell", { { "time", "0.5" }, { "feedback", "0.35" }, { "moddepth", "0.4" }, { "modshape", "0.2" } } },
    HostCase { "tamblor", { { "fliptime", "0.3" }, { "overlap", "0.25" } } }),
    [] (const auto& row) { return std::string (row.param.plugin); });
// clang-format on
} // namespace
} // namespace render::test
