#pragma once
// Inside the picture room: what the writers share. Each format's writer is a file of its own;
// nothing outside this room includes this header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes as the whole file. False, with errno as the system left it, when it cannot be opened,
// written or closed.
bool writeWholeFile(const std::string& path, const uint8_t* bytes, size_t size);
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Little-endian fields, as BMP and TGA store them.
void putLe16(std::vector<uint8_t>& out, uint32_t value);
void putLe32(std::vector<uint8_t>& out, uint32_t value);
