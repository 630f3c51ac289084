#pragma once
// Enlarging six faces of one size together, as one surface: each face bilinear, its texels along
// an edge interpolated with those across the edge on the neighbouring face (found through the
// cube table), so faces that join at their own size join at the larger one.
#include "cube/cube_map.h"
#include "picture/picture.h"

#include <array>

// The six faces, all n x n with n < size, each enlarged to size x size on the cube; pixel centres
// line up as resized's bilinear enlargement lines them up.
std::array<Picture, FACE_COUNT> enlargedOnCube(const std::array<Picture, FACE_COUNT>& faces, int32_t size);
