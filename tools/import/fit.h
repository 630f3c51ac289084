#pragma once
// The seams of the faces as imported, judged by check's rules. Internal to the import room.
#include "import/imported_faces.h"

#include <string>
#include <vector>

// With fit, a change the rules ask for is applied to faces (their sources and summaries say so)
// and described in the lines returned; without, check's lines are returned for faces that do not
// plainly join. No lines when they join.
std::vector<std::string> judgeAndFit(Faces& faces, bool fit);
