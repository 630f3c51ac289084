#pragma once
// Sky boxes read into six faces of one size: a folder of six face files in one naming family, one
// picture of six cells (a cross, a strip, a grid), an equirectangular panorama, or the viewer's own
// folder as the viewer loads it. Each face comes with the record of where it came from and what was
// done to it; what those records say in words is the converter's formatter's. Decoding is
// picture_read's, turning cube's, resizing and sampling resampling's.
#include "cube/orientation.h"
#include "layouts/cell_layouts.h"
#include "layouts/engine_families.h"
#include "layouts/families.h"
#include "picture/picture.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Viewer: the viewer's six files, each as the viewer loads it (a face that does not load whole
// shows magenta, and says why).
enum class SourceLayout { Detect, Folder, Cells, Equirect, Viewer };

// What --layout calls the sources that are not pictures of cells (those are named in cell_layouts.h).
struct SourceLayoutName {
    const char* name;
    SourceLayout layout;
};
inline constexpr SourceLayoutName SOURCE_LAYOUT_NAMES[] = {{"folder", SourceLayout::Folder}, {"equirect", SourceLayout::Equirect}};

struct SourceRequest {
    SourceLayout layout = SourceLayout::Detect;  // Detect: a folder, else by the picture's shape
    const CellLayout* cells = nullptr;           // which, with SourceLayout::Cells
    double exposure = 0.0;                       // EV added before HDR pictures are tone-mapped
    const EngineFamily* family = nullptr;        // a folder's files are that engine's, placed as it shows them
    std::optional<std::string> prefix;           // of the folder's several sets, the one of this name
    int32_t faceSize = 0;                        // every face this size; 0: the source's own (the largest
                                                 // face file, a cell, a quarter of a panorama's width)
};

enum class FaceOrigin { File, Cell, Panorama };

// How a face's picture came to its size.
enum class Resize {
    None,
    Reduced,          // by area
    Enlarged,         // bilinear, on its own
    EnlargedOnCube,   // bilinear, with the five others across the cube's edges
    Squared,          // a file a few pixels off square, resized to the face
    Sampled,          // from the panorama, each texel over its footprint
};

// Where a face came from and what was done to it on the way, step by step.
struct FaceRecord {
    FaceOrigin origin = FaceOrigin::File;
    std::string file;                 // the face file, the picture of cells or the panorama, without folder
    int32_t column = 0;               // Cell: where in the picture, counted from 0
    int32_t row = 0;
    int32_t widthBefore = 0;          // the file's or the cell's own size, or the panorama's, before any
    int32_t heightBefore = 0;         // scaled decoding
    int32_t decodedAt = 1;            // the reader's: decoded at 1/decodedAt
    uint32_t readNotes = 0;           // the reader's ReadNote bits
    std::vector<const char*> readWarnings;  // the reader's harmless faults
    Orientation placed;               // how its name or its cell turned it onto its face
    Resize resize = Resize::None;
    int32_t size = 0;                 // its size now
    bool fitted = false;              // --fit moved or turned it
    Orientation fitTurn;              // fitted: how --fit then turned it
};

struct ReadFace {
    Picture picture;
    FaceRecord record;
};

// A folder's file names and the set matched among them, for the seams' family confirmation.
struct FolderFiles {
    std::vector<std::string> names;
    std::optional<std::string> prefix;  // the set asked for, if any
    FamilyMatch match;
};

struct SkyRead {
    std::array<ReadFace, FACE_COUNT> faces;       // by SkyFace, all faceSize (or the source's own) square
    bool fromFolder = false;                      // files holds the folder's names and match
    FolderFiles files;
    std::vector<std::string> faceProblems;        // Viewer: the status line of each face that did not load whole
    std::string error;                            // the one line saying why nothing was read
};
SkyRead readSky(const std::string& source, const SourceRequest& request);
