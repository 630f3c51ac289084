#pragma once
// The picture formats as one table, a row a format: its name as users read it, the extensions its
// files go by, how its bytes are recognised, its reader and its writer. Reading dispatches through
// it, a file's name picks the writer through it, a folder import tells pictures by it, and every
// list of formats a user reads is made from it: a new format is a reader or writer file and a row.
#include "decoders/picture_read.h"
#include "picture/writers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct PictureFormat {
    const char* name;                       // "PNG", "Radiance HDR"
    std::array<const char*, 2> extensions;  // ".jpg", ".jpeg": lower case, the first the one written;
                                            // null after the last
    // Whether the file's first bytes are this format's. Null for a format with no signature (TGA),
    // which is read only from a file named with its extension.
    bool (*hasSignature)(const uint8_t* bytes, size_t size);
    PictureRead (*read)(const uint8_t* bytes, size_t size, const ReadOptions& options);           // null: not read
    bool (*write)(const Picture& picture, const std::string& path, const WriteSettings& settings);  // null: not written
    int32_t maxWrittenSide;  // the largest side the writer takes; 0: as large as a picture comes
};

// Every format, in the order a user reads them.
std::span<const PictureFormat> pictureFormats();

// The format read or written for a name ending in one of its extensions (any case), or null.
const PictureFormat* formatRead(const std::string& path);
const PictureFormat* formatWritten(const std::string& path);

// "PNG (.png), JPEG (.jpg, .jpeg), ... or PPM (.ppm)": the formats written, and those read.
std::string writtenFormatsText();
std::string readFormatsText();

// Why the picture cannot be written under this name ("not a format written: PNG (.png), ...",
// "over 16383 pixels on a side for WebP (20000 x 10)"); empty when it can.
std::string writeRefusal(const Picture& picture, const std::string& path);
// The picture into the file, in the format its name says. False when writeRefusal has a reason
// (errno untouched) or the writer fails (errno as the writer left it).
bool writePicture(const Picture& picture, const std::string& path, const WriteSettings& settings = {});
