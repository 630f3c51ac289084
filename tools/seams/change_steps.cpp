#include "seams/change_steps.h"

namespace {

// The arrangement so far, and the changes that led to it, each with its figures.
struct Steps {
    const EdgeCosts& costs;
    Arrangement step;
    double before;
    std::vector<SeamChange> changes;

    // The change just made to step, recorded with the figure before and after it.
    void record(SeamChange change)
    {
        change.seamsBefore = before;
        change.seamsAfter = before = arrangementFigure(costs, step);
        changes.push_back(std::move(change));
    }
};

void turnFiles(Steps& steps, const std::array<Orientation, FACE_COUNT>& fileTurn)
{
    for (int file = 0; file < FACE_COUNT; ++file) {
        const Orientation turn = fileTurn[static_cast<size_t>(file)];
        if (turn == Orientation{})
            continue;
        steps.step.orientation[static_cast<size_t>(file)] = turn;
        SeamChange change{};
        change.kind = turn.mirrored ? ChangeKind::MIRRORED : ChangeKind::TURNED;
        change.files = {static_cast<SkyFace>(file)};
        change.found = inverse(turn);
        steps.record(std::move(change));
    }
}

// Moves, a cycle at a time: each face in the cycle takes the file the arrangement names.
void moveFiles(Steps& steps, const std::array<Orientation, FACE_COUNT>& fileTurn, const Arrangement& target)
{
    bool placed[FACE_COUNT] = {};
    for (int start = 0; start < FACE_COUNT; ++start) {
        if (placed[start] || target.source[static_cast<size_t>(start)] == start)
            continue;
        SeamChange change{};
        for (SkyFace face = static_cast<SkyFace>(start); !placed[faceSlot(face)]; face = target.source[faceSlot(face)]) {
            placed[face] = true;
            change.files.push_back(face);
        }
        change.kind = change.files.size() == 2 ? ChangeKind::SWAPPED : ChangeKind::MOVED_ROUND;
        for (const SkyFace face : change.files) {
            steps.step.source[faceSlot(face)] = target.source[faceSlot(face)];
            if (change.kind == ChangeKind::MOVED_ROUND)
                change.from.push_back(target.source[faceSlot(face)]);
        }
        // The orientation travels with its file, so faces left behind keep their own file's turn.
        for (size_t face = 0; face < FACE_COUNT; ++face)
            steps.step.orientation[face] = fileTurn[faceSlot(steps.step.source[face])];
        steps.record(std::move(change));
    }
}

}  // namespace

std::vector<SeamChange> changeSteps(const EdgeCosts& costs, const Arrangement& target)
{
    std::array<Orientation, FACE_COUNT> fileTurn{};  // each file's turn, wherever the file goes
    for (size_t face = 0; face < FACE_COUNT; ++face)
        fileTurn[faceSlot(target.source[face])] = target.orientation[face];
    Steps steps{costs, Arrangement{}, arrangementFigure(costs, Arrangement{}), {}};
    turnFiles(steps, fileTurn);
    moveFiles(steps, fileTurn, target);
    return steps.changes;
}
