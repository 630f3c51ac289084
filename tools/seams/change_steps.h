#pragma once
// The changes an arrangement makes, taken one at a time: turns first, file by file, then moves a
// cycle at a time, each with the figure before and after it, so the last ends at the
// arrangement's figure. Internal to the seams room.
#include "seams/edge_costs.h"

#include <vector>

// The records for the lines, in the order they print.
std::vector<SeamChange> changeSteps(const EdgeCosts& costs, const Arrangement& target);
