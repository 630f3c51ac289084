#pragma once
// The rules the verdict follows: when an edge joins, when a change joins clearly better, when
// arrangements join about equally and when a change shows above the measure's noise. Every
// threshold lives in rules.cpp, in levels of 255 or as ratios. Internal to the seams room.
#include "seams/seams.h"

// The edge's seam stays within reach of its roughness.
bool seamJoins(double seam, double roughness);
// The change lowers the figure by more than noise and brings it within joining distance.
bool clearlyBetter(double before, double after, double roughness);
// The figure joins about as well as the best one, so the fewest changes may win among them.
bool aboutEqual(double figure, double best);
// A single change moves the seams on the edges it touches, of this roughness, by more than noise.
bool changeShows(double before, double after, double roughness);
