#include "seams/seams.h"

#include "seams/change_steps.h"
#include "seams/edge_costs.h"
#include "seams/rules.h"
#include "seams/search.h"

namespace {

SeamVerdict verdictFor(const EdgeCosts& costs, const SeamReport& current, const Arrangement& best,
                       const std::vector<SkyFace>& unseen)
{
    bool allJoin = true;
    for (const EdgeSeam& seam : current.edges)
        allJoin = allJoin && seam.joins;
    if (!(best == Arrangement{}) && clearlyBetter(current.seams, arrangementFigure(costs, best), costs.meanRoughness()))
        return SeamVerdict::CHANGE;
    if (!canTell(current, unseen))
        return SeamVerdict::CANNOT_TELL;
    return allJoin ? SeamVerdict::JOIN : SeamVerdict::APART;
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
    const Arrangement best = searchArrangements(costs);
    const std::vector<SkyFace> unseen = unseenChanges(costs);
    judgement.verdict = verdictFor(costs, judgement.current, best, unseen);

    // Each verdict carries the records its lines are written from, and no others.
    if (judgement.verdict == SeamVerdict::APART || judgement.verdict == SeamVerdict::CHANGE)
        for (const EdgeSeam& seam : judgement.current.edges)
            if (!seam.joins)
                judgement.apart.push_back(seam);
    if (judgement.verdict == SeamVerdict::CHANGE) {
        judgement.arrangement = best;
        judgement.changes = changeSteps(costs, best);
    }
    if (judgement.verdict == SeamVerdict::CANNOT_TELL)
        judgement.unseen = unseen;
    return judgement;
}
