#pragma once
// One face file into the 512 x 512 image the viewer makes its texture from, with what happened:
// loaded whole, cropped, partial, or why the face shows magenta. The viewer and the face tool both
// load through here, so the tool says exactly what the viewer will show. Needs no window: the
// caller makes the image (the viewer at the screen's pixel size, the tool at 4 bytes a pixel).
#include <cstdint>
#include <string>

struct ImageBuffer;

constexpr int32_t FACE_SIZE = 512;

struct FaceLoadReport {
    bool whole = false;            // the picture loaded completely and covers the face exactly
    // Pixel data cut short: the picture's rows, counted from its top, that the file does not hold
    // whole (a bottom-up file loses its top rows, a top-down file its bottom rows); -1 when none.
    int64_t firstMissingRow = -1;
    int64_t lastMissingRow = -1;
    std::string status;            // "ok 512 x 512, 24 bits", "ok 1024 x 768, 24 bits, cropped",
                                   // "magenta: missing", "magenta: rows 0-251 from the top are
                                   // missing (512 x 512, 24 bits)", ...
};

// Loads fileName (relative to the current directory) into faceImage, a freshly made FACE_SIZE
// square image; what the file does not cover keeps the image's fill.
FaceLoadReport loadFaceImage(ImageBuffer* faceImage, const char* fileName);
