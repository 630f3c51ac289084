// PPM and PGM, decoded here over the checked byte reader: binary P6 (RGB) and P5 (grey, widened to
// RGB), with a maxval of 1 to 65535 (two bytes a sample past 255, most significant first), every
// sample scaled to 8 bits by rounding. The header's fields are parted by whitespace and comments
// (# to the end of the line); exactly one whitespace byte follows the maxval. The plain-text
// forms, P3 and P2, are not read: no tool keeps sky boxes so, and their signatures are not taken.
#include "decoders/format_readers.h"

#include "platform/byte_reader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Held at this while digits are read, past every limit, so no digit count overflows.
constexpr int64_t NUMBER_CAP = INT32_MAX;
constexpr int64_t MAX_MAXVAL = 65535;

bool isSpace(uint8_t byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
}

bool isDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

bool hasMagic(const uint8_t* bytes, size_t size, char kind)
{
    return size >= 3 && bytes[0] == 'P' && bytes[1] == kind && isSpace(bytes[2]);
}

// Past whitespace and comments to the next field; false when the file ends first.
bool skipSpace(ByteReader& reader)
{
    while (has(reader, 1)) {
        const uint8_t byte = reader.bytes[reader.position];
        if (byte == '#') {
            while (has(reader, 1) && reader.bytes[reader.position] != '\n' && reader.bytes[reader.position] != '\r')
                skip(reader, 1);
        } else if (isSpace(byte)) {
            skip(reader, 1);
        } else {
            return true;
        }
    }
    return false;
}

// One decimal field of the header. Empty when read, else the refusal.
std::string readField(ByteReader& reader, const std::string& format, const char* field, int64_t& value)
{
    if (!skipSpace(reader))
        return "cut short";
    if (!isDigit(reader.bytes[reader.position]))
        return "bad " + format + ": no " + field;
    value = 0;
    while (has(reader, 1) && isDigit(reader.bytes[reader.position]))
        value = std::min(value * 10 + (read8(reader) - '0'), NUMBER_CAP);
    return {};
}

struct PnmHeader {
    int64_t width = 0;
    int64_t height = 0;
    int64_t maxval = 0;
    int64_t channels = 0;  // 3 for P6, 1 for P5
};

// Everything up to the samples. Empty when accepted, else the refusal.
std::string readHeader(ByteReader& reader, PnmHeader& header)
{
    const bool grey = reader.bytes[1] == '5';  // the signature matched "P5" or "P6"
    const std::string format = grey ? "PGM" : "PPM";
    header.channels = grey ? 1 : 3;
    skip(reader, 2);
    for (const auto& [field, value] : {std::pair{"width", &header.width}, std::pair{"height", &header.height},
                                       std::pair{"maxval", &header.maxval}}) {
        std::string refusal = readField(reader, format, field, *value);
        if (!refusal.empty())
            return refusal;
    }
    if (header.maxval == 0)
        return "bad " + format + ": maxval 0";
    if (header.maxval > MAX_MAXVAL)
        return "bad " + format + ": maxval over 65535";
    if (!has(reader, 1))
        return "cut short";
    if (!isSpace(read8(reader)))
        return "bad " + format + ": no whitespace after maxval";
    return {};
}

}  // namespace

bool isPpm(const uint8_t* bytes, size_t size)
{
    return hasMagic(bytes, size, '6');
}

bool isPgm(const uint8_t* bytes, size_t size)
{
    return hasMagic(bytes, size, '5');
}

PictureRead readPnm(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    ByteReader reader{bytes, static_cast<int64_t>(size), 0};
    PnmHeader header;
    const std::string refusal = readHeader(reader, header);
    if (!refusal.empty())
        return failed(result, refusal);
    result.fileWidth = static_cast<int32_t>(header.width);
    result.fileHeight = static_cast<int32_t>(header.height);
    const std::string tooLarge = sizeRefusal(header.width, header.height, 3, options);
    if (!tooLarge.empty())
        return failed(result, tooLarge);
    // Both sides are at most 2^15 here, so this is below 2^33.
    const int64_t sampleBytes = header.maxval > 255 ? 2 : 1;
    const int64_t samples = header.width * header.height * header.channels;
    if (!has(reader, samples * sampleBytes))
        return failed(result, "cut short");

    // Each level to 8 bits, rounded: v x 255 / maxval. A sample above maxval, which netpbm's own
    // tools refuse, is taken as maxval.
    std::vector<uint8_t> levels(static_cast<size_t>(header.maxval) + 1);
    for (int64_t level = 0; level <= header.maxval; ++level)
        levels[static_cast<size_t>(level)] = static_cast<uint8_t>((level * 510 + header.maxval) / (header.maxval * 2));
    const uint8_t* from = readSpan(reader, samples * sampleBytes);
    result.picture = unfilledPicture(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height));
    uint8_t* to = result.picture.rgb.data();
    const size_t sampleCount = static_cast<size_t>(samples);
    for (size_t i = 0; i < sampleCount; ++i) {
        const int64_t stored = sampleBytes == 2 ? int64_t{from[i * 2]} << 8 | from[i * 2 + 1] : int64_t{from[i]};
        const uint8_t level = levels[static_cast<size_t>(std::min(stored, header.maxval))];
        if (header.channels == 3) {
            to[i] = level;
        } else {
            to[i * 3] = level;  // grey to all three channels
            to[i * 3 + 1] = level;
            to[i * 3 + 2] = level;
        }
    }
    if (header.maxval > 255)
        result.notes |= NOTE_SIXTEEN_BITS;
    return result;
}
