#include "seams/search.h"

#include "seams/rules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t MOST_CHANGES = FACE_COUNT + 4;
constexpr int32_t MOST_MOVED = 4;

struct Best {
    double sum = INFINITY;
    Arrangement arrangement;
};

// The lowest sum of seams found for each count of changes, then of moved files. Changes count
// each face turned and each file moved; a face both moved and turned counts twice.
using BestTable = std::array<std::array<Best, MOST_MOVED + 1>, MOST_CHANGES + 1>;

// The edges by the faces they touch: top and bottom touch no common edge, so each can be turned
// on its own over the same side arrangement.
struct EdgeGroups {
    std::vector<const CubeEdge*> sides, top, bottom;
};

EdgeGroups groupEdges()
{
    EdgeGroups groups;
    for (const CubeEdge& edge : cubeEdges()) {
        const bool top = edge.faces[0] == FACE_UP || edge.faces[1] == FACE_UP;
        const bool bottom = edge.faces[0] == FACE_DOWN || edge.faces[1] == FACE_DOWN;
        (top ? groups.top : bottom ? groups.bottom : groups.sides).push_back(&edge);
    }
    return groups;
}

double seamSum(const EdgeCosts& costs, const std::vector<const CubeEdge*>& edges, const Arrangement& trial)
{
    double sum = 0;
    for (const CubeEdge* edge : edges)
        sum += costs.edgeSeam(*edge, trial.source.data(), trial.orientation.data());
    return sum;
}

// The orientation of top or bottom that is best among its seven changes.
int32_t bestChange(const double* sums)
{
    return static_cast<int32_t>(std::min_element(sums + 1, sums + ORIENTATIONS) - sums);
}

// Top and bottom are each best on its own: as it is, or the best of its seven changes. The trial
// keeps each count's lowest sum, with the changes to top and bottom counted in.
void keepLowest(BestTable& best, const Arrangement& trial, const Kept& kept, int32_t moved, int32_t turned,
                double sideSum, const double* topSum, const double* bottomSum)
{
    const int32_t top[2] = {0, bestChange(topSum)};
    const int32_t bottom[2] = {0, bestChange(bottomSum)};
    for (int32_t topChanged = 0; topChanged < (kept[FACE_UP] ? 1 : 2); ++topChanged)
        for (int32_t bottomChanged = 0; bottomChanged < (kept[FACE_DOWN] ? 1 : 2); ++bottomChanged) {
            const double sum = sideSum + topSum[top[topChanged]] + bottomSum[bottom[bottomChanged]];
            Best& slot = best[static_cast<size_t>(moved + turned + topChanged + bottomChanged)][static_cast<size_t>(moved)];
            if (sum < slot.sum) {
                slot.sum = sum;
                slot.arrangement = trial;
                slot.arrangement.orientation[FACE_UP] = orientationAt(top[topChanged]);
                slot.arrangement.orientation[FACE_DOWN] = orientationAt(bottom[bottomChanged]);
            }
        }
}

// The side files in the trial's order, in every orientation each, with top and bottom in each of
// theirs.
void tryOrientations(const EdgeCosts& costs, const EdgeGroups& edges, const Kept& kept, Arrangement& trial, int32_t moved,
                     BestTable& best)
{
    for (int32_t code = 0; code < ORIENTATIONS * ORIENTATIONS * ORIENTATIONS * ORIENTATIONS; ++code) {
        int32_t turned = 0;
        bool keeps = true;
        for (int32_t i = 0, rest = code; i < 4; ++i, rest /= ORIENTATIONS) {
            trial.orientation[faceSlot(SIDE_FACES[i])] = orientationAt(rest % ORIENTATIONS);
            turned += rest % ORIENTATIONS != 0 ? 1 : 0;
            keeps = keeps && (rest % ORIENTATIONS == 0 || !kept[faceSlot(SIDE_FACES[i])]);
        }
        if (!keeps)
            continue;
        const double sideSum = seamSum(costs, edges.sides, trial);
        double topSum[ORIENTATIONS], bottomSum[ORIENTATIONS];
        for (int32_t o = 0; o < ORIENTATIONS; ++o) {
            trial.orientation[FACE_UP] = trial.orientation[FACE_DOWN] = orientationAt(o);
            topSum[o] = seamSum(costs, edges.top, trial);
            bottomSum[o] = seamSum(costs, edges.bottom, trial);
        }
        keepLowest(best, trial, kept, moved, turned, sideSum, topSum, bottomSum);
    }
}

// The fewest changes, and of those the fewest moves, that join about as well as the best of all.
Arrangement fewestChangesNearBest(const BestTable& best)
{
    double lowest = INFINITY;
    for (const auto& row : best)
        for (const Best& slot : row)
            lowest = std::min(lowest, slot.sum);
    for (const auto& row : best)
        for (const Best& slot : row)
            if (aboutEqual(slot.sum / CUBE_EDGES, lowest / CUBE_EDGES))
                return slot.arrangement;
    return Arrangement{};
}

// The arrangement with one change made: the file on a face turned or mirrored another way, or the
// files on two side faces swapped, each keeping its turn.
std::vector<Arrangement> singleChanges(const Arrangement& from)
{
    std::vector<Arrangement> singles;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        for (int32_t o = 0; o < ORIENTATIONS; ++o)
            if (!(orientationAt(o) == from.orientation[face])) {
                singles.push_back(from);
                singles.back().orientation[face] = orientationAt(o);
            }
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) {
            singles.push_back(from);
            Arrangement& swapped = singles.back();
            std::swap(swapped.source[faceSlot(SIDE_FACES[i])], swapped.source[faceSlot(SIDE_FACES[j])]);
            std::swap(swapped.orientation[faceSlot(SIDE_FACES[i])], swapped.orientation[faceSlot(SIDE_FACES[j])]);
        }
    return singles;
}

// Whether the change moves the seams on the edges it touches by more than the measure's noise
// there.
bool shows(const EdgeCosts& costs, const Arrangement& from, const Arrangement& change)
{
    double before = 0, after = 0, roughness = 0;
    int32_t touched = 0;
    for (const CubeEdge& edge : cubeEdges()) {
        bool same = true;
        for (const SkyFace face : edge.faces)
            same = same && change.source[faceSlot(face)] == from.source[faceSlot(face)] &&
                   change.orientation[faceSlot(face)] == from.orientation[faceSlot(face)];
        if (same)
            continue;
        before += costs.edgeSeam(edge, from.source.data(), from.orientation.data());
        roughness += costs.edgeRoughness(edge, from.source.data(), from.orientation.data());
        after += costs.edgeSeam(edge, change.source.data(), change.orientation.data());
        ++touched;
    }
    return touched != 0 && changeShows(before / touched, after / touched, roughness / touched);
}

}  // namespace

Arrangement searchArrangements(const EdgeCosts& costs, const Kept& kept)
{
    const EdgeGroups edges = groupEdges();
    BestTable best;
    Arrangement trial;
    std::array<SkyFace, 4> order = {SIDE_FACES[0], SIDE_FACES[1], SIDE_FACES[2], SIDE_FACES[3]};
    std::sort(order.begin(), order.end());
    do {
        int32_t moved = 0;
        bool keeps = true;
        for (size_t i = 0; i < 4; ++i) {
            trial.source[faceSlot(SIDE_FACES[i])] = order[i];
            moved += order[i] != SIDE_FACES[i] ? 1 : 0;
            keeps = keeps && (order[i] == SIDE_FACES[i] || !kept[faceSlot(SIDE_FACES[i])]);
        }
        if (keeps)
            tryOrientations(costs, edges, kept, trial, moved, best);
    } while (std::next_permutation(order.begin(), order.end()));
    return fewestChangesNearBest(best);
}

std::vector<SkyFace> plainFiles(const EdgeCosts& costs, const Arrangement& best)
{
    // A single turn or mirror unseen is a face with one symmetry, a mountain in its middle, say:
    // its other changes still show, and the rules never suggest the unseen one. A second unseen,
    // or a swap unseen, leaves too little to place the file by.
    int32_t unseenTurns[FACE_COUNT] = {};
    Kept plain{};
    for (const Arrangement& change : singleChanges(best)) {
        if (shows(costs, best, change))
            continue;
        std::vector<SkyFace> files;
        for (size_t face = 0; face < FACE_COUNT; ++face)
            if (change.source[face] != best.source[face] || !(change.orientation[face] == best.orientation[face]))
                files.push_back(best.source[face]);
        for (const SkyFace file : files)
            plain[faceSlot(file)] = plain[faceSlot(file)] || files.size() > 1 || ++unseenTurns[faceSlot(file)] > 1;
    }
    std::vector<SkyFace> result;
    for (int file = 0; file < FACE_COUNT; ++file)
        if (plain[static_cast<size_t>(file)])
            result.push_back(static_cast<SkyFace>(file));
    return result;
}
