#include "decoders/picture_read.h"

#include "platform/bmp.h"
#include "platform/image.h"

#include <png.h>
#include <turbojpeg.h>
// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

// stb_image is a third-party single-file decoder written for C: its conversions, casts and
// unused helpers trip nearly every warning the project enables, so they are off for it alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 32768  // the same as MAX_PICTURE_SIDE
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

static_assert(STBI_MAX_DIMENSIONS == MAX_PICTURE_SIDE);

namespace {

// ---- shared checks --------------------------------------------------------------------------

std::string sizeText(int64_t bytes)
{
    if (bytes > 0 && bytes % (int64_t{1} << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes > 0 && bytes % (int64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// The limits, from the header alone. Empty when the picture may be decoded.
std::string sizeRefusal(int64_t width, int64_t height, int64_t bytesPerPixel, const ReadOptions& options)
{
    const std::string dimensions = "(" + std::to_string(width) + " x " + std::to_string(height) + ")";
    if (width <= 0 || height <= 0)
        return "empty picture " + dimensions;
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
        return "over " + std::to_string(MAX_PICTURE_SIDE) + " pixels on a side " + dimensions;
    // Both sides are at most 2^15 here, so the product stays below 2^34 bytes.
    if (width * height * bytesPerPixel > options.maxDecodedBytes)
        return "over " + sizeText(options.maxDecodedBytes) + " decoded " + dimensions;
    return {};
}

void addNote(PictureRead& result, const std::string& note)
{
    result.note += result.note.empty() ? note : ", " + note;
}

PictureRead failed(PictureRead result, std::string error)
{
    result.picture = Picture{};
    result.note.clear();
    result.error = std::move(error);
    return result;
}

bool startsWith(const uint8_t* bytes, size_t size, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(bytes, prefix, length) == 0;
}

// ---- PNG ------------------------------------------------------------------------------------

// Everything libpng's callbacks touch; it lives in readPng's frame, outside the setjmp function.
struct PngSource {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    bool cutShort;
    char message[128];
};

void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) {
        source->cutShort = true;
        png_error(png, "cut short");
    }
    std::memcpy(out, source->bytes + source->at, length);
    source->at += length;
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp message)
{
    PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp)
{
    // Warnings (an odd profile, a bad ancillary chunk) do not change the pixels.
}

// The libpng calls, under setjmp. This frame holds no object with a destructor, and nothing it
// sets is read after a longjmp but through references to the caller's objects, so the jump
// neither skips a destructor nor reads a clobbered local. False on any failure; result.error
// is set here only for the size limits, the caller explains the rest from the source.
bool decodePng(png_structp png, png_infop info, const ReadOptions& options, PictureRead& result,
               std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    // The project's own limits give the clearer message; libpng's would refuse first.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    result.fileWidth = static_cast<int32_t>(std::min<png_uint_32>(width, INT32_MAX));
    result.fileHeight = static_cast<int32_t>(std::min<png_uint_32>(height, INT32_MAX));
    result.error = sizeRefusal(width, height, 3, options);
    if (!result.error.empty())
        return false;

    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (bitDepth < 8 && colourType == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(png);
    if (bitDepth == 16) {
        png_set_scale_16(png);
        addNote(result, "16 bits to 8");
    }
    // Faces are opaque: an alpha channel or a transparent colour is dropped, not composed.
    if ((colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        addNote(result, "alpha dropped");
    png_set_strip_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != size_t{width} * 3)
        png_error(png, "unexpected row layout");

    result.picture = makePicture(static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
    rows.resize(height);
    for (size_t y = 0; y < height; ++y)
        rows[y] = result.picture.rgb.data() + y * size_t{width} * 3;
    const auto tell = [&](size_t rowsFinal) {
        if (options.onRows)
            options.onRows(result.picture, static_cast<int32_t>(rowsFinal));
    };
    tell(0);
    if (passes == 1) {
        // Row by row, so whoever listens can work on the top while the rest decodes.
        for (size_t y = 0; y < height; ++y) {
            png_read_row(png, rows[y], nullptr);
            tell(y + 1);
        }
    } else {
        png_read_image(png, rows.data());  // a row is final only after the last pass
        tell(height);
    }
    png_read_end(png, nullptr);
    return true;
}

PictureRead readPng(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    PngSource source{bytes, size, 0, false, {}};
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngFailed, pngWarned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed(result, "out of memory");
    }
    png_set_read_fn(png, &source, readPngBytes);
    bool decoded = false;
    // Whoever was shown the picture lets go of it before it is freed.
    const auto abandon = [&] {
        if (options.onRows && !result.picture.rgb.empty())
            options.onRows(result.picture, ROWS_ABANDONED);
    };
    try {
        decoded = decodePng(png, info, options, result, rows);
    } catch (const std::bad_alloc&) {
        // Thrown by allocations in decodePng's own code or onRows, never from inside libpng.
        png_destroy_read_struct(&png, &info, nullptr);
        abandon();
        return failed(result, "out of memory");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (decoded)
        return result;
    abandon();
    if (!result.error.empty())
        return failed(result, result.error);
    return failed(result, source.cutShort ? std::string("cut short") : std::string("bad PNG: ") + source.message);
}

// ---- JPEG -----------------------------------------------------------------------------------

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// TurboJPEG's or libjpeg's message, with running out of data said the way every other format
// says it.
std::string jpegError(const char* message)
{
    if (std::strstr(message, "Premature end") != nullptr)
        return "cut short";
    return std::string("bad JPEG: ") + message;
}

// Everything libjpeg's error handler touches; it lives in readJpeg's frame, outside the setjmp
// function. The manager comes first: libjpeg hands back a pointer to it.
struct JpegErrors {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A warning (data ending early, a corrupt segment) stops the decode and refuses the picture:
// libjpeg would otherwise return grey rows where the data was missing.
void jpegWarned(j_common_ptr info, int level)
{
    if (level < 0)
        jpegFailed(info);
}

// Each progressive scan is a pass over the whole picture: a small file of endless scans would
// decode for ever, so more than TurboJPEG's limit of 500 is refused.
void jpegScanned(j_common_ptr info)
{
    const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (info->is_decompressor && decompress->input_scan_number > 500) {
        JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "%s", "Progressive JPEG image has more than 500 scans");
        std::longjmp(errors->jump, 1);
    }
}

// The libjpeg calls, under setjmp, from creating the decompressor on: as with decodePng,
// this frame holds no object with a destructor, and what it sets is read after a longjmp only
// through references to the caller's objects. Rows go straight into the picture (through
// cmykRow for CMYK, turned to RGB there), each reported to onRows once it is final.
bool decodeJpeg(jpeg_decompress_struct& info, JpegErrors& errors, const uint8_t* bytes, size_t size, int denominator,
                bool cmyk, const ReadOptions& options, PictureRead& result, std::vector<uint8_t>& cmykRow)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    info.progress = &errors.progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(denominator);
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGB;
    jpeg_start_decompress(&info);
    const int channels = cmyk ? 4 : 3;
    if (info.output_components != channels || info.output_width == 0 || info.output_height == 0) {
        std::snprintf(errors.message, sizeof errors.message, "%s", "unexpected row layout");
        return false;
    }
    result.picture = makePicture(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), 0);
    const size_t width = info.output_width;
    cmykRow.resize(cmyk ? width * 4 : 0);
    const auto tell = [&](JDIMENSION rowsFinal) {
        if (options.onRows)
            options.onRows(result.picture, static_cast<int32_t>(rowsFinal));
    };
    tell(0);
    while (info.output_scanline < info.output_height) {
        uint8_t* to = result.picture.rgb.data() + size_t{info.output_scanline} * width * 3;
        JSAMPROW row = cmyk ? cmykRow.data() : to;
        jpeg_read_scanlines(&info, &row, 1);
        // Decoded CMYK is stored inverted (as Adobe writes it): 255 is no ink, so each channel is
        // its value times black's, over 255.
        for (size_t x = 0; cmyk && x < width; ++x) {
            const uint32_t black = cmykRow[x * 4 + 3];
            for (size_t c = 0; c < 3; ++c)
                to[x * 3 + c] = static_cast<uint8_t>((cmykRow[x * 4 + c] * black + 127) / 255);
        }
        tell(info.output_scanline);
    }
    jpeg_finish_decompress(&info);
    return true;
}

PictureRead readJpeg(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    if (size > ULONG_MAX)
        return failed(result, "bad JPEG: too large");
    const std::unique_ptr<void, TjDestroy> handle(tjInitDecompress());
    if (handle == nullptr)
        return failed(result, "out of memory");
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colourSpace) != 0)
        return failed(result, jpegError(tjGetErrorStr2(handle.get())));
    result.fileWidth = width;
    result.fileHeight = height;
    // TurboJPEG reports a stream that ends before any frame as a success with no size: a
    // tables-only stream when it closes with an end marker, else a file cut short.
    if (width <= 0 || height <= 0) {
        const bool ended = size >= 2 && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9;
        return failed(result, ended ? "bad JPEG: no frame" : "cut short");
    }
    // CMYK comes out as CMYK only; it is turned to RGB here.
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    const std::string refusal = sizeRefusal(width, height, cmyk ? 4 : 3, options);
    if (!refusal.empty())
        return failed(result, refusal);

    // The smallest of 1/2, 1/4, 1/8 that keeps both minimums, among the factors offered.
    tjscalingfactor chosen{1, 1};
    int factorCount = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
    for (const int denominator : {2, 4, 8}) {
        const tjscalingfactor factor{1, denominator};
        const bool offered =
            std::any_of(factors, factors + std::max(factorCount, 0), [&](const tjscalingfactor& offeredFactor) {
                return offeredFactor.num == 1 && offeredFactor.denom == denominator;
            });
        const bool wanted = options.minWidth > 0 || options.minHeight > 0;
        if (wanted && offered && TJSCALED(width, factor) >= options.minWidth && TJSCALED(height, factor) >= options.minHeight)
            chosen = factor;
    }
    if (chosen.denom > 1)
        addNote(result, "decoded at 1/" + std::to_string(chosen.denom));
    if (cmyk)
        addNote(result, "CMYK to RGB");

    // TurboJPEG has read the header and offered the scales; its own library's scanline interface
    // decodes, so the rows can be reported as they come. Its defaults (accurate DCT, smooth
    // upsampling) are what TurboJPEG's whole-picture call uses.
    JpegErrors errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegWarned;
    errors.progress.progress_monitor = jpegScanned;
    std::vector<uint8_t> cmykRow;
    bool decoded = false;
    try {
        decoded = decodeJpeg(info, errors, bytes, size, chosen.denom, cmyk, options, result, cmykRow);
    } catch (const std::bad_alloc&) {
        // Thrown by allocations in decodeJpeg's own code or onRows, never from inside libjpeg.
        std::snprintf(errors.message, sizeof errors.message, "%s", "out of memory");
    }
    jpeg_destroy_decompress(&info);
    if (decoded)
        return result;
    // Whoever was shown the picture lets go of it before it is freed.
    if (options.onRows && !result.picture.rgb.empty())
        options.onRows(result.picture, ROWS_ABANDONED);
    return failed(result, std::strcmp(errors.message, "out of memory") == 0 ? std::string(errors.message) : jpegError(errors.message));
}

// ---- TGA and HDR through stb_image ----------------------------------------------------------

// stb_image reads past the end of its input as zeros, which hides a cut file (and a zero-length
// HDR run makes it loop for ever). Before stb runs, these walk the data as stb will, through a
// bounds-checked cursor, and say whether all of it is there.
enum class DataWalk { COMPLETE, CUT_SHORT, ENDLESS };

struct Cursor {
    const uint8_t* bytes;
    int64_t size;
    int64_t at;

    bool has(int64_t count) const { return count >= 0 && count <= size - at; }
    uint8_t next() { return has(1) ? bytes[at++] : 0; }
    bool skip(int64_t count)
    {
        if (!has(count))
            return false;
        at += count;
        return true;
    }
};

uint32_t little16(const uint8_t* at)
{
    return uint32_t{at[0]} | uint32_t{at[1]} << 8;
}

constexpr int64_t TGA_HEADER_BYTES = 18;

DataWalk walkTga(const uint8_t* bytes, size_t size)
{
    Cursor cursor{bytes, static_cast<int64_t>(size), 0};
    if (!cursor.has(TGA_HEADER_BYTES))
        return DataWalk::CUT_SHORT;
    const bool indexed = bytes[1] != 0;
    const bool runLength = bytes[2] >= 8;
    const int64_t paletteStart = little16(bytes + 3);
    const int64_t paletteLength = little16(bytes + 5);
    const int32_t paletteBits = bytes[7];
    const int64_t pixels = int64_t{little16(bytes + 12)} * little16(bytes + 14);
    const int32_t bitsPerPixel = bytes[16];
    const auto storedBytes = [](int32_t bits) { return bits == 15 || bits == 16 ? 2 : bits / 8; };
    cursor.skip(TGA_HEADER_BYTES);
    if (!cursor.skip(bytes[0]))  // the image identifier
        return DataWalk::CUT_SHORT;
    int64_t pixelBytes = storedBytes(bitsPerPixel);
    if (indexed) {
        // stb skips the first entry's index as bytes, then reads the palette.
        if (!cursor.skip(paletteStart) || !cursor.skip(paletteLength * storedBytes(paletteBits)))
            return DataWalk::CUT_SHORT;
        pixelBytes = bitsPerPixel == 8 ? 1 : 2;
    }
    if (!runLength)
        return cursor.has(pixels * pixelBytes) ? DataWalk::COMPLETE : DataWalk::CUT_SHORT;
    // Each packet takes at least one byte, so the walk ends within the file's length.
    for (int64_t done = 0; done < pixels;) {
        if (!cursor.has(1))
            return DataWalk::CUT_SHORT;
        const uint8_t packet = cursor.next();
        const int64_t count = std::min<int64_t>((packet & 0x7F) + 1, pixels - done);
        if (!cursor.skip((packet & 0x80) != 0 ? pixelBytes : count * pixelBytes))
            return DataWalk::CUT_SHORT;
        done += count;
    }
    return DataWalk::COMPLETE;
}

// Radiance header lines, then the resolution line ("-Y height +X width"), then scanlines: flat
// 4-byte pixels, or per scanline 2 2 and its width, then each channel in runs and literal spans.
DataWalk walkHdr(const uint8_t* bytes, size_t size, int64_t width, int64_t height)
{
    Cursor cursor{bytes, static_cast<int64_t>(size), 0};
    const auto skipLine = [&cursor]() {
        const int64_t start = cursor.at;
        while (cursor.has(1))
            if (cursor.next() == '\n')
                return cursor.at - start - 1;
        return int64_t{-1};
    };
    if (skipLine() < 0)  // the identifier
        return DataWalk::CUT_SHORT;
    for (int64_t length = skipLine(); length != 0; length = skipLine())
        if (length < 0)
            return DataWalk::CUT_SHORT;
    if (skipLine() < 0)  // the resolution
        return DataWalk::CUT_SHORT;

    const int64_t pixels = width * height;
    if (width < 8 || width >= 32768)  // where stb reads only flat pixels
        return cursor.has(pixels * 4) ? DataWalk::COMPLETE : DataWalk::CUT_SHORT;
    for (int64_t row = 0; row < height; ++row) {
        if (!cursor.has(4))
            return DataWalk::CUT_SHORT;
        const uint8_t* start = bytes + cursor.at;
        if (start[0] != 2 || start[1] != 2 || (start[2] & 0x80) != 0)
            // Not run-length: stb reads the whole picture flat from this pixel on.
            return cursor.has(pixels * 4) ? DataWalk::COMPLETE : DataWalk::CUT_SHORT;
        if ((int64_t{start[2]} << 8 | start[3]) != width)
            return DataWalk::COMPLETE;  // stb refuses it itself
        cursor.skip(4);
        for (int32_t channel = 0; channel < 4; ++channel) {
            for (int64_t done = 0; done < width;) {
                if (!cursor.has(1))
                    return DataWalk::CUT_SHORT;
                const int64_t count = cursor.next();
                const bool run = count > 128;
                const int64_t length = run ? count - 128 : count;
                if (length > width - done)
                    return DataWalk::COMPLETE;  // stb refuses it itself
                if (length == 0)
                    return DataWalk::ENDLESS;
                if (!cursor.skip(run ? 1 : length))
                    return DataWalk::CUT_SHORT;
                done += length;
            }
        }
    }
    return DataWalk::COMPLETE;
}

std::string walkRefusal(DataWalk walk, const char* format)
{
    if (walk == DataWalk::CUT_SHORT)
        return "cut short";
    if (walk == DataWalk::ENDLESS)
        return std::string("bad ") + format + ": empty run";
    return {};
}

// stb's last reason, which a call that failed on our own check never set.
std::string stbReason()
{
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "unreadable";
}

struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

PictureRead readStb(const uint8_t* bytes, size_t size, const ReadOptions& options, bool hdr)
{
    PictureRead result;
    const char* format = hdr ? "HDR" : "TGA";
    if (size > INT_MAX)
        return failed(result, std::string("bad ") + format + ": too large");
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0 ||
        stbi_is_hdr_from_memory(bytes, length) != static_cast<int>(hdr)) {
        if (!hdr)
            return failed(result, "not a picture");
        if (walkHdr(bytes, size, 0, 0) == DataWalk::CUT_SHORT)
            return failed(result, "cut short");  // the header lines end early
        return failed(result, std::string("bad HDR: ") + stbReason());
    }
    result.fileWidth = width;
    result.fileHeight = height;
    std::string refusal = sizeRefusal(width, height, hdr ? 12 : 4, options);
    if (refusal.empty())
        refusal = walkRefusal(hdr ? walkHdr(bytes, size, width, height) : walkTga(bytes, size), format);
    if (!refusal.empty())
        return failed(result, refusal);

    if (!hdr) {
        const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(bytes, length, &width, &height, &channels, 3));
        if (pixels == nullptr)
            return failed(result, std::string("bad TGA: ") + stbReason());
        result.picture.width = width;
        result.picture.height = height;
        result.picture.rgb.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        return result;
    }
    const std::unique_ptr<float, StbFree> radiance(stbi_loadf_from_memory(bytes, length, &width, &height, &channels, 3));
    if (radiance == nullptr)
        return failed(result, std::string("bad HDR: ") + stbReason());
    result.picture = makePicture(width, height, 0);
    for (size_t i = 0; i < result.picture.rgb.size(); ++i)
        result.picture.rgb[i] = toneMapped(radiance.get()[i], options.exposure);
    addNote(result, "tone-mapped");
    return result;
}

// ---- BMP ------------------------------------------------------------------------------------

struct ImageDestroy {
    void operator()(ImageBuffer* image) const { destroyImage(image); }
};

PictureRead readBmp(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    BmpDetails details;
    // A null image only checks the file: the whole picture is there before memory is taken.
    const int32_t check = loadBmpFromMemory(nullptr, bytes, size, &details);
    // A negative height only says the rows are stored top row first.
    const int64_t rows = details.height < 0 ? -int64_t{details.height} : details.height;
    result.fileWidth = details.width;
    result.fileHeight = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
    switch (check) {
    case BMP_OK: break;
    case BMP_NOT_BMP: return failed(result, "cut short");  // "BM" was there, the headers were not
    case BMP_DATA_ENDS_EARLY: return failed(result, "cut short");
    case BMP_UNSUPPORTED: return failed(result, std::string("unsupported BMP: ") + details.unsupportedForm);
    default: return failed(result, "bad BMP: load result " + std::to_string(check));
    }
    const std::string refusal = sizeRefusal(details.width, rows, 4, options);
    if (!refusal.empty())
        return failed(result, refusal);

    const std::unique_ptr<ImageBuffer, ImageDestroy> image(
        createImageWithPixelSize(details.width, static_cast<int32_t>(rows), 4));
    if (image == nullptr)
        return failed(result, "out of memory");
    const int32_t loaded = loadBmpFromMemory(image.get(), bytes, size, &details);
    if (loaded != BMP_OK)
        return failed(result, "bad BMP: load result " + std::to_string(loaded));
    const ImageLayout layout = imageLayout(image.get());
    result.picture = makePicture(layout.width, layout.height, 0);
    uint8_t* out = result.picture.rgb.data();
    for (int64_t y = 0; y < layout.height; ++y) {
        const uint8_t* row = layout.pixels + y * layout.pitch;
        for (int64_t x = 0; x < layout.width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + x * 4, 4);  // 0xFFRRGGBB, as the viewer holds it
            *out++ = static_cast<uint8_t>(word >> 16);
            *out++ = static_cast<uint8_t>(word >> 8);
            *out++ = static_cast<uint8_t>(word);
        }
    }
    return result;
}

bool endsWithTga(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return tail == ".tga";
}

}  // namespace

uint8_t toneMapped(float radiance, double exposure)
{
    const double scaled = double{radiance} * std::exp2(exposure);
    if (!(scaled > 0.0))
        return 0;
    const double linear = -std::expm1(-scaled);  // 1 - e^-x, exact near 0
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
}

PictureRead readPictureFromMemory(const uint8_t* bytes, size_t size, const ReadOptions& options, bool tgaAllowed)
{
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes == nullptr)
        size = 0;
    try {
        if (size >= 8 && std::memcmp(bytes, PNG_SIGNATURE, 8) == 0)
            return readPng(bytes, size, options);
        if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
            return readJpeg(bytes, size, options);
        if (startsWith(bytes, size, "BM"))
            return readBmp(bytes, size, options);
        if (startsWith(bytes, size, "#?RADIANCE") || startsWith(bytes, size, "#?RGBE"))
            return readStb(bytes, size, options, true);
        if (tgaAllowed && size > 0)
            return readStb(bytes, size, options, false);
    } catch (const std::bad_alloc&) {
        return failed(PictureRead{}, "out of memory");
    }
    return failed(PictureRead{}, "not a picture");
}

PictureRead readPicture(const std::string& path, const ReadOptions& options)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return failed(PictureRead{}, errno == ENOENT ? "missing" : "cannot open");
    // A file that says it is too large is refused unread; the loop below still caps any other.
    std::error_code sizeError;
    const uintmax_t reported = std::filesystem::file_size(path, sizeError);
    if (!sizeError && reported > static_cast<uintmax_t>(MAX_PICTURE_FILE_BYTES)) {
        std::fclose(file);
        return failed(PictureRead{}, "file over " + sizeText(MAX_PICTURE_FILE_BYTES));
    }
    // Read in steps up to the cap and one byte more, whatever size the file system reports.
    std::vector<uint8_t> bytes;
    std::string error;
    try {
        constexpr size_t STEP = size_t{1} << 20;
        constexpr size_t LIMIT = static_cast<size_t>(MAX_PICTURE_FILE_BYTES) + 1;
        for (;;) {
            const size_t used = bytes.size();
            if (used == LIMIT) {
                error = "file over " + sizeText(MAX_PICTURE_FILE_BYTES);
                break;
            }
            const size_t step = std::min(STEP, LIMIT - used);
            bytes.resize(used + step);
            const size_t got = std::fread(bytes.data() + used, 1, step, file);
            bytes.resize(used + got);
            if (got < step) {
                if (std::ferror(file) != 0)
                    error = "cannot open";
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    std::fclose(file);
    if (!error.empty())
        return failed(PictureRead{}, error);
    return readPictureFromMemory(bytes.data(), bytes.size(), options, endsWithTga(path));
}
