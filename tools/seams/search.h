#pragma once
// The search over arrangements, and the single changes a verdict must be able to see. Both read
// the edge costs alone. Internal to the seams room.
#include "seams/edge_costs.h"

#include <vector>

// Top and bottom in their places in any orientation, the four side files in any order and any
// orientations: the lowest figure for each count of changes and of moved files, then the fewest
// changes (and of those the fewest moves) that join about as well as the best of all.
Arrangement searchArrangements(const EdgeCosts& costs);
// Each face in each other orientation, and each two side files swapped: the files whose change
// goes unseen on the edges that join as they are.
std::vector<SkyFace> unseenChanges(const EdgeCosts& costs);
