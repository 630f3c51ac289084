/*
 * Holds the table of picture formats and answers every format question through it. Each row pairs
 * a name and up to two extensions with a signature test, a reader and a writer, and any of those
 * three may be null. Lookups by name lower-case the path and take the first row that has the
 * wanted reader or writer and whose extension ends the name, so a name only picks a format that
 * can do the job asked. The lists users read are built from the same rows, filtered the same way.
 * writePicture asks writeRefusal first and only then looks the writer up again.
 */
#include "decoders/picture_formats.h"

#include "decoders/format_readers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool startsWith(const uint8_t* bytes, size_t size, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(bytes, prefix, length) == 0;
}

bool isPng(const uint8_t* bytes, size_t size)
{
    // All eight bytes are compared as one block; a file shorter than eight bytes never matches.
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(bytes, SIGNATURE, 8) == 0;
}

bool isJpeg(const uint8_t* bytes, size_t size)
{
    // A file shorter than three bytes returns false before any byte is read.
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool isBmp(const uint8_t* bytes, size_t size)
{
    return startsWith(bytes, size, "BM");
}

bool isHdr(const uint8_t* bytes, size_t size)
{
    return startsWith(bytes, size, "#?RADIANCE") || startsWith(bytes, size, "#?RGBE");
}

bool isExr(const uint8_t* bytes, size_t size)
{
    static const uint8_t SIGNATURE[4] = {0x76, 0x2F, 0x31, 0x01};
    return size >= 4 && std::memcmp(bytes, SIGNATURE, 4) == 0;
}

bool isWebp(const uint8_t* bytes, size_t size)
{
    // startsWith has already made sure of four bytes; "WEBP" sits at offset 8, so 12 bytes are
    // needed before it is compared.
    return startsWith(bytes, size, "RIFF") && size >= 12 && std::memcmp(bytes + 8, "WEBP", 4) == 0;
}

// No two signatures match the same bytes, so the order of the rows is only the order users read.
const PictureFormat FORMATS[] = {
    {"PNG", {".png"}, isPng, readPng, writePng, 0},
    {"JPEG", {".jpg", ".jpeg"}, isJpeg, readJpeg, writeJpeg, JPEG_MAX_SIDE},
    {"TGA", {".tga"}, nullptr, readTga, writeTga24, TGA_MAX_SIDE},
    {"BMP", {".bmp"}, isBmp, readBmp, writeBmp24, 0},
    {"Radiance HDR", {".hdr"}, isHdr, readHdr, nullptr, 0},
    {"OpenEXR", {".exr"}, isExr, readExr, nullptr, 0},
    {"WebP", {".webp"}, isWebp, readWebp, writeWebp, WEBP_MAX_SIDE},
    {"PPM", {".ppm"}, isPpm, readPnm, writePpm, 0},
    {"PGM", {".pgm"}, isPgm, readPnm, nullptr, 0},  // not written: the writer's P6 is colour
};

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        // Only ASCII letters are lowered, so the result does not depend on the locale and other
        // bytes pass through unchanged.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

bool namedBy(const PictureFormat& format, const std::string& loweredPath)
{
    for (const char* extension : format.extensions) {
        // A null entry ends the list early: PNG's row names one extension, so its second entry is
        // null.
        if (extension == nullptr)
            break;
        const size_t length = std::strlen(extension);
        // The extension is compared at the end of the name. For "sky.JPEG", lowered to "sky.jpeg"
        // (8 characters), ".jpg" fails and ".jpeg" matches from offset 3.
        if (loweredPath.size() >= length && loweredPath.compare(loweredPath.size() - length, length, extension) == 0)
            return true;
    }
    return false;
}

// The first format kept that the name ends in an extension of.
template <typename Keep>
const PictureFormat* formatNamed(const std::string& path, Keep keep)
{
    const std::string name = lowered(path);
    // Row order would settle ties, but no two rows share an extension.
    for (const PictureFormat& format : FORMATS)
        if (keep(format) && namedBy(format, name))
            return &format;
    return nullptr;
}

// "A (.a), B (.b, .c) or D (.d)".
template <typename Keep>
std::string formatsText(Keep keep)
{
    std::vector<std::string> items;
    for (const PictureFormat& format : FORMATS) {
        if (!keep(format))
            continue;
        std::string item = std::string(format.name) + " (";
        for (size_t i = 0; i < format.extensions.size() && format.extensions[i] != nullptr; ++i)
            item += (i == 0 ? "" : ", ") + std::string(format.extensions[i]);
        items.push_back(item + ")");
    }
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

// Every row has a reader, so the read list covers the whole table, while the write list skips HDR,
// EXR and PGM.
bool isRead(const PictureFormat& format) { return format.read != nullptr; }
bool isWritten(const PictureFormat& format) { return format.write != nullptr; }

}  // namespace

std::span<const PictureFormat> pictureFormats()
{
    return FORMATS;
}

const PictureFormat* formatRead(const std::string& path)
{
    return formatNamed(path, isRead);
}

const PictureFormat* formatWritten(const std::string& path)
{
    return formatNamed(path, isWritten);
}

std::string writtenFormatsText()
{
    return formatsText(isWritten);
}

std::string readFormatsText()
{
    return formatsText(isRead);
}

std::string writeRefusal(const Picture& picture, const std::string& path)
{
    const PictureFormat* format = formatWritten(path);
    if (format == nullptr)
        return "not a format written: " + writtenFormatsText();
    const int32_t side = format->maxWrittenSide;
    // Either side over the limit refuses the picture, and a side equal to it passes; a limit of 0
    // never refuses.
    if (side > 0 && (picture.width > side || picture.height > side))
        return "over " + std::to_string(side) + " pixels on a side for " + format->name + " (" +
               sizeText(picture.width, picture.height) + ")";
    return {};
}

bool writePicture(const Picture& picture, const std::string& path, const WriteSettings& settings)
{
    if (!writeRefusal(picture, path).empty())
        return false;
    // formatWritten cannot be null here, because writeRefusal returns empty only after it has
    // found the same row.
    return formatWritten(path)->write(picture, path, settings);
}
