#pragma once
// Reading the pictures sky boxes come in: PNG (libpng), JPEG (libjpeg-turbo's libjpeg interface),
// TGA, Radiance HDR, PPM and PGM (decoded here, over the checked byte reader), BMP (the viewer's
// own decoder, so a BMP imports as the viewer reads it), OpenEXR (the OpenEXR C++ library) and
// WebP (libwebp); one file per format behind these two calls. Every picture comes out as opaque 8-bit
// RGB; a file that is cut short, damaged or too large gives an error and no picture, never a
// partial one. Resampling and writing faces belong to the importer.
//
// The format is found from the bytes, by each format's signature in the table of formats
// (decoders/picture_formats.h); TGA has no signature, so it is taken only when allowed:
// readPicture allows it for a name ending in ".tga" (any case).
//
// Limits, checked from the header before any pixel is allocated: a side over MAX_PICTURE_SIDE,
// or more than maxDecodedBytes decoded. "Decoded" is the pixel memory the decoder itself holds
// for the whole picture at the file's full size: width x height x 3 for PNG, JPEG (4 for a CMYK
// JPEG), TGA, HDR, PPM and PGM (each decodes straight into the picture, beside a colour map, one
// scanline or a table of levels), x 4 for BMP (the viewer's 4-byte image), x 7 for WebP (the picture beside libwebp's
// own 4-byte ARGB copy of a lossless one, more than a lossy one's alpha plane); for EXR x 3 for
// the display window, plus what decoding one chunk (a block of scanlines or a tile) takes: a band
// as wide as the data window and as tall as the chunk (12 bytes a pixel as RGB floats, 4 for Y
// alone, 8 as half RGBA for luminance and chroma, whose filter holds 32 such rows), 4 times the
// chunk's bytes in every channel and 1 MiB for the library's copy of it and its decoder (the data
// window's width for DWAA and DWAB tiles), for tiles a row of them as floats, and the library's
// tables (8 bytes a chunk, 16 a scanline).
#include "picture/picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int32_t MAX_PICTURE_SIDE = 32768;
constexpr int64_t MAX_DECODED_BYTES = int64_t{1} << 30;
constexpr int64_t MAX_PICTURE_FILE_BYTES = int64_t{1} << 30;  // readPicture refuses larger files

// What onRows is told, just before a failed read frees the picture it was shown.
constexpr int32_t ROWS_ABANDONED = -1;

struct ReadOptions {
    double exposure = 0.0;                        // EV added before tone-mapping HDR and EXR
    int32_t minWidth = 0;                         // a JPEG may be decoded at 1/2, 1/4 or 1/8 while it stays at
    int32_t minHeight = 0;                        // least this large (libjpeg's scaled decoding); both 0: full size
    int64_t maxDecodedBytes = MAX_DECODED_BYTES;  // lowered by the fuzzer to keep its memory small
    // While a PNG or JPEG decodes, the picture as far as it is and how many of its top rows hold
    // their final pixels: 0 once its buffer exists (which stays put until the read returns), then
    // more, all at once for an interlaced PNG. ROWS_ABANDONED when the read fails after that: stop
    // reading the buffer before returning. Other formats decode in one call and never call it.
    std::function<void(const Picture& picture, int32_t rowsFinal)> onRows;
};

// What reading did or met beside decoding, one bit each in PictureRead::notes.
enum ReadNote : uint32_t {
    NOTE_SIXTEEN_BITS = 1u << 0,   // 16-bit samples rounded to 8 bits
    NOTE_TONE_MAPPED = 1u << 1,    // radiance brought to 8 bits at options.exposure
    NOTE_ALPHA_DROPPED = 1u << 2,  // an alpha channel or transparent colour left out: faces are opaque
    NOTE_CMYK = 1u << 3,           // CMYK or YCCK turned to RGB
};

struct PictureRead {
    Picture picture;         // 8-bit RGB, opaque, top row first; empty on failure
    int32_t fileWidth = 0;   // the file's own size, before any scaled decoding; kept on failure
                             // when the header was read (0 when unknown)
    int32_t fileHeight = 0;
    std::string error;       // empty on success; else the reason in a few words ("cut short",
                             // "not a picture", "over 32768 pixels on a side (40000 x 20)", ...)
    int32_t decodedAt = 1;   // on success, decoded at 1/decodedAt of the file's size (1, 2, 4 or 8)
    uint32_t notes = 0;      // on success, ReadNote bits
    std::vector<const char*> warnings;  // on success, harmless faults the decoder met, in the words
                                        // of its own table ("extraneous bytes before a marker")
};

// Reads the whole file (errors "missing", "cannot open", "file over 1 GiB", "out of memory") and
// decodes it.
PictureRead readPicture(const std::string& path, const ReadOptions& options = {});
// The same on bytes in memory; TGA is tried when no signature matched and tgaAllowed.
PictureRead readPictureFromMemory(const uint8_t* bytes, size_t size, const ReadOptions& options = {},
                                  bool tgaAllowed = true);

// "decoded at 1/4, 16 bits to 8, tone-mapped": what a successful read did or met, in the order
// the summary gives it; empty when it did nothing worth saying.
std::string readNotesText(int32_t decodedAt, uint32_t notes, const std::vector<const char*>& warnings);
inline std::string readNotesText(const PictureRead& read) { return readNotesText(read.decodedAt, read.notes, read.warnings); }

// One HDR or EXR channel to 8 bits: radiance x 2^exposure, then 1 - exp(-x) (slope 1 at black,
// nearing 1 smoothly with no hard clip), then the sRGB transfer curve, rounded. Negative and NaN
// give 0.
uint8_t toneMapped(float radiance, double exposure);
