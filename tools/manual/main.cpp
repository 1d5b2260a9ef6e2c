// zt_manual: writes the control and preset tables of the manual's plug-in pages from the parameter tables
// and the preset banks, or checks that the pages hold what it would write.
//
//   zt_manual --write docs      # rewrites each table of docs/<plug-in>.md between its two markers
//   zt_manual --check docs      # exit 1 naming every page whose tables are stale

#include "tools/manual/Notes.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace
{
constexpr std::string_view kBegin =
    "<!-- controls: written by tools/manual from the parameter table; do not edit -->\n";
constexpr std::string_view kEnd = "<!-- end of controls -->\n";
constexpr std::string_view kPresetsBegin =
    "<!-- presets: written by tools/manual from the preset bank; do not edit -->\n";
constexpr std::string_view kPresetsEnd = "<!-- end of presets -->\n";

/** The text with what lies between the two markers replaced; nothing when a marker is missing. */
std::optional<std::string> replaced (const std::string& text, std::string_view begin, std::string_view end,
                                     const std::string& table)
{
    const auto from = text.find (begin);
    const auto to = from == std::string::npos ? from : text.find (end, from);
    if (to == std::string::npos)
        return std::nullopt;
    return text.substr (0, from + begin.size()) + table + text.substr (to);
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "zt_manual: %s\n", message.c_str());
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode != "--write" && mode != "--check")
        return fail ("usage: zt_manual --write|--check <docs folder>");
    const std::string folder = argv[2];

    int stale = 0;
    for (const auto& page : zt::manual::pages())
    {
        const std::string path = folder + "/" + page.plugin + ".md";
        std::ifstream in (path);
        if (!in)
            return fail ("cannot read " + path);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();

        std::string missing;
        const std::string table = zt::manual::controlTable (page, missing);
        if (table.empty())
            return fail ("no note for parameter \"" + missing + "\" of " + page.plugin);
        const std::string presets = zt::manual::presetTable (page, missing);
        if (presets.empty())
            return fail ("no note for parameter \"" + missing + "\" that a preset of " + page.plugin +
                         " sets");

        const auto withControls = replaced (text, kBegin, kEnd, table);
        if (!withControls)
            return fail (path + " has no control-table markers");
        const auto withPresets = replaced (*withControls, kPresetsBegin, kPresetsEnd, presets);
        if (!withPresets)
            return fail (path + " has no preset-table markers");
        const auto& updated = *withPresets;
        if (updated == text)
            continue;
        if (mode == "--check")
        {
            std::fprintf (stderr, "zt_manual: the tables of %s are stale: run zt_manual --write %s\n",
                          path.c_str(), folder.c_str());
            ++stale;
            continue;
        }
        std::ofstream out (path, std::ios::trunc);
        out << updated;
        if (!out)
            return fail ("cannot write " + path);
        std::printf ("wrote %s\n", path.c_str());
    }
    return stale == 0 ? 0 : 1;
}
