/*
 * Turns picture bytes, from a file or from memory, into a PictureRead. It asks each entry of the
 * format table, in table order, whether its signature matches, and hands the bytes to the first
 * match's reader. A format with no signature is tried only when the caller or the file's name
 * allows it, and only on non-empty input. The file also holds helpers the per-format readers
 * share: the size check made from a header before pixels are allocated, failed() to clear a
 * result, the tone curve, and the summary text of a successful read.
 */
#include "decoders/picture_read.h"

#include "decoders/format_readers.h"
#include "decoders/picture_formats.h"
#include "platform/file_read.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The format the bytes' signature names; failing that, unsignedFormat (a format with no signature,
// allowed by the caller) when there is one.
PictureRead readAs(const uint8_t* bytes, size_t size, const ReadOptions& options, const PictureFormat* unsignedFormat)
{
    // Null bytes are treated as empty, so no signature check reads through the pointer and the
    // unsigned fallback, which needs size > 0, is skipped.
    if (bytes == nullptr)
        size = 0;
    try {
        for (const PictureFormat& format : pictureFormats())
            if (format.read != nullptr && format.hasSignature != nullptr && format.hasSignature(bytes, size))
                return format.read(bytes, size, options);
        if (unsignedFormat != nullptr && size > 0)
            return unsignedFormat->read(bytes, size, options);
    } catch (const std::bad_alloc&) {
        return failed(PictureRead{}, "out of memory");
    }
    // Reached when no signature matched and no unsigned format was allowed or there were no bytes.
    return failed(PictureRead{}, "not a picture");
}

// The format a file is read as when no signature names one: the format its name gives, if that
// one has no signature.
const PictureFormat* unsignedFormatNamed(const std::string& path)
{
    const PictureFormat* format = formatRead(path);
    // A format that has a signature is never taken by name alone: its bytes must match.
    return format != nullptr && format->hasSignature == nullptr ? format : nullptr;
}

}  // namespace

std::string sizeText(int64_t bytes)
{
    // Whole units only: 3 GiB gives "3 GiB", but 1.5 MiB gives "1572864 bytes", and 0 gives "0
    // bytes".
    if (bytes > 0 && bytes % (int64_t{1} << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes > 0 && bytes % (int64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string sizeRefusal(int64_t width, int64_t height, int64_t bytesPerPixel, const ReadOptions& options,
                        int64_t besideBytes)
{
    const std::string dimensions = "(" + std::to_string(width) + " x " + std::to_string(height) + ")";
    if (width <= 0 || height <= 0)
        return "empty picture " + dimensions;
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
        return "over " + std::to_string(MAX_PICTURE_SIDE) + " pixels on a side " + dimensions;
    // Both sides are at most 2^15 here, so for any reader's few bytes a pixel the product stays
    // below 2^40, and besideBytes below 2^62 keeps the sum in range.
    if (width * height * bytesPerPixel + besideBytes > options.maxDecodedBytes)
        return "over " + sizeText(options.maxDecodedBytes) + " decoded " + dimensions;
    // An empty string means the picture is accepted.
    return {};
}

std::string readNotesText(int32_t decodedAt, uint32_t notes, const std::vector<const char*>& warnings)
{
    struct NoteText {
        ReadNote note;
        const char* text;
    };
    static constexpr NoteText NOTE_TEXTS[] = {
        {NOTE_SIXTEEN_BITS, "16 bits to 8"},
        {NOTE_TONE_MAPPED, "tone-mapped"},
        {NOTE_ALPHA_DROPPED, "alpha dropped"},
        {NOTE_CMYK, "CMYK to RGB"},
    };
    std::vector<std::string> parts;
    // A full-size decode (1) is not worth mentioning.
    if (decodedAt > 1)
        parts.push_back("decoded at 1/" + std::to_string(decodedAt));
    // Parts follow the table's order, not bit order, and warnings come last.
    for (const NoteText& note : NOTE_TEXTS)
        if ((notes & note.note) != 0)
            parts.push_back(note.text);
    parts.insert(parts.end(), warnings.begin(), warnings.end());
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

PictureRead failed(PictureRead result, std::string error)
{
    // Only the fields that describe a success are reset; fileWidth and fileHeight stay, so a
    // refusal can still report the header's size.
    result.picture = Picture{};
    result.decodedAt = 1;
    result.notes = 0;
    result.warnings.clear();
    result.error = std::move(error);
    return result;
}

uint8_t toneMapped(float radiance, double exposure)
{
    const double scaled = double{radiance} * std::exp2(exposure);
    // Catches zero, negative and NaN, since each comparison with NaN is false.
    if (!(scaled > 0.0))
        return 0;
    const double linear = -std::expm1(-scaled);  // 1 - e^-x, exact near 0
    // Example: radiance 1 at exposure 0 gives linear 0.632, encoded about 0.817, so the result is
    // 208.
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
}

PictureRead readPictureFromMemory(const uint8_t* bytes, size_t size, const ReadOptions& options, bool tgaAllowed)
{
    // TGA is found through its extension's table entry, the same way readPicture finds it by name.
    return readAs(bytes, size, options, tgaAllowed ? unsignedFormatNamed(".tga") : nullptr);
}

PictureRead readPicture(const std::string& path, const ReadOptions& options)
{
    const FileRead file = readWholeFile(path.c_str(), MAX_PICTURE_FILE_BYTES);
    switch (file.status) {
    case FileReadStatus::OK: break;
    case FileReadStatus::MISSING: return failed(PictureRead{}, "missing");
    case FileReadStatus::TOO_LARGE: return failed(PictureRead{}, "file over " + sizeText(MAX_PICTURE_FILE_BYTES));
    case FileReadStatus::OUT_OF_MEMORY: return failed(PictureRead{}, "out of memory");
    default: return failed(PictureRead{}, "cannot open");
    }
    // The path's name picks the fallback format, so a file without a signature is read only when
    // its name allows it.
    return readAs(file.bytes.data(), file.bytes.size(), options, unsignedFormatNamed(path));
}
