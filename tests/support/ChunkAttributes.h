#pragma once

#include <map>
#include <regex>
#include <string>

namespace zt::test
{
/** The attributes of the state document in a chunk, by name. */
inline std::map<std::string, std::string> attributesOf (const std::string& chunk)
{
    static const std::regex attribute { R"re(([A-Za-z0-9]+)="([^"]*)")re" };
    std::map<std::string, std::string> found;
    for (auto it = std::sregex_iterator (chunk.begin(), chunk.end(), attribute); it != std::sregex_iterator();
         ++it)
        found[(*it)[1].str()] = (*it)[2].str();
    return found;
}
} // namespace zt::test
