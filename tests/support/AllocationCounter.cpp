/*
 * Counts heap calls made on one thread while a ScopedAllocationCounter is alive, by replacing the
 * C allocation functions and passing each call on to the C library. A counter points the
 * thread-local pointer at its own count and puts back the previous pointer when it ends, so
 * counters can be nested as long as the inner one ends first.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

// The C library's own entry points; defining malloc and friends here interposes them for the whole
// test binary, the framework's containers and the C++ runtime's operator new included.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
// Thread-local, so allocations on other threads never add to a counter.
thread_local std::size_t* activeCounter = nullptr;

inline void countCall() noexcept
{
    if (activeCounter != nullptr)
        ++*activeCounter;
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        countCall();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        countCall();
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countCall();
        // Forwards to the same aligned allocator that memalign uses.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countCall();
        *result = __libc_memalign (alignment, size);
        // A zero-size request reports success even when it returns null.
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }

    void free (void* pointer)
    {
        // Freeing null is not counted, since it releases nothing.
        if (pointer != nullptr)
            countCall();
        __libc_free (pointer);
    }
}

namespace zt::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : previous (activeCounter)
{
    activeCounter = &calls;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
}
} // namespace zt::test
