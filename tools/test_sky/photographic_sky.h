#pragma once
// A sky with what photographs of skies have and the procedural test sky lacks, to measure
// resampling on: flat ground whose fields shrink towards the horizon, haze, drifting clouds,
// gradients, and a starfield overhead of points a pixel or two across. Coloured by direction only,
// so every face and every panorama painted from it joins where the cube's edges meet.
#include "cube/cube_map.h"
#include "picture/picture.h"

#include <array>

// 0xRRGGBB seen along direction (any length), painted for pixels pixelAngle radians across.
uint32_t photographicColour(const Vec3& direction, double pixelAngle);

// An equirectangular panorama width x width / 2 (centre column straight ahead at start, top row
// straight up), each pixel the colour through its centre.
Picture photographicPanorama(int32_t width);

// The six faces, size x size, each texel the colour through its centre.
std::array<Picture, FACE_COUNT> photographicFaces(int32_t size);

// The faces, size x size, each texel the mean of the panorama over the texel's footprint there,
// by brute force: 8 x 8 points spread evenly over the texel, each taking the panorama pixel it
// falls in. Slow; the yardstick the importer's sampling is held to.
std::array<Picture, FACE_COUNT> footprintMeans(const Picture& panorama, int32_t size);
