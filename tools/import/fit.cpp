/*
 * Judges the imported faces' seams by check's rules. With --fit, it applies the arrangement the
 * judgement asks for. With a named engine family, it instead tries the other families that match
 * the same files and names those under which the seams join.
 */
#include "import/fit.h"

#include "seams/seams.h"

#include <string>

namespace {

// The faces as another family places the same files: each file's picture taken back off the face
// this family put it on, then put where the other family puts it.
FacePictures placedAsOther(const FacePictures& faces, const FamilyMatch& placed, const FamilyMatch& other)
{
    FacePictures pictures;
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const FamilyFile& wanted = other.files[face];
        for (size_t from = 0; from < FACE_COUNT; ++from)
            if (placed.files[from].fileName == wanted.fileName)
                pictures[face] = oriented(oriented(faces[from], inverse(placed.files[from].placement.orientation)),
                                          wanted.placement.orientation);
    }
    return pictures;
}

}  // namespace

std::vector<std::string> seamWarnings(const FacePictures& pictures) { return warningLines(judgeSeams(pictures)); }

SeamNotes judgeAndFit(Faces& faces)
{
    FacePictures pictures;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        pictures[face] = faces[face].picture;
    const SeamJudgement judgement = judgeSeams(pictures);
    // Only a CHANGE verdict alters the faces; otherwise the faces stay as they are and only the
    // warnings are returned.
    if (judgement.verdict != SeamVerdict::CHANGE)
        return {warningLines(judgement), {}};

    const FacePictures fitted = arranged(pictures, judgement.arrangement);
    // The faces are copied before any is overwritten, because arrangement.source may name a face
    // already replaced earlier in the loop.
    const Faces before = faces;
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const ImportedFace& from = before[static_cast<size_t>(judgement.arrangement.source[face])];
        const std::string turn = orientationName(judgement.arrangement.orientation[face]);
        faces[face].picture = fitted[face];
        faces[face].source = from.source;
        // Each face takes over its source face's summary, with the turn added when there is one.
        faces[face].done = from.done + (turn.empty() ? "" : ", then " + turn + " to fit");
    }
    SeamNotes notes;
    for (const std::string& line : changeLines(judgement.changes))
        notes.fitted.push_back("fitted: " + line);
    // What check will say of the faces as written: an edge that joins no way round still warns.
    notes.warnings = warningLines(judgeSeams(fitted));
    return notes;
}

std::vector<std::string> confirmFamily(const FacePictures& pictures, const EngineFamily& family, const FolderFiles& files)
{
    const SeamJudgement judgement = judgeSeams(pictures);
    std::vector<std::string> lines = warningLines(judgement);
    if (judgement.verdict != SeamVerdict::CHANGE)
        return lines;
    std::vector<std::string> fitting;
    // A family counts only when its match of the same file names is complete and its placement
    // gives the JOIN verdict.
    for (const EngineFamily& other : ENGINE_FAMILIES) {
        const FamilyMatch match = matchFamily(files.names, &other, files.prefix);
        if (&other != &family && match.error.empty() &&
            judgeSeams(placedAsOther(pictures, files.match, match)).verdict == SeamVerdict::JOIN)
            fitting.push_back(std::string("--family ") + other.name);
    }
    std::string fits;
    for (size_t i = 0; i < fitting.size(); ++i)
        fits += (i == 0 ? "" : i + 1 == fitting.size() ? " or " : ", ") + fitting[i];
    lines.insert(lines.begin(), std::string("seams: the files do not join as ") + family.name + " lays them" +
                                    (fits.empty() ? "; no family joins them" : "; they join with " + fits));
    return lines;
}
