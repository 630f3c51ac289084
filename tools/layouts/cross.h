#pragma once
// What `skyface cross` adds to the 4 x 3 cross of cell_layouts.h: the grey of the cells outside
// it, the scales it may be drawn at, and the face files' names written on their cells.
#include "picture/picture.h"

#include <cstdint>
#include <string>

constexpr uint32_t CROSS_BACKGROUND = 0x303030;  // cells outside the cross
// How many times smaller `skyface cross --scale` may draw it; 1 is full size.
constexpr int32_t CROSS_SCALES[] = {1, 2, 4, 8};

// Writes text in the face picture's top-left corner, the way the file's own pixels run, so the
// label reads upright exactly when the file's top is up in the view.
void stampLabel(Picture& face, const std::string& text);
