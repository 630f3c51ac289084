#pragma once
// Reading a whole file into memory, up to a cap, for decoders that parse bytes in memory: the
// viewer's BMP loader and skyface's picture reader. What the bytes mean is the caller's business.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

enum class FileReadStatus {
    OK,
    MISSING,        // no such file
    CANNOT_OPEN,    // there, but not readable as a file (a folder, no permission, a read error)
    TOO_LARGE,      // over the cap, by its reported size or by what was read
    OUT_OF_MEMORY,
};

// Room that a read fills at once is left unwritten until then: a plain vector writes zeros over
// every byte first, a second pass over a file of many MiB.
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

using FileBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

struct FileRead {
    FileReadStatus status = FileReadStatus::CANNOT_OPEN;
    FileBytes bytes;  // the whole file when OK; empty otherwise
};

// Never holds more than maxBytes + 1 bytes, whatever size the file system reports.
FileRead readWholeFile(const char* path, int64_t maxBytes);
