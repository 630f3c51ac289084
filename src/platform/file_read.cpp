#include "platform/file_read.h"

#include "platform/fresh_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

constexpr size_t STEP = size_t{1} << 20;

// Reads until the end or until limit bytes are held; the first step is the reported size plus one
// byte (to notice growth), so a file of the size it says is read at once.
FileReadStatus readSteps(std::FILE* file, size_t reported, size_t limit, FileBytes& bytes)
{
    size_t step = reported > 0 ? reported + 1 : STEP;
    for (;;) {
        const size_t used = bytes.size();
        if (used == limit)
            return FileReadStatus::TOO_LARGE;
        step = std::min(step, limit - used);
        if (bytes.capacity() < used + step) {
            bytes.reserve(std::min(std::max(2 * bytes.capacity(), used + step), limit));
            mapForFilling(bytes.data() + used, bytes.capacity() - used);
        }
        bytes.resize(used + step);
        const size_t got = std::fread(bytes.data() + used, 1, step, file);
        bytes.resize(used + got);
        if (got < step)
            return std::ferror(file) != 0 ? FileReadStatus::CANNOT_OPEN : FileReadStatus::OK;
        step = STEP;
    }
}

}  // namespace

FileRead readWholeFile(const char* path, int64_t maxBytes)
{
    FileRead result;
    if (path == nullptr || maxBytes < 0)
        return result;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        result.status = errno == ENOENT ? FileReadStatus::MISSING : FileReadStatus::CANNOT_OPEN;
        return result;
    }
    // A file that says it is too large is refused unread (a sparse file, a disk image). Anything
    // but a regular file reports no size and is read in steps.
    std::error_code sizeError;
    const uintmax_t reported = std::filesystem::file_size(path, sizeError);
    const bool known = !sizeError;
    if (known && reported > static_cast<uintmax_t>(maxBytes)) {
        std::fclose(file);
        result.status = FileReadStatus::TOO_LARGE;
        return result;
    }
    try {
        result.status = readSteps(file, known ? static_cast<size_t>(reported) : 0, static_cast<size_t>(maxBytes) + 1,
                                  result.bytes);
    } catch (const std::bad_alloc&) {
        result.status = FileReadStatus::OUT_OF_MEMORY;
    }
    std::fclose(file);
    if (result.status != FileReadStatus::OK)
        result.bytes = FileBytes{};
    return result;
}
