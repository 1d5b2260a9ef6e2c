#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zt::test
{
/** How many of the memory pages under `count` floats from `data` on are resident (-1 if the system cannot
 * say). */
inline std::int64_t residentPages (const float* data, std::int64_t count)
{
    const auto page = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t> (data) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t> (data + count);
    std::vector<unsigned char> flags ((end - begin + page - 1) / page);
    if (mincore (reinterpret_cast<void*> (begin), end - begin, flags.data()) != 0)
        return -1;
    std::int64_t resident = 0;
    for (const auto flag : flags)
        resident += flag & 1;
    return resident;
}
} // namespace zt::test
