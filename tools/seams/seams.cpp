#include "seams/seams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// SkyFace is a signed enumeration; arrays indexed by it want an unsigned index.
constexpr size_t slot(SkyFace face) { return static_cast<size_t>(face); }

// --- The rules: every threshold the verdict uses, in levels of 255 or as ratios ---------------------

// An edge joins when its seam stays within this of its roughness. Busy pictures leave some seam
// even where they join, since texel differences either side of an edge vary as much as any.
constexpr double JOIN_FACTOR = 0.75;
constexpr double JOIN_SLACK = 1.5;
// A change is clearly better when it cuts the seam figure by at least this share and brings it
// within joining distance of the roughness.
constexpr double CLEAR_CUT = 1.0 / 3;
// Arrangements within this of the best join about equally; among them the fewest changes win,
// because the whole cube turned about the vertical or mirrored joins exactly as well.
constexpr double EQUAL_FACTOR = 1.05;
constexpr double EQUAL_SLACK = 0.02;
// Seams can tell only when each single change (a face turned or mirrored, two sides swapped)
// moves the seams on the edges it touches by more than this: flat colour, a gradient by height
// alone or scattered stars leave some change unseen, and a verdict there would be a guess.
constexpr double TELL_FACTOR = 0.5;
constexpr double TELL_SLACK = 0.5;

bool joins(double seam, double roughness) { return seam <= JOIN_FACTOR * roughness + JOIN_SLACK; }

bool clearlyBetter(double before, double after, double roughness)
{
    return after <= (1 - CLEAR_CUT) * before && joins(after, roughness);
}

bool aboutEqual(double figure, double best) { return figure <= EQUAL_FACTOR * best + EQUAL_SLACK; }

bool seen(double before, double after)
{
    return std::abs(after - before) >= TELL_FACTOR * std::min(before, after) + TELL_SLACK;
}

// A face whose edges all join though some change to it would go unseen might as well be wrong; a
// face whose edges do not join is worth naming only if some edge elsewhere joins between faces
// whose every change shows. Scattered stars fail the second test, flat colour the first.
bool canTell(const SeamReport& current, const std::vector<SkyFace>& unseen)
{
    bool unseenFace[FACE_COUNT] = {};
    for (const SkyFace face : unseen)
        unseenFace[face] = true;
    bool apart[FACE_COUNT] = {};
    bool confirmed = false;
    for (const EdgeSeam& edge : current.edges) {
        apart[edge.faces[0]] = apart[edge.faces[0]] || !edge.joins;
        apart[edge.faces[1]] = apart[edge.faces[1]] || !edge.joins;
        confirmed = confirmed || (edge.joins && !unseenFace[edge.faces[0]] && !unseenFace[edge.faces[1]]);
    }
    for (const SkyFace face : unseen)
        if (!apart[face])
            return false;
    return confirmed;
}

// --- The cube's edges, from the table --------------------------------------------------------------

constexpr int32_t SIDES = 4;
constexpr SkyFace SIDE_FACES[4] = {FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK};

struct CubeEdge {
    SkyFace faces[2];
    PictureSide sides[2];
    bool reversed;  // the two sides' clockwise readings run opposite ways along the edge
};

// The picture side through two corners given as texture coordinates.
PictureSide sideThrough(const SkyVertex& a, const SkyVertex& b)
{
    if (a.t == 1 && b.t == 1)
        return SIDE_TOP;
    if (a.s == 1 && b.s == 1)
        return SIDE_RIGHT;
    if (a.t == 0 && b.t == 0)
        return SIDE_BOTTOM;
    return SIDE_LEFT;
}

// True when the corner is where a clockwise reading of the side starts.
bool startsSide(PictureSide side, const SkyVertex& corner)
{
    switch (side) {
    case SIDE_TOP: return corner.s == 0;
    case SIDE_RIGHT: return corner.t == 1;
    case SIDE_BOTTOM: return corner.s == 1;
    case SIDE_LEFT: return corner.t == 0;
    }
    return false;
}

std::array<CubeEdge, CUBE_EDGES> findEdges()
{
    std::array<CubeEdge, CUBE_EDGES> edges{};
    size_t found = 0;
    for (int a = 0; a < FACE_COUNT; ++a)
        for (int b = a + 1; b < FACE_COUNT; ++b) {
            // Corners of a and b at the same position, as (corner of a, corner of b) pairs.
            const SkyVertex* shared[2][2] = {};
            int count = 0;
            for (const SkyVertex& va : SKY_CUBE[a])
                for (const SkyVertex& vb : SKY_CUBE[b])
                    if (va.x == vb.x && va.y == vb.y && va.z == vb.z && count < 2) {
                        shared[count][0] = &va;
                        shared[count][1] = &vb;
                        ++count;
                    }
            if (count != 2)
                continue;
            if (found == edges.size())
                std::abort();  // a cube has twelve edges; more means a broken table
            CubeEdge& edge = edges[found++];
            edge.faces[0] = static_cast<SkyFace>(a);
            edge.faces[1] = static_cast<SkyFace>(b);
            edge.sides[0] = sideThrough(*shared[0][0], *shared[1][0]);
            edge.sides[1] = sideThrough(*shared[0][1], *shared[1][1]);
            edge.reversed = startsSide(edge.sides[0], *shared[0][0]) != startsSide(edge.sides[1], *shared[0][1]);
        }
    if (found != edges.size())
        std::abort();
    return edges;
}

const std::array<CubeEdge, CUBE_EDGES>& cubeEdges()
{
    static const std::array<CubeEdge, CUBE_EDGES> edges = findEdges();
    return edges;
}

// --- Orientations ---------------------------------------------------------------------------------

// Side k of the oriented picture is this side of the original, read backwards when mirrored.
PictureSide sourceSide(Orientation orientation, PictureSide side)
{
    const int32_t unturned = (side - orientation.quarterTurns + 8) & 3;
    return static_cast<PictureSide>(orientation.mirrored ? (4 - unturned) & 3 : unturned);
}

// --- Rows along the sides, and what every pairing of them costs -----------------------------------

// Texel k of a side, read clockwise, depth rows in from the border.
uint32_t sideTexel(const Picture& picture, PictureSide side, int32_t k, int32_t depth)
{
    const int32_t last = picture.width - 1;
    switch (side) {
    case SIDE_TOP: return pictureAt(picture, k, depth);
    case SIDE_RIGHT: return pictureAt(picture, last - depth, k);
    case SIDE_BOTTOM: return pictureAt(picture, last - k, last - depth);
    case SIDE_LEFT: return pictureAt(picture, depth, last - k);
    }
    return 0;
}

double texelDifference(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum / 3.0;
}

struct SideRows {
    std::vector<uint32_t> outer;  // the texels along the side
    std::vector<double> inside;   // each one's difference from the texel a row further in
};

// Both rows of every file side, and the seam for each pairing of two sides either way round:
// any arrangement's figure is then a sum of twelve look-ups.
class EdgeCosts {
public:
    explicit EdgeCosts(const std::array<Picture, FACE_COUNT>& faces)
    {
        const int32_t size = faces[0].width;
        for (int32_t file = 0; file < FACE_COUNT; ++file)
            for (int32_t side = 0; side < SIDES; ++side) {
                SideRows& rows = rows_[static_cast<size_t>(file * SIDES + side)];
                double sum = 0;
                for (int32_t k = 0; k < size; ++k) {
                    const Picture& face = faces[static_cast<size_t>(file)];
                    rows.outer.push_back(sideTexel(face, static_cast<PictureSide>(side), k, 0));
                    rows.inside.push_back(texelDifference(rows.outer.back(), sideTexel(face, static_cast<PictureSide>(side), k, 1)));
                    sum += rows.inside.back();
                }
                roughness_[static_cast<size_t>(file * SIDES + side)] = sum / size;
            }
        for (size_t a = 0; a < SLOTS; ++a)
            for (size_t b = a; b < SLOTS; ++b)
                for (size_t flip = 0; flip < 2; ++flip) {
                    const double cost = seamCost(rows_[a], rows_[b], flip == 1);
                    costs_[(a * SLOTS + b) * 2 + flip] = cost;
                    costs_[(b * SLOTS + a) * 2 + flip] = cost;
                }
    }

    // The seam along a cube edge when the arrangement puts these files and turns there.
    double edgeSeam(const CubeEdge& edge, const SkyFace source[FACE_COUNT], const Orientation turn[FACE_COUNT]) const
    {
        size_t slot[2];
        bool backwards = edge.reversed;
        for (size_t i = 0; i < 2; ++i) {
            const Orientation orientation = turn[edge.faces[i]];
            slot[i] = static_cast<size_t>(source[edge.faces[i]] * SIDES + sourceSide(orientation, edge.sides[i]));
            backwards = backwards != orientation.mirrored;
        }
        return costs_[(slot[0] * SLOTS + slot[1]) * 2 + (backwards ? 1 : 0)];
    }

    // A file side's roughness is the same whichever way round it is read; an edge's is the mean
    // of its two sides'.
    double edgeRoughness(const CubeEdge& edge, const SkyFace source[FACE_COUNT], const Orientation turn[FACE_COUNT]) const
    {
        double sum = 0;
        for (size_t i = 0; i < 2; ++i)
            sum += roughness_[static_cast<size_t>(source[edge.faces[i]] * SIDES + sourceSide(turn[edge.faces[i]], edge.sides[i]))];
        return sum / 2;
    }

    // Every arrangement uses each file side once, so this is the roughness of any of them.
    double meanRoughness() const
    {
        double sum = 0;
        for (const double r : roughness_)
            sum += r;
        return sum / static_cast<double>(roughness_.size());
    }

private:
    static constexpr size_t SLOTS = FACE_COUNT * SIDES;

    // Texel by texel, how far the colour difference across the edge exceeds the difference
    // between the first and second rows inside the two faces; the root mean square of that. A line
    // running along the edge differs from the next row in and is no seam; a line that stops at the
    // edge is, however thin.
    static double seamCost(const SideRows& a, const SideRows& b, bool flip)
    {
        double sum = 0;
        const size_t n = a.outer.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t j = flip ? n - 1 - k : k;
            const double excess = std::max(0.0, texelDifference(a.outer[k], b.outer[j]) - (a.inside[k] + b.inside[j]) / 2);
            sum += excess * excess;
        }
        return n == 0 ? 0 : std::sqrt(sum / static_cast<double>(n));
    }

    std::array<SideRows, SLOTS> rows_;
    std::array<double, SLOTS> roughness_{};
    std::array<double, SLOTS * SLOTS * 2> costs_{};
};

double figure(const EdgeCosts& costs, const Arrangement& arrangement)
{
    double sum = 0;
    for (const CubeEdge& edge : cubeEdges())
        sum += costs.edgeSeam(edge, arrangement.source.data(), arrangement.orientation.data());
    return sum / CUBE_EDGES;
}

SeamReport report(const EdgeCosts& costs, const Arrangement& arrangement)
{
    SeamReport result{};
    for (size_t i = 0; i < CUBE_EDGES; ++i) {
        const CubeEdge& edge = cubeEdges()[i];
        EdgeSeam& seam = result.edges[i];
        seam.faces[0] = edge.faces[0];
        seam.faces[1] = edge.faces[1];
        seam.sides[0] = edge.sides[0];
        seam.sides[1] = edge.sides[1];
        seam.seam = costs.edgeSeam(edge, arrangement.source.data(), arrangement.orientation.data());
        seam.roughness = costs.edgeRoughness(edge, arrangement.source.data(), arrangement.orientation.data());
        seam.joins = joins(seam.seam, seam.roughness);
        result.seams += seam.seam / CUBE_EDGES;
        result.roughness += seam.roughness / CUBE_EDGES;
    }
    return result;
}

// --- The search -----------------------------------------------------------------------------------

// Changes count each face turned and each file moved; a face both moved and turned counts twice.
int32_t movedFiles(const Arrangement& arrangement)
{
    int32_t moved = 0;
    for (int face = 0; face < FACE_COUNT; ++face)
        moved += arrangement.source[static_cast<size_t>(face)] != face ? 1 : 0;
    return moved;
}

int32_t changes(const Arrangement& arrangement)
{
    int32_t turned = 0;
    for (const Orientation& orientation : arrangement.orientation)
        turned += orientation == Orientation{} ? 0 : 1;
    return turned + movedFiles(arrangement);
}

// Top and bottom in their places in any orientation, the four side files in any order and any
// orientations: the lowest figure for each count of changes and of moved files, then the fewest
// changes (and of those the fewest moves) that join about as well as the best of all.
Arrangement search(const EdgeCosts& costs)
{
    constexpr int32_t MOST_CHANGES = FACE_COUNT + 4;
    constexpr int32_t MOST_MOVED = 4;
    struct Best {
        double sum = INFINITY;
        Arrangement arrangement;
    };
    Best best[MOST_CHANGES + 1][MOST_MOVED + 1];

    std::vector<const CubeEdge*> sideEdges, topEdges, bottomEdges;
    for (const CubeEdge& edge : cubeEdges()) {
        const bool top = edge.faces[0] == FACE_UP || edge.faces[1] == FACE_UP;
        const bool bottom = edge.faces[0] == FACE_DOWN || edge.faces[1] == FACE_DOWN;
        (top ? topEdges : bottom ? bottomEdges : sideEdges).push_back(&edge);
    }

    Arrangement trial;
    std::array<SkyFace, 4> order = {SIDE_FACES[0], SIDE_FACES[1], SIDE_FACES[2], SIDE_FACES[3]};
    std::sort(order.begin(), order.end());
    do {
        int32_t moved = 0;
        for (size_t i = 0; i < 4; ++i) {
            trial.source[slot(SIDE_FACES[i])] = order[i];
            moved += order[i] != SIDE_FACES[i] ? 1 : 0;
        }
        for (int32_t code = 0; code < ORIENTATIONS * ORIENTATIONS * ORIENTATIONS * ORIENTATIONS; ++code) {
            int32_t turned = 0;
            for (int32_t i = 0, rest = code; i < 4; ++i, rest /= ORIENTATIONS) {
                trial.orientation[slot(SIDE_FACES[i])] = orientationAt(rest % ORIENTATIONS);
                turned += rest % ORIENTATIONS != 0 ? 1 : 0;
            }
            double sideSum = 0;
            for (const CubeEdge* edge : sideEdges)
                sideSum += costs.edgeSeam(*edge, trial.source.data(), trial.orientation.data());
            double topSum[ORIENTATIONS], bottomSum[ORIENTATIONS];
            for (int32_t o = 0; o < ORIENTATIONS; ++o) {
                trial.orientation[FACE_UP] = trial.orientation[FACE_DOWN] = orientationAt(o);
                topSum[o] = bottomSum[o] = 0;
                for (const CubeEdge* edge : topEdges)
                    topSum[o] += costs.edgeSeam(*edge, trial.source.data(), trial.orientation.data());
                for (const CubeEdge* edge : bottomEdges)
                    bottomSum[o] += costs.edgeSeam(*edge, trial.source.data(), trial.orientation.data());
            }
            // Top and bottom touch no common edge, so each is best on its own: as it is, or the
            // best of its seven changes.
            const auto bestChange = [](const double* sums) {
                return static_cast<int32_t>(std::min_element(sums + 1, sums + ORIENTATIONS) - sums);
            };
            const int32_t top[2] = {0, bestChange(topSum)};
            const int32_t bottom[2] = {0, bestChange(bottomSum)};
            for (int32_t topChanged = 0; topChanged < 2; ++topChanged)
                for (int32_t bottomChanged = 0; bottomChanged < 2; ++bottomChanged) {
                    const double sum = sideSum + topSum[top[topChanged]] + bottomSum[bottom[bottomChanged]];
                    Best& slot = best[moved + turned + topChanged + bottomChanged][moved];
                    if (sum < slot.sum) {
                        slot.sum = sum;
                        slot.arrangement = trial;
                        slot.arrangement.orientation[FACE_UP] = orientationAt(top[topChanged]);
                        slot.arrangement.orientation[FACE_DOWN] = orientationAt(bottom[bottomChanged]);
                    }
                }
        }
    } while (std::next_permutation(order.begin(), order.end()));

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

// The single changes a check must be able to see: each face in each other orientation, and each
// two side files swapped. Returns the files whose change goes unseen on the edges that join.
std::vector<SkyFace> unseenChanges(const EdgeCosts& costs)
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
            std::swap(change.source[slot(SIDE_FACES[i])], change.source[slot(SIDE_FACES[j])]);
            singles.push_back(change);
        }
    const Arrangement asIs;
    bool unseen[FACE_COUNT] = {};
    for (const Arrangement& change : singles) {
        double before = 0, after = 0;
        int32_t touched = 0;
        for (const CubeEdge& edge : cubeEdges()) {
            if (change.source[slot(edge.faces[0])] == edge.faces[0] && change.source[slot(edge.faces[1])] == edge.faces[1] &&
                change.orientation[slot(edge.faces[0])] == Orientation{} && change.orientation[slot(edge.faces[1])] == Orientation{})
                continue;
            // An edge that does not join as it is can confirm nothing.
            const double seam = costs.edgeSeam(edge, asIs.source.data(), asIs.orientation.data());
            if (!joins(seam, costs.edgeRoughness(edge, asIs.source.data(), asIs.orientation.data())))
                continue;
            before += seam;
            after += costs.edgeSeam(edge, change.source.data(), change.orientation.data());
            ++touched;
        }
        if (touched == 0 || !seen(before / touched, after / touched))
            for (size_t face = 0; face < FACE_COUNT; ++face)
                unseen[face] = unseen[face] || change.source[face] != static_cast<SkyFace>(face) ||
                               !(change.orientation[face] == Orientation{});
    }
    std::vector<SkyFace> result;
    for (int face = 0; face < FACE_COUNT; ++face)
        if (unseen[face])
            result.push_back(static_cast<SkyFace>(face));
    return result;
}

// --- Lines ----------------------------------------------------------------------------------------

const char* SIDE_NAMES[SIDES] = {"top", "right", "bottom", "left"};

std::string figureText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string fileName(SkyFace face) { return SKY_FACES[face].fileName; }

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// One line per change, each with the figure before it and after it, in order: turns first, file by
// file, then moves, so the last line ends at the arrangement's figure.
std::vector<std::string> changeLines(const EdgeCosts& costs, const Arrangement& target)
{
    Orientation fileTurn[FACE_COUNT] = {};
    for (int face = 0; face < FACE_COUNT; ++face)
        fileTurn[target.source[static_cast<size_t>(face)]] = target.orientation[static_cast<size_t>(face)];

    std::vector<std::string> lines;
    Arrangement step;
    double before = figure(costs, step);
    const int32_t total = changes(target);
    int32_t done = 0;
    const auto finish = [&](const std::string& head, const std::string& undo, const std::string& whose) {
        const double after = figure(costs, step);
        done = std::max(done, changes(step));
        const std::string result = done == total ? " joins " + whose + " edges" : "";
        lines.push_back(head + "; " + undo + result + " (seams " + figureText(before) + " -> " + figureText(after) + ")");
        before = after;
    };

    for (int file = 0; file < FACE_COUNT; ++file) {
        const Orientation turn = fileTurn[file];
        if (turn == Orientation{})
            continue;
        step.orientation[static_cast<size_t>(file)] = turn;
        finish(fileName(static_cast<SkyFace>(file)) + ": " + orientationName(inverse(turn)),
               turn.mirrored ? "mirroring it back" : "turning it back", "its");
    }

    // Moves, a cycle at a time: each face in the cycle takes the file the arrangement names.
    bool placed[FACE_COUNT] = {};
    for (int start = 0; start < FACE_COUNT; ++start) {
        if (placed[start] || target.source[static_cast<size_t>(start)] == start)
            continue;
        std::vector<SkyFace> cycle;
        for (SkyFace face = static_cast<SkyFace>(start); !placed[slot(face)]; face = target.source[slot(face)]) {
            placed[face] = true;
            cycle.push_back(face);
        }
        for (const SkyFace face : cycle)
            step.source[slot(face)] = target.source[slot(face)];
        // The orientation travels with its file, so faces left behind keep their own file's turn.
        for (int face = 0; face < FACE_COUNT; ++face)
            step.orientation[static_cast<size_t>(face)] = fileTurn[step.source[static_cast<size_t>(face)]];
        std::vector<std::string> names;
        for (const SkyFace face : cycle)
            names.push_back(fileName(face));
        if (cycle.size() == 2) {
            finish(listed(names) + ": swapped", "swapping them back", "their");
        } else {
            std::vector<std::string> belongs;
            for (const SkyFace face : cycle)
                belongs.push_back(fileName(target.source[slot(face)]) + (belongs.empty() ? "'s picture" : "'s") + " belongs in " +
                                  fileName(face));
            finish(listed(names) + ": moved round; " + listed(belongs), "moving them back", "their");
        }
    }
    return lines;
}

std::vector<std::string> apartLines(const SeamJudgement& judgement)
{
    std::vector<std::string> lines;
    for (const EdgeSeam& seam : judgement.current.edges)
        if (!seam.joins)
            lines.push_back("seams: " + fileName(seam.faces[0]) + " " + SIDE_NAMES[seam.sides[0]] + " edge and " +
                            fileName(seam.faces[1]) + " " + SIDE_NAMES[seam.sides[1]] + " edge do not join (seam " +
                            figureText(seam.seam) + ", roughness " + figureText(seam.roughness) + ")");
    return lines;
}

std::vector<std::string> verdictLines(const EdgeCosts& costs, const SeamJudgement& judgement, const std::vector<SkyFace>& unseen)
{
    switch (judgement.verdict) {
    case SeamVerdict::CHANGE: {
        // The edges that do not join first, as for any sky that does not join, then the changes.
        std::vector<std::string> lines = apartLines(judgement);
        for (std::string& line : changeLines(costs, judgement.arrangement))
            lines.push_back(std::move(line));
        return lines;
    }
    case SeamVerdict::CANNOT_TELL: {
        const std::string head = "seams: cannot tell how the faces lie: too little structure along ";
        if (unseen.size() == FACE_COUNT)
            return {head + "their edges"};
        std::vector<std::string> names;
        for (const SkyFace face : unseen)
            names.push_back(fileName(face));
        return {head + "the edges of " + listed(names)};
    }
    case SeamVerdict::JOIN:
        return {"seams: every edge joins (seams " + figureText(judgement.current.seams) + ", roughness " +
                figureText(judgement.current.roughness) + ")"};
    case SeamVerdict::APART: return apartLines(judgement);
    case SeamVerdict::NOT_MEASURED: return {};
    }
    return {};
}

}  // namespace

std::array<Picture, FACE_COUNT> arranged(const std::array<Picture, FACE_COUNT>& faces, const Arrangement& arrangement)
{
    std::array<Picture, FACE_COUNT> result;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        result[face] = oriented(faces[slot(arrangement.source[face])], arrangement.orientation[face]);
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
    return measurable(faces) ? report(EdgeCosts(faces), Arrangement{}) : SeamReport{};
}

SeamJudgement judgeSeams(const std::array<Picture, FACE_COUNT>& faces)
{
    SeamJudgement judgement{};
    if (!measurable(faces)) {
        judgement.verdict = SeamVerdict::NOT_MEASURED;
        judgement.lines = {"seams: not measured: the faces are not squares of one size"};
        return judgement;
    }
    const EdgeCosts costs(faces);
    judgement.current = report(costs, Arrangement{});
    const Arrangement best = search(costs);
    const double bestFigure = figure(costs, best);
    const std::vector<SkyFace> unseen = unseenChanges(costs);
    bool allJoin = true;
    for (const EdgeSeam& seam : judgement.current.edges)
        allJoin = allJoin && seam.joins;

    if (!(best == Arrangement{}) && clearlyBetter(judgement.current.seams, bestFigure, costs.meanRoughness()))
        judgement.verdict = SeamVerdict::CHANGE;
    else if (!canTell(judgement.current, unseen))
        judgement.verdict = SeamVerdict::CANNOT_TELL;
    else
        judgement.verdict = allJoin ? SeamVerdict::JOIN : SeamVerdict::APART;
    judgement.arrangement = judgement.verdict == SeamVerdict::CHANGE ? best : Arrangement{};
    judgement.seamsAfter = figure(costs, judgement.arrangement);
    judgement.lines = verdictLines(costs, judgement, unseen);
    return judgement;
}

Arrangement bestArrangement(const std::array<Picture, FACE_COUNT>& faces) { return judgeSeams(faces).arrangement; }

std::vector<std::string> suggestionLines(const std::array<Picture, FACE_COUNT>& faces) { return judgeSeams(faces).lines; }
