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
void keepLowest(BestTable& best, const Arrangement& trial, int32_t moved, int32_t turned, double sideSum,
                const double* topSum, const double* bottomSum)
{
    const int32_t top[2] = {0, bestChange(topSum)};
    const int32_t bottom[2] = {0, bestChange(bottomSum)};
    for (int32_t topChanged = 0; topChanged < 2; ++topChanged)
        for (int32_t bottomChanged = 0; bottomChanged < 2; ++bottomChanged) {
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
void tryOrientations(const EdgeCosts& costs, const EdgeGroups& edges, Arrangement& trial, int32_t moved, BestTable& best)
{
    for (int32_t code = 0; code < ORIENTATIONS * ORIENTATIONS * ORIENTATIONS * ORIENTATIONS; ++code) {
        int32_t turned = 0;
        for (int32_t i = 0, rest = code; i < 4; ++i, rest /= ORIENTATIONS) {
            trial.orientation[faceSlot(SIDE_FACES[i])] = orientationAt(rest % ORIENTATIONS);
            turned += rest % ORIENTATIONS != 0 ? 1 : 0;
        }
        const double sideSum = seamSum(costs, edges.sides, trial);
        double topSum[ORIENTATIONS], bottomSum[ORIENTATIONS];
        for (int32_t o = 0; o < ORIENTATIONS; ++o) {
            trial.orientation[FACE_UP] = trial.orientation[FACE_DOWN] = orientationAt(o);
            topSum[o] = seamSum(costs, edges.top, trial);
            bottomSum[o] = seamSum(costs, edges.bottom, trial);
        }
        keepLowest(best, trial, moved, turned, sideSum, topSum, bottomSum);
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

// Each face in each other orientation, and each two side files swapped.
std::vector<Arrangement> singleChanges()
{
    std::vector<Arrangement> singles;
    for (int face = 0; face < FACE_COUNT; ++face)
        for (int32_t o = 1; o < ORIENTATIONS; ++o) {
            Arrangement change;
            change.orientation[static_cast<size_t>(face)] = orientationAt(o);
            singles.push_back(change);
        }
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) {
            Arrangement change;
            std::swap(change.source[faceSlot(SIDE_FACES[i])], change.source[faceSlot(SIDE_FACES[j])]);
            singles.push_back(change);
        }
    return singles;
}

// Whether the change moves the seams on the edges it touches that join as they are; an edge that
// does not join as it is can confirm nothing.
bool showsOnJoiningEdges(const EdgeCosts& costs, const Arrangement& change)
{
    const Arrangement asIs;
    double before = 0, after = 0;
    int32_t touched = 0;
    for (const CubeEdge& edge : cubeEdges()) {
        if (change.source[faceSlot(edge.faces[0])] == edge.faces[0] && change.source[faceSlot(edge.faces[1])] == edge.faces[1] &&
            change.orientation[faceSlot(edge.faces[0])] == Orientation{} && change.orientation[faceSlot(edge.faces[1])] == Orientation{})
            continue;
        const double seam = costs.edgeSeam(edge, asIs.source.data(), asIs.orientation.data());
        if (!seamJoins(seam, costs.edgeRoughness(edge, asIs.source.data(), asIs.orientation.data())))
            continue;
        before += seam;
        after += costs.edgeSeam(edge, change.source.data(), change.orientation.data());
        ++touched;
    }
    return touched != 0 && changeShows(before / touched, after / touched);
}

}  // namespace

Arrangement searchArrangements(const EdgeCosts& costs)
{
    const EdgeGroups edges = groupEdges();
    BestTable best;
    Arrangement trial;
    std::array<SkyFace, 4> order = {SIDE_FACES[0], SIDE_FACES[1], SIDE_FACES[2], SIDE_FACES[3]};
    std::sort(order.begin(), order.end());
    do {
        int32_t moved = 0;
        for (size_t i = 0; i < 4; ++i) {
            trial.source[faceSlot(SIDE_FACES[i])] = order[i];
            moved += order[i] != SIDE_FACES[i] ? 1 : 0;
        }
        tryOrientations(costs, edges, trial, moved, best);
    } while (std::next_permutation(order.begin(), order.end()));
    return fewestChangesNearBest(best);
}

std::vector<SkyFace> unseenChanges(const EdgeCosts& costs)
{
    bool unseen[FACE_COUNT] = {};
    for (const Arrangement& change : singleChanges())
        if (!showsOnJoiningEdges(costs, change))
            for (size_t face = 0; face < FACE_COUNT; ++face)
                unseen[face] = unseen[face] || change.source[face] != static_cast<SkyFace>(face) ||
                               !(change.orientation[face] == Orientation{});
    std::vector<SkyFace> result;
    for (int face = 0; face < FACE_COUNT; ++face)
        if (unseen[face])
            result.push_back(static_cast<SkyFace>(face));
    return result;
}
