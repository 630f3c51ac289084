#pragma once
// Sky boxes made elsewhere into the viewer's six faces: a folder of six face files in one naming
// family, a 4 x 3 cross, or an equirectangular panorama; each face turned and resized to FACE_SIZE
// and written as a 24-bit BMP under the viewer's name, all six at once or none. Decoding is
// picture_read's, turning and resizing resample's.
#include "resample.h"

#include <array>
#include <string>
#include <vector>

enum class ImportLayout { Detect, Folder, Cross, Equirect };

struct ImportOptions {
    ImportLayout layout = ImportLayout::Detect;  // Detect: a folder, else by the picture's shape
    bool force = false;                          // replace face files already in the output folder
    double exposure = 0.0;                       // EV added before HDR pictures are tone-mapped
    bool fit = false;                            // turn, mirror or swap faces as the seams ask
};

// One file of a folder source and how it lies on the viewer's face.
struct FamilyFile {
    std::string fileName;
    FacePlacement placement;
};

// The six files of the one complete naming family among fileNames, indexed by SkyFace; error says
// what was found and what is missing when there is no such family, or names the rival families.
struct FamilyMatch {
    std::array<FamilyFile, FACE_COUNT> files;
    std::string error;
};
FamilyMatch matchFamily(const std::vector<std::string>& fileNames);

// What importing did: one summary line per face, or the one-line reason nothing was written. The
// seams are judged as check judges them: with fit, seamLines says what was changed to make them
// join; without, they are check's lines for faces that do not plainly join (none when they do).
struct ImportResult {
    std::vector<std::string> lines;
    std::vector<std::string> seamLines;
    std::string error;
};
ImportResult importSky(const std::string& source, const std::string& outDir, const ImportOptions& options);

// skyface import's arguments to its exit status: 0 done, 1 failed (one line on standard error),
// 2 usage error (what is wrong, then usage). The summary goes to standard output, with what --fit
// changed; seam lines without --fit go to standard error.
int importCommand(const std::vector<std::string>& args, const char* usage);
