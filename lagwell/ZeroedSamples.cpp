#include "lagwell/ZeroedSamples.h"

#include <cstdlib>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define LAGWELL_ZEROED_BY_MMAP 1
#endif

namespace lagwell
{
namespace
{
float* zeroedPages (std::size_t bytes)
{
#if LAGWELL_ZEROED_BY_MMAP
    // An anonymous mapping reads as zeros and takes memory only page by page, as pages are written.
    void* p = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<float*> (p);
#else
    void* p = std::calloc (bytes, 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<float*> (p);
#endif
}
} // namespace

ZeroedSamples::ZeroedSamples (std::size_t size)
    : count (size)
    , samples (zeroedPages (size * sizeof (float)), Release { size * sizeof (float) })
{
}

void ZeroedSamples::Release::operator() (float* p) const noexcept
{
#if LAGWELL_ZEROED_BY_MMAP
    ::munmap (p, bytes);
#else
    std::free (p);
#endif
}
} // namespace lagwell
