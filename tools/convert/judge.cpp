/*
 * Judges the seams of the six faces about to be written in one of three ways. judged only reports
 * the verdict. judgedAndFitted, on a CHANGE verdict, rearranges the pictures and their records
 * together and then judges again. confirmed leaves the named family's placement alone and, on
 * CHANGE, lists the other families whose layout of the same files would join.
 */
#include "convert/judge.h"

#include <string>

namespace {

// The faces as another family places the same files: each file's picture taken back off the face
// this family put it on, then put where the other family puts it.
FacePictures placedAsOther(const FacePictures& faces, const FamilyMatch& placed, const FamilyMatch& other)
{
    // A face whose file the placing family did not match stays an empty Picture.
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

SeamOutcome judged(const FacePictures& pictures)
{
    SeamOutcome outcome;
    outcome.judged = true;
    outcome.judgement = judgeSeams(pictures);
    return outcome;
}

SeamOutcome judgedAndFitted(std::array<ReadFace, FACE_COUNT>& faces)
{
    FacePictures pictures;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        pictures[face] = faces[face].picture;
    SeamOutcome outcome = judged(pictures);
    const SeamJudgement& judgement = outcome.judgement;
    // Only CHANGE leads to rearranging; any other verdict is returned as first judged.
    if (judgement.verdict != SeamVerdict::CHANGE)
        return outcome;

    FacePictures fitted = arranged(pictures, judgement.arrangement);
    // Records are copied first because arrangement.source permutes them; assigning in place could
    // read a record already overwritten.
    std::array<FaceRecord, FACE_COUNT> before;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        before[face] = faces[face].record;
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        faces[face].record = before[static_cast<size_t>(judgement.arrangement.source[face])];
        faces[face].record.fitted = true;
        faces[face].record.fitTurn = judgement.arrangement.orientation[face];
    }
    // The changes come from the first judgement, while the judgement kept is the one made
    // afterwards, of the fitted faces.
    outcome.fitted = judgement.changes;
    // What check will say of the faces as written: an edge that joins no way round still warns.
    outcome.judgement = judgeSeams(fitted);
    // The pictures are moved in only after being judged, so the records and pictures change
    // together.
    for (size_t face = 0; face < FACE_COUNT; ++face)
        faces[face].picture = std::move(fitted[face]);
    return outcome;
}

SeamOutcome confirmed(const FacePictures& pictures, const EngineFamily& family, const FolderFiles& files)
{
    SeamOutcome outcome = judged(pictures);
    // Any verdict other than CHANGE confirms the family, and unconfirmed stays null.
    if (outcome.judgement.verdict != SeamVerdict::CHANGE)
        return outcome;
    outcome.unconfirmed = &family;
    for (const EngineFamily& other : ENGINE_FAMILIES) {
        // Every other family is matched on the same names and prefix. The named family is skipped,
        // as is any family that fails to match, and a family is listed only if the seams join
        // under its placement.
        const FamilyMatch match = matchFamily(files.names, &other, files.prefix);
        if (&other != &family && match.error.empty() &&
            judgeSeams(placedAsOther(pictures, files.match, match)).verdict == SeamVerdict::JOIN)
            outcome.joiningFamilies.push_back(&other);
    }
    return outcome;
}
