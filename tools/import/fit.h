#pragma once
// The seams of the faces as imported, judged by check's rules. Internal to the import room.
#include "import/imported_faces.h"

#include <string>
#include <vector>

// What import says of the seams: check's lines for the faces as they will be written, less the
// line saying every edge joins (they warn, for standard error), and what --fit changed (for
// standard output).
struct SeamNotes {
    std::vector<std::string> warnings;
    std::vector<std::string> fitted;
};

// check's warnings for the pictures as they are.
std::vector<std::string> seamWarnings(const FacePictures& pictures);

// For --fit: a change the rules ask for is applied to faces (their sources and summaries say so)
// and described; the warnings are then those of the faces as changed.
SeamNotes judgeAndFit(Faces& faces);

// With an engine named the family places the faces and the seams only confirm it: check's
// warnings, and when a change would join them clearly better, one line before them naming the
// families that lay the same files so that they join, or saying that none does.
std::vector<std::string> confirmFamily(const FacePictures& pictures, const EngineFamily& family, const FolderFiles& files);
