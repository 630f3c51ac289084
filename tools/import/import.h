#pragma once
// Sky boxes made elsewhere into the viewer's six faces: a folder of six face files in one naming
// family, one picture of six cells (a cross, a strip, a grid), or an equirectangular panorama; each face turned and resized to FACE_SIZE
// and written as a 24-bit BMP under the viewer's name, all six at once or none. Decoding is
// picture_read's, turning and resizing resample's.
#include "layouts/cell_layouts.h"
#include "layouts/engine_families.h"
#include "layouts/families.h"
#include "picture/picture.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

enum class ImportLayout { Detect, Folder, Cells, Equirect };

// What --layout calls the layouts that are not pictures of cells (those are named in cell_layouts.h).
struct ImportLayoutName {
    const char* name;
    ImportLayout layout;
};
inline constexpr ImportLayoutName IMPORT_LAYOUT_NAMES[] = {{"folder", ImportLayout::Folder}, {"equirect", ImportLayout::Equirect}};
static_assert(IMPORT_LAYOUT_NAMES[0].layout == ImportLayout::Folder && IMPORT_LAYOUT_NAMES[1].layout == ImportLayout::Equirect,
              "usage lists the folder first and the panorama last");

struct ImportOptions {
    ImportLayout layout = ImportLayout::Detect;  // Detect: a folder, else by the picture's shape
    const CellLayout* cells = nullptr;           // which, with ImportLayout::Cells
    bool force = false;                          // replace face files already in the output folder
    double exposure = 0.0;                       // EV added before HDR pictures are tone-mapped
    bool fit = false;                            // turn, mirror or swap faces as the seams ask
    const EngineFamily* family = nullptr;        // a folder's files are that engine's, placed as it shows them
    std::optional<std::string> prefix;           // of the folder's several sets, the one of this name
};

// What importing did: one summary line per face, or the one-line reason nothing was written. The
// seams of the faces as written are judged as check judges them: seamLines are check's lines
// that warn (none when every edge joins), fittedLines what fit changed to make them join.
struct ImportResult {
    std::vector<std::string> lines;
    std::vector<std::string> notes;     // more on what was done: the pictures beside the set, ignored
    std::vector<std::string> warnings;  // what the user asked for that did nothing
    std::vector<std::string> seamLines;
    std::vector<std::string> fittedLines;
    std::string error;
};
ImportResult importSky(const std::string& source, const std::string& outDir, const ImportOptions& options);
