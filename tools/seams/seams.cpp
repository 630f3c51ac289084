/*
 * Judges whether six face pictures join, as records the formatter turns into lines. judgeSeams
 * runs in a fixed order: check the pictures are measurable, build EdgeCosts once, report the files
 * as named, search every arrangement, find the plain files against that best one, search again
 * with those files held if the best moved one, then pick the verdict and fill only the records
 * that verdict's lines need. measureSeams stops after the report of the files as named, and
 * arranged applies an arrangement to the pictures themselves.
 */
#include "seams/seams.h"

#include "seams/change_steps.h"
#include "seams/edge_costs.h"
#include "seams/rules.h"
#include "seams/search.h"

#include <algorithm>

namespace {

// CHANGE wins over JOIN and APART even when every edge already joins. A best equal to the default
// Arrangement changes nothing, so it can never give CHANGE. Mean roughness serves for any
// arrangement, since each uses every file side once.
SeamVerdict verdictFor(const EdgeCosts& costs, const SeamReport& current, const Arrangement& best)
{
    bool allJoin = true;
    for (const EdgeSeam& seam : current.edges)
        allJoin = allJoin && seam.joins;
    if (!(best == Arrangement{}) && clearlyBetter(current.seams, arrangementFigure(costs, best), costs.meanRoughness()))
        return SeamVerdict::CHANGE;
    return allJoin ? SeamVerdict::JOIN : SeamVerdict::APART;
}

// With no plain files no edge is skipped and count is 12, so the figures are those of every edge.
OtherEdges otherEdges(const SeamReport& current, const std::vector<SkyFace>& plain)
{
    OtherEdges others{};
    for (const EdgeSeam& seam : current.edges) {
        if (std::find(plain.begin(), plain.end(), seam.faces[0]) != plain.end() ||
            std::find(plain.begin(), plain.end(), seam.faces[1]) != plain.end())
            continue;
        ++others.count;
        others.seams += seam.seam;
        others.roughness += seam.roughness;
    }
    // Averaged only when some edge is left, so an empty count gives zeros rather than a division
    // by zero.
    if (others.count != 0) {
        others.seams /= others.count;
        others.roughness /= others.count;
    }
    return others;
}

}  // namespace

std::array<Picture, FACE_COUNT> arranged(const std::array<Picture, FACE_COUNT>& faces, const Arrangement& arrangement)
{
    std::array<Picture, FACE_COUNT> result;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        result[face] = oriented(faces[faceSlot(arrangement.source[face])], arrangement.orientation[face]);
    return result;
}

bool measurable(const std::array<Picture, FACE_COUNT>& faces)
{
    // The byte count is multiplied in 64 bits so a large width cannot overflow int32 before the
    // comparison.
    for (const Picture& face : faces)
        if (face.width < 2 || face.width != faces[0].width || face.height != face.width ||
            face.rgb.size() != static_cast<uint64_t>(face.width) * static_cast<uint64_t>(face.height) * 3)
            return false;
    return true;
}

SeamReport measureSeams(const std::array<Picture, FACE_COUNT>& faces)
{
    return measurable(faces) ? seamReport(EdgeCosts(faces), Arrangement{}) : SeamReport{};
}

SeamJudgement judgeSeams(const std::array<Picture, FACE_COUNT>& faces)
{
    SeamJudgement judgement{};
    if (!measurable(faces)) {
        judgement.verdict = SeamVerdict::NOT_MEASURED;
        return judgement;
    }
    const EdgeCosts costs(faces);
    judgement.current = seamReport(costs, Arrangement{});
    // Plainness is judged against the best arrangement of all, so that a file that is wrong as
    // it is still counts as one whose every change shows.
    const Arrangement open = searchArrangements(costs, Kept{});
    judgement.plain = plainFiles(costs, open);
    // All six plain leaves nothing to search, so the verdict is given before any further work.
    if (judgement.plain.size() == FACE_COUNT) {
        judgement.verdict = SeamVerdict::CANNOT_TELL;
        return judgement;
    }
    // Searched again around the plain files only when the best of all moved one: else it is the
    // best of those that keep them too.
    Kept kept{};
    bool keptAlready = true;
    for (const SkyFace file : judgement.plain) {
        kept[faceSlot(file)] = true;
        // With no plain files this stays true and the second search is skipped.
        keptAlready = keptAlready && open.source[faceSlot(file)] == file && open.orientation[faceSlot(file)] == Orientation{};
    }
    const Arrangement best = keptAlready ? open : searchArrangements(costs, kept);
    judgement.verdict = verdictFor(costs, judgement.current, best);
    judgement.others = otherEdges(judgement.current, judgement.plain);

    // Each verdict carries the records its lines are written from, and no others.
    if (judgement.verdict == SeamVerdict::APART || judgement.verdict == SeamVerdict::CHANGE)
        for (const EdgeSeam& seam : judgement.current.edges)
            if (!seam.joins)
                judgement.apart.push_back(seam);
    if (judgement.verdict == SeamVerdict::CHANGE) {
        judgement.arrangement = best;
        judgement.changes = changeSteps(costs, best);
    }
    return judgement;
}
