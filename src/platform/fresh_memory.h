#pragma once
// Fresh memory, mapped ahead of its first touch. A page's first touch costs a fault, and on a
// virtual machine several microseconds a 4 KiB page: a buffer of many MiB about to be filled is
// mapped at once, in 2 MiB pages where it spans them, rather than a fault at a time.
#include <cstddef>
#include <memory>
#include <utility>

// Maps the size bytes at data, just allocated and about to be filled. Only advice: where the
// system refuses it, the first touches map the memory as before.
void mapForFilling(void* data, size_t size);

// For a process that fills tens of MiB once and ends: the heap is kept in 2 MiB pages and
// reused rather than given back, for every thread, so that a buffer freed and taken again costs
// nothing and a fresh one a fault a 2 MiB page. Call once, before any thread starts.
void keepHeapInLargePages();

// For buffers whose every byte is written before it is read: room made is left unwritten until
// then, where a plain vector writes zeros over every byte first, a second pass over many MiB.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
