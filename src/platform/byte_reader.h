#pragma once
// The one reader of untrusted bytes: a cursor over a file in memory whose every read is preceded
// by has() ("are N bytes left?"); a read without room is a bug in the caller, caught by an
// assertion in debug builds. Numbers are little-endian whatever the host's order, read a byte at a
// time because a field may sit at any address. Used by the viewer's BMP decoder and skyface's
// TGA and HDR decoders; the plain readLe/writeLe helpers serve image headers already checked.
#include <cassert>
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

// size and position in 64 bits: lengths from a header are compared with what remains, never
// added to a pointer first.
struct ByteReader {
    const uint8_t* bytes;
    int64_t size;
    int64_t position;
};

inline bool has(const ByteReader& reader, int64_t count)
{
    return count >= 0 && count <= reader.size - reader.position;
}

inline uint8_t read8(ByteReader& reader)
{
    assert(has(reader, 1));
    return reader.bytes[reader.position++];
}

inline uint16_t read16(ByteReader& reader)
{
    assert(has(reader, 2));
    const uint8_t* at = reader.bytes + reader.position;
    reader.position += 2;
    return readLe16(at);
}

inline uint32_t read32(ByteReader& reader)
{
    assert(has(reader, 4));
    const uint8_t* at = reader.bytes + reader.position;
    reader.position += 4;
    return readLe32(at);
}

inline void skip(ByteReader& reader, int64_t count)
{
    assert(has(reader, count));
    reader.position += count;
}

// The next count bytes, in place; the reader moves past them.
inline const uint8_t* readSpan(ByteReader& reader, int64_t count)
{
    assert(has(reader, count));
    const uint8_t* at = reader.bytes + reader.position;
    reader.position += count;
    return at;
}
