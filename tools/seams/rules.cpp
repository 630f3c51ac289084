#include "seams/rules.h"

#include <algorithm>
#include <cmath>

namespace {

// An edge joins when its seam stays within this of its roughness. Busy pictures leave some seam
// even where they join, since block differences either side of an edge vary as much as any.
constexpr double JOIN_FACTOR = 0.75;
constexpr double JOIN_SLACK = 1.5;

// Arrangements within this of the best join about equally; among them the fewest changes win,
// because the whole cube turned about the vertical or mirrored joins exactly as well.
constexpr double EQUAL_FACTOR = 1.05;
constexpr double EQUAL_SLACK = 0.05;
// A change counts only when it moves the seams on the edges it touches by more than re-encoding
// or resizing a right sky moves them, a share of their roughness and a few tenths of a level:
// flat colour, a gradient by height alone or scattered stars leave changes unseen, and a verdict
// on such a face would be a guess. Measured on the generated skies of seam_table_test: stars move
// by at most a quarter of a level, a face with structure by 0.7 or more.
constexpr double SHOW_FACTOR = 0.07;
constexpr double SHOW_SLACK = 0.35;
// A change the rules suggest must also lower the whole sky's figure by this much, not a share of
// a figure that may be near zero.
constexpr double LEAST_GAIN = 0.3;

}  // namespace

bool seamJoins(double seam, double roughness) { return seam <= JOIN_FACTOR * roughness + JOIN_SLACK; }

bool clearlyBetter(double before, double after, double roughness)
{
    return before - after >= LEAST_GAIN && seamJoins(after, roughness);
}

bool aboutEqual(double figure, double best) { return figure <= EQUAL_FACTOR * best + EQUAL_SLACK; }

bool changeShows(double before, double after, double roughness)
{
    return std::abs(after - before) >= SHOW_FACTOR * roughness + SHOW_SLACK;
}
