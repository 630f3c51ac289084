// TGA, decoded here over the checked byte reader: true colour (15, 16, 24, 32 bits), grey (8 bits,
// or 16 as grey and alpha), colour-mapped (8- or 16-bit indices into a map of 8-, 15-, 16-, 24- or
// 32-bit entries), each uncompressed or run-length, rows stored bottom-up or top-down. Pixels are
// read as stb_image read them (the reader skyface used before): alpha dropped, 5-bit channels
// widened as v x 255 / 31, a right-to-left flag ignored.
#include "decoders/format_readers.h"

#include "platform/byte_reader.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int64_t HEADER_BYTES = 18;
constexpr uint8_t TOP_DOWN_BIT = 0x20;  // in the image descriptor

// How one stored pixel, or one colour-map entry, becomes RGB.
enum class StoredForm { GREY, GREY_ALPHA, RGB555, BGR, BGRA };

struct TgaHeader {
    int64_t idLength;
    bool mapped;
    bool runLength;
    int64_t mapFirst;   // the index of the map's first entry
    int64_t mapLength;
    int64_t width;
    int64_t height;
    bool topDown;
    StoredForm form;          // of the pixels, or of the map entries when mapped
    int64_t pixelBytes;       // stored bytes per pixel: an index's when mapped
};

using Rgb = std::array<uint8_t, 3>;

// The form a depth stands for, as stb_image takes it: 16 bits are grey and alpha in a grey image,
// 5-5-5 colour elsewhere. False for a depth no TGA stores.
bool formOfBits(int32_t bits, bool grey, StoredForm& form)
{
    switch (bits) {
    case 8: form = StoredForm::GREY; return true;
    case 15: form = StoredForm::RGB555; return true;
    case 16: form = grey ? StoredForm::GREY_ALPHA : StoredForm::RGB555; return true;
    case 24: form = StoredForm::BGR; return true;
    case 32: form = StoredForm::BGRA; return true;
    default: return false;
    }
}

int64_t bytesOfForm(StoredForm form)
{
    switch (form) {
    case StoredForm::GREY: return 1;
    case StoredForm::GREY_ALPHA:
    case StoredForm::RGB555: return 2;
    case StoredForm::BGR: return 3;
    default: return 4;
    }
}

Rgb toRgb(StoredForm form, const uint8_t* at)
{
    switch (form) {
    case StoredForm::GREY:
    case StoredForm::GREY_ALPHA: return {at[0], at[0], at[0]};
    case StoredForm::RGB555: {
        const uint32_t pixel = readLe16(at);
        const auto widened = [](uint32_t five) { return static_cast<uint8_t>(five * 255 / 31); };
        return {widened(pixel >> 10 & 31), widened(pixel >> 5 & 31), widened(pixel & 31)};
    }
    default: return {at[2], at[1], at[0]};
    }
}

// The colour-map type (0: none, 1: a map) and the image type go together: 1 and 9 with a map,
// otherwise 2 and 10 (true colour) or 3 and 11 (grey); 8 and up are run-length.
bool typesFit(uint8_t mapType, uint8_t imageType)
{
    if (mapType == 1)
        return imageType == 1 || imageType == 9;
    return mapType == 0 && (imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11);
}

// The 18-byte header. Empty when accepted; "not a picture" for what is no TGA (it has no
// signature, so that is all the header can tell), which a short file is too unless the types it
// holds fit.
std::string readHeader(ByteReader& reader, TgaHeader& header)
{
    if (!has(reader, HEADER_BYTES)) {
        const bool typesWrong = (reader.size >= 2 && reader.bytes[1] > 1) ||
                                (reader.size >= 3 && !typesFit(reader.bytes[1], reader.bytes[2]));
        return typesWrong ? "not a picture" : "cut short";
    }
    header.idLength = read8(reader);
    const uint8_t mapType = read8(reader);
    const uint8_t imageType = read8(reader);
    header.mapFirst = read16(reader);
    header.mapLength = read16(reader);
    const uint8_t mapBits = read8(reader);
    skip(reader, 4);  // the origin on a screen
    header.width = read16(reader);
    header.height = read16(reader);
    const uint8_t bits = read8(reader);
    header.topDown = (read8(reader) & TOP_DOWN_BIT) != 0;

    header.mapped = mapType == 1;
    header.runLength = imageType >= 8;
    if (!typesFit(mapType, imageType) || header.width == 0 || header.height == 0)
        return "not a picture";
    if (header.mapped) {
        if ((bits != 8 && bits != 16) || !formOfBits(mapBits, false, header.form))
            return "not a picture";
        header.pixelBytes = bits / 8;
        if (header.mapLength == 0)
            return "bad TGA: empty colour map";
        return {};
    }
    if (!formOfBits(bits, imageType == 3 || imageType == 11, header.form))
        return "not a picture";
    header.pixelBytes = bytesOfForm(header.form);
    return {};
}

// The map's entries as RGB; false when the file ends inside it.
bool readColourMap(ByteReader& reader, const TgaHeader& header, std::vector<Rgb>& map)
{
    const int64_t entryBytes = bytesOfForm(header.form);
    if (!has(reader, header.mapLength * entryBytes))
        return false;
    map.resize(static_cast<size_t>(header.mapLength));
    for (Rgb& entry : map)
        entry = toRgb(header.form, readSpan(reader, entryBytes));
    return true;
}

// One stored pixel to RGB: its colour, or its map entry (an index outside the map is black).
Rgb pixelAt(const TgaHeader& header, const std::vector<Rgb>& map, const uint8_t* at)
{
    if (!header.mapped)
        return toRgb(header.form, at);
    const int64_t index = (header.pixelBytes == 1 ? at[0] : readLe16(at)) - header.mapFirst;
    return index >= 0 && index < static_cast<int64_t>(map.size()) ? map[static_cast<size_t>(index)] : Rgb{0, 0, 0};
}

void put(Picture& picture, int64_t pixel, const Rgb& rgb)
{
    std::copy(rgb.begin(), rgb.end(), picture.rgb.begin() + pixel * 3);
}

// Pixels in stored order into the picture; false when the file ends first. Run-length packets
// may cross rows; one that runs past the last pixel is cut there.
bool readPixels(ByteReader& reader, const TgaHeader& header, const std::vector<Rgb>& map, Picture& picture)
{
    const int64_t pixels = header.width * header.height;
    if (!header.runLength) {
        if (!has(reader, pixels * header.pixelBytes))
            return false;
        if (!header.mapped && header.form == StoredForm::BGR) {
            // What engines' sky files mostly are: each pixel's bytes in the other order.
            const uint8_t* from = readSpan(reader, pixels * 3);
            uint8_t* to = picture.rgb.data();
            for (int64_t i = 0; i < pixels * 3; i += 3) {
                to[i] = from[i + 2];
                to[i + 1] = from[i + 1];
                to[i + 2] = from[i];
            }
            return true;
        }
        for (int64_t i = 0; i < pixels; ++i)
            put(picture, i, pixelAt(header, map, readSpan(reader, header.pixelBytes)));
        return true;
    }
    for (int64_t done = 0; done < pixels;) {
        if (!has(reader, 1))
            return false;
        const uint8_t packet = read8(reader);
        const int64_t count = std::min<int64_t>((packet & 0x7F) + 1, pixels - done);
        const bool repeated = (packet & 0x80) != 0;
        if (!has(reader, repeated ? header.pixelBytes : count * header.pixelBytes))
            return false;
        if (repeated) {
            const Rgb rgb = pixelAt(header, map, readSpan(reader, header.pixelBytes));
            for (int64_t i = 0; i < count; ++i)
                put(picture, done + i, rgb);
        } else {
            for (int64_t i = 0; i < count; ++i)
                put(picture, done + i, pixelAt(header, map, readSpan(reader, header.pixelBytes)));
        }
        done += count;
    }
    return true;
}

void flipRows(Picture& picture)
{
    const auto rowBytes = static_cast<std::ptrdiff_t>(picture.width) * 3;
    for (std::ptrdiff_t top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(picture.rgb.begin() + top * rowBytes, picture.rgb.begin() + (top + 1) * rowBytes,
                         picture.rgb.begin() + bottom * rowBytes);
}

}  // namespace

PictureRead readTga(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    ByteReader reader{bytes, static_cast<int64_t>(std::min<size_t>(size, INT64_MAX)), 0};
    TgaHeader header{};
    const std::string refusal = readHeader(reader, header);
    if (!refusal.empty())
        return failed(result, refusal);
    result.fileWidth = static_cast<int32_t>(header.width);
    result.fileHeight = static_cast<int32_t>(header.height);
    // Decoded straight into the picture: 3 bytes a pixel, and the map.
    const std::string tooLarge = sizeRefusal(header.width, header.height, 3, options);
    if (!tooLarge.empty())
        return failed(result, tooLarge);
    std::vector<Rgb> map;
    if (!has(reader, header.idLength))
        return failed(result, "cut short");
    skip(reader, header.idLength);
    if (header.mapped && !readColourMap(reader, header, map))
        return failed(result, "cut short");
    // A file far too short for its pixels is cut short before a picture of up to 1 GiB is made for
    // them: stored bytes give at most one pixel each, or 128 for a run packet of two bytes or more.
    // Both sides are at most 2^15, so the counts stay far inside 64 bits.
    const int64_t pixels = header.width * header.height;
    const int64_t mostStored = header.runLength ? (pixels + 63) / 64 : pixels * header.pixelBytes;
    if (!has(reader, mostStored))
        return failed(result, "cut short");
    result.picture = makePicture(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), 0);
    if (!readPixels(reader, header, map, result.picture))
        return failed(result, "cut short");
    if (!header.topDown)
        flipRows(result.picture);
    return result;
}
