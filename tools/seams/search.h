#pragma once
// The search over arrangements, and the single changes a verdict must be able to see. Both read
// the edge costs alone. Internal to the seams room.
#include "seams/edge_costs.h"

#include <array>
#include <vector>

// Files the search leaves as their names place them, by SkyFace.
using Kept = std::array<bool, FACE_COUNT>;

// Top and bottom in their places in any orientation, the four side files in any order and any
// orientations, kept files as named: the lowest figure for each count of changes and of moved
// files, then the fewest changes (and of those the fewest moves) that join about as well as the
// best of all.
Arrangement searchArrangements(const EdgeCosts& costs, const Kept& kept);
// The files too plain to tell how they lie: some single change to the arrangement that involves
// them (a turn or mirror, two side files swapped) moves the seams on the edges it touches by no
// more than the measure's noise.
std::vector<SkyFace> plainFiles(const EdgeCosts& costs, const Arrangement& best);
