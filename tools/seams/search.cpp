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

// Where a side face stands in SIDE_FACES; its file is numbered the same way in the tables below.
size_t sidePlace(SkyFace face)
{
    return static_cast<size_t>(std::find(SIDE_FACES, SIDE_FACES + 4, face) - SIDE_FACES);
}

// Each edge's seam for every file and orientation its faces can take in the search, looked up
// once from the edge costs. Top and bottom touch no common edge, so each can be turned on its own
// over the same side arrangement. The search turns the first side place fastest, so each table
// lists the edges that touch that place last: the sum of the others is then taken once for eight
// of its turns, and every arrangement's sum is still added up in the one table order.
struct SeamTables {
    struct SideEdge {
        size_t place[2];  // the two side faces, as in the edge
        std::array<double, 4 * ORIENTATIONS * 4 * ORIENTATIONS> seam;  // by file and turn of each

        double at(const size_t file[4], const int32_t turn[4]) const
        {
            const size_t a = place[0], b = place[1];
            return seam[((file[a] * ORIENTATIONS + static_cast<size_t>(turn[a])) * 4 + file[b]) * ORIENTATIONS +
                        static_cast<size_t>(turn[b])];
        }
    };
    struct CapEdge {
        size_t place;  // the side face it shares with top or bottom
        std::array<double, 4 * ORIENTATIONS * ORIENTATIONS> seam;  // by its file and turn, then the cap's turn

        const double* byCapTurn(const size_t file[4], const int32_t turn[4]) const
        {
            return seam.data() + (file[place] * ORIENTATIONS + static_cast<size_t>(turn[place])) * ORIENTATIONS;
        }
    };
    std::vector<SideEdge> sides;
    std::vector<CapEdge> top, bottom;
    // Where the edges touching the first place begin in each table.
    size_t sidesTouchingFirst = 0, topTouchingFirst = 0, bottomTouchingFirst = 0;
};

SeamTables seamTables(const EdgeCosts& costs)
{
    SeamTables tables;
    for (const CubeEdge& edge : cubeEdges()) {
        Arrangement trial;
        const auto put = [&trial](SkyFace face, size_t file, int32_t turn) {
            if (face != FACE_UP && face != FACE_DOWN)
                trial.source[faceSlot(face)] = SIDE_FACES[file];
            trial.orientation[faceSlot(face)] = orientationAt(turn);
        };
        const auto seam = [&] { return costs.edgeSeam(edge, trial.source.data(), trial.orientation.data()); };
        const bool top = edge.faces[0] == FACE_UP || edge.faces[1] == FACE_UP;
        const bool bottom = edge.faces[0] == FACE_DOWN || edge.faces[1] == FACE_DOWN;
        if (!top && !bottom) {
            SeamTables::SideEdge& side = tables.sides.emplace_back();
            side.place[0] = sidePlace(edge.faces[0]);
            side.place[1] = sidePlace(edge.faces[1]);
            size_t at = 0;
            for (size_t file0 = 0; file0 < 4; ++file0)
                for (int32_t turn0 = 0; turn0 < ORIENTATIONS; ++turn0)
                    for (size_t file1 = 0; file1 < 4; ++file1)
                        for (int32_t turn1 = 0; turn1 < ORIENTATIONS; ++turn1) {
                            put(edge.faces[0], file0, turn0);
                            put(edge.faces[1], file1, turn1);
                            side.seam[at++] = seam();
                        }
            continue;
        }
        const SkyFace cap = top ? FACE_UP : FACE_DOWN;
        const SkyFace sideFace = edge.faces[0] == cap ? edge.faces[1] : edge.faces[0];
        SeamTables::CapEdge& capEdge = (top ? tables.top : tables.bottom).emplace_back();
        capEdge.place = sidePlace(sideFace);
        size_t at = 0;
        for (size_t file = 0; file < 4; ++file)
            for (int32_t turn = 0; turn < ORIENTATIONS; ++turn)
                for (int32_t capTurn = 0; capTurn < ORIENTATIONS; ++capTurn) {
                    put(sideFace, file, turn);
                    put(cap, 0, capTurn);
                    capEdge.seam[at++] = seam();
                }
    }
    const auto touchingFirstLast = [](auto& edges, auto touchesFirst) {
        return static_cast<size_t>(
            std::stable_partition(edges.begin(), edges.end(), [&](const auto& edge) { return !touchesFirst(edge); }) -
            edges.begin());
    };
    tables.sidesTouchingFirst =
        touchingFirstLast(tables.sides, [](const SeamTables::SideEdge& edge) { return edge.place[0] == 0 || edge.place[1] == 0; });
    tables.topTouchingFirst = touchingFirstLast(tables.top, [](const SeamTables::CapEdge& edge) { return edge.place == 0; });
    tables.bottomTouchingFirst = touchingFirstLast(tables.bottom, [](const SeamTables::CapEdge& edge) { return edge.place == 0; });
    return tables;
}

using CapSums = std::array<double, ORIENTATIONS>;

// Each cap orientation's sum of seams along the cap's edges [from, to), added to the sums given,
// the side files and turns by place. Summed in a local array, which the compiler keeps in registers.
CapSums capSums(CapSums sums, const std::vector<SeamTables::CapEdge>& edges, size_t from, size_t to, const size_t file[4],
                const int32_t turn[4])
{
    for (size_t e = from; e < to; ++e) {
        const double* seams = edges[e].byCapTurn(file, turn);
        for (size_t o = 0; o < ORIENTATIONS; ++o)
            sums[o] += seams[o];
    }
    return sums;
}

double sideSums(double sum, const std::vector<SeamTables::SideEdge>& edges, size_t from, size_t to, const size_t file[4],
                const int32_t turn[4])
{
    for (size_t e = from; e < to; ++e)
        sum += edges[e].at(file, turn);
    return sum;
}

// The orientation of top or bottom that is best among its seven changes, the first on a tie (as
// a scan would find it): pairs, then pairs of pairs, each side taken only when strictly lower,
// so that the comparisons do not wait on one another.
int32_t bestChange(const double* sums)
{
    const auto lower = [sums](int32_t a, int32_t b) { return sums[b] < sums[a] ? b : a; };
    return lower(lower(lower(1, 2), lower(3, 4)), lower(lower(5, 6), 7));
}

// Top and bottom are each best on its own: as it is, or the best of its seven changes. The trial
// (the side files placed, turned as given) keeps each count's lowest sum, with the changes to top
// and bottom counted in.
void keepLowest(BestTable& best, const Arrangement& trial, const int32_t turn[4], const Kept& kept, int32_t moved,
                int32_t turned, double sideSum, const double* topSum, const double* bottomSum)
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
                for (size_t i = 0; i < 4; ++i)
                    slot.arrangement.orientation[faceSlot(SIDE_FACES[i])] = orientationAt(turn[i]);
                slot.arrangement.orientation[FACE_UP] = orientationAt(top[topChanged]);
                slot.arrangement.orientation[FACE_DOWN] = orientationAt(bottom[bottomChanged]);
            }
        }
}

// The side files in the trial's order (file, by place), in every orientation each, the first
// place turning fastest, with top and bottom in each of theirs. A kept file stays as it is.
// Flattened: the sums in the inner loop stay in registers only when everything is inlined.
[[gnu::flatten]] void tryOrientations(const SeamTables& tables, const Kept& kept, const size_t file[4], const Arrangement& trial,
                     int32_t moved, BestTable& best)
{
    int32_t turns[4];
    for (size_t i = 0; i < 4; ++i)
        turns[i] = kept[faceSlot(SIDE_FACES[i])] ? 1 : ORIENTATIONS;
    int32_t turn[4] = {};
    for (turn[3] = 0; turn[3] < turns[3]; ++turn[3])
        for (turn[2] = 0; turn[2] < turns[2]; ++turn[2])
            for (turn[1] = 0; turn[1] < turns[1]; ++turn[1]) {
                const int32_t turnedElsewhere = (turn[1] != 0 ? 1 : 0) + (turn[2] != 0 ? 1 : 0) + (turn[3] != 0 ? 1 : 0);
                const double sidesElsewhere = sideSums(0, tables.sides, 0, tables.sidesTouchingFirst, file, turn);
                const CapSums topElsewhere = capSums({}, tables.top, 0, tables.topTouchingFirst, file, turn);
                const CapSums bottomElsewhere = capSums({}, tables.bottom, 0, tables.bottomTouchingFirst, file, turn);
                for (turn[0] = 0; turn[0] < turns[0]; ++turn[0]) {
                    const double sideSum = sideSums(sidesElsewhere, tables.sides, tables.sidesTouchingFirst, tables.sides.size(), file, turn);
                    const CapSums topSum = capSums(topElsewhere, tables.top, tables.topTouchingFirst, tables.top.size(), file, turn);
                    const CapSums bottomSum =
                        capSums(bottomElsewhere, tables.bottom, tables.bottomTouchingFirst, tables.bottom.size(), file, turn);
                    keepLowest(best, trial, turn, kept, moved, turnedElsewhere + (turn[0] != 0 ? 1 : 0), sideSum,
                               topSum.data(), bottomSum.data());
                }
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
    const SeamTables tables = seamTables(costs);
    BestTable best;
    Arrangement trial;
    std::array<SkyFace, 4> order = {SIDE_FACES[0], SIDE_FACES[1], SIDE_FACES[2], SIDE_FACES[3]};
    std::sort(order.begin(), order.end());
    do {
        int32_t moved = 0;
        bool keeps = true;
        size_t file[4];
        for (size_t i = 0; i < 4; ++i) {
            trial.source[faceSlot(SIDE_FACES[i])] = order[i];
            file[i] = sidePlace(order[i]);
            moved += order[i] != SIDE_FACES[i] ? 1 : 0;
            keeps = keeps && (order[i] == SIDE_FACES[i] || !kept[faceSlot(SIDE_FACES[i])]);
        }
        if (keeps)
            tryOrientations(tables, kept, file, trial, moved, best);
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
