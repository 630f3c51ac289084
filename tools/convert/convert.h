#pragma once
// One sky box into another, by one path of steps each handing on records: read (the import room:
// six faces of one size, each with its record), judge (whether the faces join, and with --fit the
// change that makes them), write (the files a target takes, all of them or none). import is a
// convert into the viewer's own folder at its face size, export a convert from it. Every line a
// user reads of the records is written by the formatter, convert_lines.cpp.
#include "decoders/picture_formats.h"
#include "import/import.h"
#include "resampling/panorama_sampling.h"
#include "seams/seams.h"
#include "texture/face_image.h"  // FACE_SIZE

#include <array>
#include <string>
#include <vector>

// ViewerFolder: the viewer's six BMPs. EngineFolder: the six files of an engine (or the cube-map
// names px ... nz). Cells: one picture of six cells. Equirect: one panorama.
enum class TargetKind { ViewerFolder, EngineFolder, Cells, Equirect };

// What --layout calls the targets that are not pictures of cells (those are named in cell_layouts.h).
struct TargetLayoutName {
    const char* name;
    TargetKind kind;
};
inline constexpr TargetLayoutName TARGET_LAYOUT_NAMES[] = {{"cubemap", TargetKind::EngineFolder}, {"equirect", TargetKind::Equirect}};

// export's panorama unless --size says otherwise: as wide as a viewer's face can show.
constexpr int32_t DEFAULT_PANORAMA_WIDTH = panoramaWidthFor(FACE_SIZE);

struct Target {
    TargetKind kind = TargetKind::ViewerFolder;
    const EngineFamily* family = nullptr;  // EngineFolder: whose files; null for the cube-map names
    const CellLayout* cells = nullptr;     // Cells: which
    std::string extension;                 // EngineFolder: the files' format; empty for the family's own
    WriteSettings settings;
    int32_t panoramaWidth = 0;             // Equirect: 0 for twice the faces' panorama width
};

struct ConvertRequest {
    SourceRequest source;
    Target target;
    bool fit = false;    // turn, mirror or swap faces as the seams ask
    bool force = false;  // replace what is already at the target, all of it or none
};

// One file written and which face it holds, turned how (a folder's files); for a one-picture
// target the picture's size.
struct WrittenFile {
    std::string path;
    SkyFace face = FACE_UP;
    Orientation turned;
    int32_t width = 0;
    int32_t height = 0;
};

// The seams of the faces as written, judged by check's rules.
struct SeamOutcome {
    bool judged = false;                              // the faces all loaded whole, so were judged
    SeamJudgement judgement{};                        // of the faces as written
    std::vector<SeamChange> fitted;                   // what --fit changed to get there
    const EngineFamily* unconfirmed = nullptr;        // a family named whose files do not join as it lays them
    std::vector<const EngineFamily*> joiningFamilies; // unconfirmed: the families that lay them so they join
};

struct ConvertResult {
    std::array<FaceRecord, FACE_COUNT> faces;
    std::vector<WrittenFile> written;
    std::vector<std::string> ignored;       // pictures beside the set read, left alone
    std::vector<std::string> faceProblems;  // the viewer's faces that did not load whole
    SeamOutcome seams;
    bool exposureUnused = false;            // --exposure given, and no picture held radiance
    std::string error;                      // the one line saying why nothing was written
};
ConvertResult convertSky(const std::string& source, const std::string& out, const ConvertRequest& request);

// import's request, to which its options add: into the viewer's own folder, every face the size
// the viewer loads; and export's: from the viewer's folder as the viewer loads it.
ConvertRequest importRequest();
ConvertRequest exportRequest();

// Every complete or incomplete set of a folder, each converted into out/NAME/ (the set without a
// prefix into out/sky/), several at once on the cores; one that fails does not stop the others.
struct PackSky {
    std::string name;
    std::string out;
    ConvertResult result;
};
struct PackResult {
    std::vector<PackSky> skies;
    std::string error;  // the folder itself cannot be read
};
PackResult convertPack(const std::string& folder, const std::string& out, const ConvertRequest& request);

// The formatter, in convert_lines.cpp.
struct ConvertLines {
    std::vector<std::string> summary;   // standard output: a line per file or face, then notes
    std::vector<std::string> warnings;  // standard error: what was asked and did nothing, the seams
};
ConvertLines convertLines(const ConvertResult& result, const Target& target);
// "from sky_rt.png: reduced from 2048 x 2048, decoded at 1/4": what became of one face, turned
// as written for a target's file.
std::string faceText(const FaceRecord& record, Orientation written);
// One line per sky of a pack, then the summary naming those that failed.
std::vector<std::string> packLines(const PackResult& pack);
