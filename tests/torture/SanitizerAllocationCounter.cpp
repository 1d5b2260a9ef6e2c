#include "AllocationCounter.h"

#include <cstddef>

// Under a sanitizer the runtime owns malloc, so the counter listens to its allocation hooks instead of
// interposing the C library's entry points.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*,
                                                                            std::size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
thread_local std::size_t* activeCounter = nullptr;

void countCall() noexcept
{
    if (activeCounter != nullptr)
        ++*activeCounter;
}

void onMalloc (const volatile void*, std::size_t)
{
    countCall();
}

void onFree (const volatile void* pointer)
{
    if (pointer != nullptr)
        countCall();
}

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
} // namespace

namespace zt::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : previous (activeCounter)
{
    static_cast<void> (hooksInstalled);
    activeCounter = &calls;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
}
} // namespace zt::test
