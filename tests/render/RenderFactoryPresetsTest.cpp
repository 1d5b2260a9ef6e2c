// zentrobel-render --preset NAME: every factory preset of every plug-in, by name, leaves exactly its values
// (as the panel would store them) and its name in the state the renderer then saves; --list shows the bank.

#include "RenderTestSupport.h"
#include "tests/support/ChunkAttributes.h"

#include "tools/render/Plugins.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <regex>

namespace render::test
{
namespace
{
using zt::test::attributesOf;

std::string quotedName (const char* name)
{
    std::string quoted = "'";
    quoted.append (name).append ("'");
    return quoted;
}
} // namespace

TEST (RenderFactoryPresets, EachByNameLeavesExactlyItsValuesAndName)
{
    TestFolder folder;
    for (const auto& plugin : plugins())
    {
        const auto bank = plugin.create()->getFactoryPresets();
        const auto list = runRenderer (std::string (plugin.name) + " --list");
        ASSERT_EQ (list.exitCode, 0) << list.output;
        for (const auto& preset : bank)
        {
            SCOPED_TRACE (std::string (plugin.name) + ": " + preset.name);
            EXPECT_NE (list.output.find (std::string ("  ") + preset.name + "  "), std::string::npos)
                << list.output;

            const auto saved = folder / "p.ztstate";
            const auto result =
                runRenderer (std::string (plugin.name) + " --preset " + quotedName (preset.name) +
                             " --save-preset " + shellQuoted (saved));
            ASSERT_EQ (result.exitCode, 0) << result.output;
            const auto attributes = attributesOf (fileContents (saved));
            EXPECT_EQ (attributes.count ("presetName") == 1 ? attributes.at ("presetName") : "", preset.name);

            // What the panel stores for each of the preset's values, the defaults elsewhere.
            auto expected = plugin.create();
            for (const auto& value : preset.values)
                for (int i = 0; i < expected->getNumParameters(); ++i)
                    if (expected->getParameterName (i) == value.parameter)
                        expected->setScaledParameter (i, value.scaled);
            for (int i = 0; i < expected->getNumParameters(); ++i)
            {
                const auto name = expected->getParameterName (i).toStdString();
                const auto text = attributes.count (name) == 1 ? attributes.at (name) : "missing";
                EXPECT_EQ (
                    std::bit_cast<std::uint32_t> (static_cast<float> (std::strtod (text.c_str(), nullptr))),
                    std::bit_cast<std::uint32_t> (expected->getParameter (i)))
                    << name << " saved as " << text;
            }
        }
    }
}
} // namespace render::test
