// zt_manual: writes the control tables of the manual's plug-in pages from the parameter tables, or checks
// that the pages hold what it would write.
//
//   zt_manual --write docs      # rewrites the table of docs/<plug-in>.md between its two markers
//   zt_manual --check docs      # exit 1 naming every page whose table is stale

#include "tools/manual/Notes.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace
{
constexpr std::string_view kBegin =
    "<!-- controls: written by tools/manual from the parameter table; do not edit -->\n";
constexpr std::string_view kEnd = "<!-- end of controls -->\n";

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

        const auto begin = text.find (kBegin);
        const auto end = begin == std::string::npos ? begin : text.find (kEnd, begin);
        if (end == std::string::npos)
            return fail (path + " has no control-table markers");

        std::string missing;
        const std::string table = zt::manual::controlTable (page, missing);
        if (table.empty())
            return fail ("no note for parameter \"" + missing + "\" of " + page.plugin);

        const auto from = begin + kBegin.size();
        const std::string updated = text.substr (0, from) + table + text.substr (end);
        if (updated == text)
            continue;
        if (mode == "--check")
        {
            std::fprintf (stderr, "zt_manual: the control table of %s is stale: run zt_manual --write %s\n",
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
