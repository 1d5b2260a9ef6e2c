// Writes the sine and square tables for building into the library, and a header with a digest of them:
//   lagwell_waveform_tables TABLES_FILE DIGEST_HEADER
#include "lagwell/Waveforms.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: lagwell_waveform_tables TABLES_FILE DIGEST_HEADER\n");
        return 2;
    }

    constexpr auto kSize = static_cast<std::size_t> (lagwell::Waveforms::kLength);
    std::vector<float> tables (2 * kSize);
    lagwell::Waveforms::writeSine (tables.data());
    lagwell::Waveforms::writeSquare (tables.data() + kSize);

    const auto* bytes = reinterpret_cast<const unsigned char*> (tables.data());
    const auto byteCount = tables.size() * sizeof (float);
    std::uint64_t digest = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < byteCount; ++i)
        digest = (digest ^ bytes[i]) * 0x100000001b3ull;

    // Written under a temporary name and renamed, so a build that stops half way leaves no short file.
    const std::string tablesPath = argv[1];
    const std::string partial = tablesPath + ".partial";
    {
        std::ofstream file (partial, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (bytes), static_cast<std::streamsize> (byteCount));
        if (!file.good())
        {
            std::fprintf (stderr, "lagwell_waveform_tables: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    if (std::rename (partial.c_str(), tablesPath.c_str()) != 0)
    {
        std::fprintf (stderr, "lagwell_waveform_tables: cannot rename %s to %s\n", partial.c_str(),
                      tablesPath.c_str());
        return 1;
    }

    std::ofstream header (argv[2], std::ios::trunc);
    header << "// The digest of the built-in waveform tables; written by lagwell_waveform_tables.\n"
           << "#define LAGWELL_WAVEFORMS_DIGEST 0x" << std::hex << digest << "ull\n";
    if (!header.good())
    {
        std::fprintf (stderr, "lagwell_waveform_tables: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
