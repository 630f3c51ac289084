#pragma once
// Six faces into one equirectangular panorama (centre column straight ahead at start, top row
// straight up), the way back from panorama_sampling's faces.
#include "cube/cube_map.h"
#include "picture/picture.h"

#include <array>

// An equirectangular panorama width x panoramaHeightFor(width) from six square faces of one size:
// bilinear samples of the faces, several a pixel where the panorama is sparser than the faces.
Picture panoramaFromFaces(const std::array<Picture, FACE_COUNT>& faces, int32_t width);
