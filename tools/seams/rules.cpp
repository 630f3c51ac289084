#include "seams/rules.h"

#include <algorithm>
#include <cmath>

namespace {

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

}  // namespace

bool seamJoins(double seam, double roughness) { return seam <= JOIN_FACTOR * roughness + JOIN_SLACK; }

bool clearlyBetter(double before, double after, double roughness)
{
    return after <= (1 - CLEAR_CUT) * before && seamJoins(after, roughness);
}

bool aboutEqual(double figure, double best) { return figure <= EQUAL_FACTOR * best + EQUAL_SLACK; }

bool changeShows(double before, double after)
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
