#pragma once
// The seams of the faces as imported, judged by check's rules. Internal to the import room.
#include "import/imported_faces.h"

#include <string>
#include <vector>

// With fit, a change the rules ask for is applied to faces (their sources and summaries say so)
// and described in the lines returned; without, check's lines are returned for faces that do not
// plainly join. No lines when they join.
std::vector<std::string> judgeAndFit(Faces& faces, bool fit);

// With an engine named the family places the faces and the seams only confirm it: nothing when
// they join as placed (or cannot tell); else check's lines, after one line naming the families
// that lay the same files so that they join, or saying that none does.
std::vector<std::string> confirmFamily(const Faces& faces, const EngineFamily& family, const FolderFiles& files);
