#pragma once
// Sky boxes made elsewhere into the viewer's six faces: a folder of six face files in one naming
// family, a 4 x 3 cross, or an equirectangular panorama; each face turned and resized to FACE_SIZE
// and written as a 24-bit BMP under the viewer's name, all six at once or none. Decoding is
// picture_read's, turning and resizing resample's.
#include "layouts/engine_families.h"
#include "layouts/families.h"
#include "picture/picture.h"

#include <array>
#include <string>
#include <vector>

enum class ImportLayout { Detect, Folder, Cross, Equirect };

// What --layout calls each layout it can insist on.
struct ImportLayoutName {
    const char* name;
    ImportLayout layout;
};
inline constexpr ImportLayoutName IMPORT_LAYOUT_NAMES[] = {
    {"folder", ImportLayout::Folder}, {"cross", ImportLayout::Cross}, {"equirect", ImportLayout::Equirect}};

struct ImportOptions {
    ImportLayout layout = ImportLayout::Detect;  // Detect: a folder, else by the picture's shape
    bool force = false;                          // replace face files already in the output folder
    double exposure = 0.0;                       // EV added before HDR pictures are tone-mapped
    bool fit = false;                            // turn, mirror or swap faces as the seams ask
    const EngineFamily* family = nullptr;        // a folder's files are that engine's, placed as it shows them
};

// What importing did: one summary line per face, or the one-line reason nothing was written. The
// seams of the faces as written are judged as check judges them: seamLines are check's lines
// that warn (none when every edge joins), fittedLines what fit changed to make them join.
struct ImportResult {
    std::vector<std::string> lines;
    std::vector<std::string> seamLines;
    std::vector<std::string> fittedLines;
    std::string error;
};
ImportResult importSky(const std::string& source, const std::string& outDir, const ImportOptions& options);
