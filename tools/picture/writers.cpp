/*
 * Writes byte buffers whole to files, appends little-endian integers, and picks PPM or PNG by a
 * path's ending.
 */
#include "picture/writers.h"

#include "picture/file_writing.h"

#include <cstdio>

bool writeWholeFile(const std::string& path, const uint8_t* bytes, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // The file is closed even after a short write; either failure gives false.
    return std::fclose(file) == 0 && written;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return writeWholeFile(path, bytes.data(), bytes.size());
}

void putLe16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low half first: 0x12345678 goes out as 78 56 34 12.
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

bool writePngOrPpm(const Picture& picture, const std::string& path)
{
    // Case-sensitive, so ".PPM" gets PNG.
    const bool ppm = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    return ppm ? writePpm(picture, path) : writePng(picture, path);
}
