#pragma once
// Memory for the sampling's large tables in 2 MiB pages where the system grants them. A fresh
// 4 KiB page costs a page fault at its first touch, and the tables of a panorama's faces touch
// thousands in a process that lives a fraction of a second; a 2 MiB page costs one. Internal to
// the resampling room.
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

inline constexpr size_t HUGE_PAGE = size_t{2} << 20;

// An allocator that gives blocks of a huge page or more whole huge pages, advised to be backed by
// them (where the system's transparent huge pages are "madvise", only advised memory is); smaller
// blocks come from malloc as usual.
template <typename T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        void* block = bytes >= HUGE_PAGE ? std::aligned_alloc(HUGE_PAGE, roundedUp(bytes)) : std::malloc(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        if (bytes >= HUGE_PAGE)
            madvise(block, roundedUp(bytes), MADV_HUGEPAGE);  // advice only: without it, small pages
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { std::free(block); }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static size_t roundedUp(size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }
};

// A vector of a sampling table.
template <typename T>
using Table = std::vector<T, HugePageAllocator<T>>;
