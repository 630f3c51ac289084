#pragma once
// Reading a whole file into memory, up to a cap, for decoders that parse bytes in memory: the
// viewer's BMP loader and skyface's picture reader. What the bytes mean is the caller's business.
#include "platform/fresh_memory.h"

#include <cstdint>
#include <vector>

enum class FileReadStatus {
    OK,
    MISSING,        // no such file
    CANNOT_OPEN,    // there, but not readable as a file (a folder, no permission, a read error)
    TOO_LARGE,      // over the cap, by its reported size or by what was read
    OUT_OF_MEMORY,
};

// Room a read fills at once is not zeroed first.
using FileBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

struct FileRead {
    FileReadStatus status = FileReadStatus::CANNOT_OPEN;
    FileBytes bytes;  // the whole file when OK; empty otherwise
};

// Never holds more than maxBytes + 1 bytes, whatever size the file system reports.
FileRead readWholeFile(const char* path, int64_t maxBytes);
