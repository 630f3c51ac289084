#include "import/fit.h"

#include "seams/seams.h"

std::vector<std::string> judgeAndFit(Faces& faces, bool fit)
{
    std::array<Picture, FACE_COUNT> pictures;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        pictures[face] = faces[face].picture;
    const SeamJudgement judgement = judgeSeams(pictures);
    if (judgement.verdict == SeamVerdict::JOIN || judgement.verdict == SeamVerdict::NOT_MEASURED)
        return {};
    if (!fit || judgement.verdict != SeamVerdict::CHANGE)
        return seamLines(judgement);

    const std::array<Picture, FACE_COUNT> fitted = arranged(pictures, judgement.arrangement);
    const Faces before = faces;
    std::vector<std::string> changed;
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const ImportedFace& from = before[static_cast<size_t>(judgement.arrangement.source[face])];
        const std::string turn = orientationName(judgement.arrangement.orientation[face]);
        faces[face].picture = fitted[face];
        faces[face].source = from.source;
        faces[face].done = from.done + (turn.empty() ? "" : ", then " + turn + " to fit");
    }
    for (const std::string& line : changeLines(judgement.changes))
        changed.push_back("fitted: " + line);
    return changed;
}

