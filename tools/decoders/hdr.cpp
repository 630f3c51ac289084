// Radiance HDR, decoded here over the checked byte reader: "#?RADIANCE" or "#?RGBE", header lines
// up to an empty one (FORMAT=32-bit_rle_rgbe among them), the resolution line "-Y height +X
// width", then scanlines of RGBE pixels: each run-length coded per channel (2 2 and the width,
// then runs and literal spans) or flat 4-byte pixels. Each scanline is tone-mapped as it is
// decoded, so only one scanline of RGBE is held beside the picture.
#include "decoders/format_readers.h"

#include "platform/byte_reader.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Run-length scanlines exist only for widths in this range; others are always flat.
constexpr int64_t MIN_RUN_LENGTH_WIDTH = 8;
constexpr int64_t MAX_RUN_LENGTH_WIDTH = 32767;

// The next line, without its newline; false when the file ends before one.
bool readLine(ByteReader& reader, std::string_view& line)
{
    const int64_t start = reader.position;
    while (has(reader, 1))
        if (read8(reader) == '\n') {
            line = std::string_view(reinterpret_cast<const char*>(reader.bytes + start),
                                    static_cast<size_t>(reader.position - start - 1));
            return true;
        }
    return false;
}

// A decimal number as strtol reads it: leading spaces, a sign, digits (none reads as 0). Held
// at a value far past every limit, so no digit count overflows.
int64_t readNumber(std::string_view& text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    int64_t value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        value = std::min<int64_t>(value * 10 + (text.front() - '0'), INT32_MAX);
        text.remove_prefix(1);
    }
    return negative ? -value : value;
}

// "-Y height +X width": the only layout taken (rows top first, pixels left to right).
bool readResolution(std::string_view line, int64_t& width, int64_t& height)
{
    if (line.substr(0, 3) != "-Y ")
        return false;
    line.remove_prefix(3);
    height = readNumber(line);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    if (line.substr(0, 3) != "+X ")
        return false;
    line.remove_prefix(3);
    width = readNumber(line);
    return true;
}

// Everything up to the pixels. Empty when accepted, else the refusal.
std::string readHeader(ByteReader& reader, int64_t& width, int64_t& height)
{
    std::string_view line;
    if (!readLine(reader, line))
        return "cut short";
    if (line != "#?RADIANCE" && line != "#?RGBE")
        return "bad HDR: identifier " + std::string(line.substr(0, 16));
    bool rgbe = false;
    for (;;) {
        if (!readLine(reader, line))
            return "cut short";
        if (line.empty())
            break;
        rgbe = rgbe || line == "FORMAT=32-bit_rle_rgbe";
    }
    if (!rgbe)
        return "bad HDR: no FORMAT=32-bit_rle_rgbe line";
    if (!readLine(reader, line))
        return "cut short";
    if (!readResolution(line, width, height))
        return "bad HDR: layout other than -Y height +X width";
    return {};
}

// One channel of a run-length scanline into every fourth byte of rgbe.
std::string readChannel(ByteReader& reader, std::vector<uint8_t>& rgbe, int64_t channel)
{
    const int64_t width = static_cast<int64_t>(rgbe.size()) / 4;
    for (int64_t x = 0; x < width;) {
        if (!has(reader, 1))
            return "cut short";
        const int64_t count = read8(reader);
        const bool run = count > 128;
        const int64_t length = run ? count - 128 : count;
        if (length == 0)
            return "bad HDR: empty run";
        if (length > width - x)
            return "bad HDR: run past the end of its scanline";
        if (!has(reader, run ? 1 : length))
            return "cut short";
        const uint8_t value = run ? read8(reader) : 0;
        for (int64_t i = 0; i < length; ++i, ++x)
            rgbe[static_cast<size_t>(x * 4 + channel)] = run ? value : read8(reader);
    }
    return {};
}

// One scanline into rgbe. flat says whether the scanlines are flat from here on: a scanline that
// does not start as a run-length one is taken as the first of flat data to the end (stb_image,
// the reader skyface used before, reads it so).
std::string readScanline(ByteReader& reader, std::vector<uint8_t>& rgbe, bool& flat)
{
    const auto width = static_cast<int64_t>(rgbe.size()) / 4;
    if (!flat) {
        if (!has(reader, 4))
            return "cut short";
        const uint8_t* start = reader.bytes + reader.position;
        flat = start[0] != 2 || start[1] != 2 || (start[2] & 0x80) != 0;
    }
    if (flat) {
        if (!has(reader, width * 4))
            return "cut short";
        std::copy_n(readSpan(reader, width * 4), width * 4, rgbe.begin());
        return {};
    }
    skip(reader, 2);
    const int64_t high = read8(reader);
    const int64_t length = high << 8 | read8(reader);
    if (length != width)
        return "bad HDR: scanline length other than the width";
    for (int64_t channel = 0; channel < 4; ++channel) {
        std::string refusal = readChannel(reader, rgbe, channel);
        if (!refusal.empty())
            return refusal;
    }
    return {};
}

// Each channel is mantissa x 2^(exponent - 136), in float as stb_image computed it; exponent 0
// is black.
void toneMapRow(const std::vector<uint8_t>& rgbe, double exposure, uint8_t* out)
{
    for (size_t i = 0; i < rgbe.size(); i += 4, out += 3) {
        const uint8_t exponent = rgbe[i + 3];
        const float scale = exponent == 0 ? 0.0f : std::ldexp(1.0f, exponent - 136);
        for (size_t c = 0; c < 3; ++c)
            out[c] = toneMapped(static_cast<float>(rgbe[i + c]) * scale, exposure);
    }
}

}  // namespace

PictureRead readHdr(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    ByteReader reader{bytes, static_cast<int64_t>(std::min<size_t>(size, INT64_MAX)), 0};
    int64_t width = 0;
    int64_t height = 0;
    const std::string refusal = readHeader(reader, width, height);
    if (!refusal.empty())
        return failed(result, refusal);
    result.fileWidth = static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
    result.fileHeight = static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX));
    // The picture (3 bytes a pixel) and one scanline of RGBE beside it.
    const std::string tooLarge = sizeRefusal(width, height, 3, options);
    if (!tooLarge.empty())
        return failed(result, tooLarge);
    result.picture = makePicture(static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
    std::vector<uint8_t> rgbe(static_cast<size_t>(width) * 4);
    bool flat = width < MIN_RUN_LENGTH_WIDTH || width > MAX_RUN_LENGTH_WIDTH;
    for (int64_t y = 0; y < height; ++y) {
        const std::string scanline = readScanline(reader, rgbe, flat);
        if (!scanline.empty())
            return failed(result, scanline);
        toneMapRow(rgbe, options.exposure, result.picture.rgb.data() + y * width * 3);
    }
    result.notes |= NOTE_TONE_MAPPED;
    return result;
}
