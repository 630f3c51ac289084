#pragma once
// Little-endian fields at any address, whatever the host's byte order: image headers and BMP
// files store their numbers this way, and a short image's rows or a BMP field may sit at an odd
// address, hence byte reads. Internal to src/platform; the caller checks the bytes are there.
#include <cstdint>

inline uint16_t readLe16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline uint32_t readLe32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

inline void writeLe32(uint8_t* at, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}
