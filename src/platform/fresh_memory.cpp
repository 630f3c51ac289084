#include "platform/fresh_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

void mapForFilling(void* data, size_t size)
{
    // Below this a buffer is a few faults, not worth two system calls.
    constexpr size_t LEAST_MAPPED_AT_ONCE = size_t{64} << 10;
    if (size < LEAST_MAPPED_AT_ONCE)
        return;
    // Both calls are only advice: where the system refuses either, the first touches map the
    // memory as before. Large pages go only where the buffer covers them whole; the memory mapped
    // at once is the pages the buffer overlaps, all in the same allocation.
    constexpr uintptr_t LARGE_PAGE = uintptr_t{2} << 20;
    const uintptr_t first = reinterpret_cast<uintptr_t>(data);
    const uintptr_t largeStart = (first + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t largeEnd = (first + size) & ~(LARGE_PAGE - 1);
    if (largeEnd > largeStart)
        madvise(reinterpret_cast<void*>(largeStart), largeEnd - largeStart, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t PAGE = uintptr_t{4} << 10;
    const uintptr_t start = first & ~(PAGE - 1);
    const uintptr_t end = (first + size + PAGE - 1) & ~(PAGE - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

void keepHeapInLargePages()
{
    // Where a page's first touch is costly (a virtual machine's, several microseconds a 4 KiB
    // page) an import spends more on touching fresh memory than on its work. Buffers up to this
    // size come from the heap, all threads' from the one heap, and freed memory stays in it.
    constexpr size_t HEAP_BUFFERS_UP_TO = size_t{128} << 20;
    // The room the heap is grown by at once and advised into large pages: a panorama import's
    // whole peak; the heap grows past it in small pages.
    constexpr size_t LARGE_PAGE_ROOM = size_t{96} << 20;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(HEAP_BUFFERS_UP_TO));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(HEAP_BUFFERS_UP_TO));
    void* room = std::malloc(LARGE_PAGE_ROOM);
    if (room == nullptr)
        return;
    constexpr uintptr_t LARGE_PAGE = uintptr_t{2} << 20;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(room) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(room) + LARGE_PAGE_ROOM) & ~(LARGE_PAGE - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(room);
}
