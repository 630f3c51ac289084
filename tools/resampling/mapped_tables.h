#pragma once
// Memory for the sampling's large tables, mapped at once (in 2 MiB pages where a table spans
// them) as the picture room maps pictures: a fresh 4 KiB page costs a page fault at its first
// touch, and the tables of a panorama's faces touch thousands in a process that lives a fraction
// of a second. Internal to the resampling room.
#include "platform/fresh_memory.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

template <typename T>
struct MappedAtOnceAllocator {
    using value_type = T;
    MappedAtOnceAllocator() = default;
    template <typename U>
    MappedAtOnceAllocator(const MappedAtOnceAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        void* block = std::malloc(count * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        mapForFilling(block, count * sizeof(T));
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { std::free(block); }

    template <typename U>
    bool operator==(const MappedAtOnceAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A vector of a sampling table.
template <typename T>
using Table = std::vector<T, MappedAtOnceAllocator<T>>;
