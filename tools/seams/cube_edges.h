#pragma once
// The cube's 12 edges, found once from SKY_CUBE: the two faces that meet there, the picture side
// of each along it, and whether those sides read clockwise run opposite ways. Internal to the
// seams room.
#include "seams/seams.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t SIDES = 4;
// The four faces round the horizon: the only files the search moves.
constexpr SkyFace SIDE_FACES[4] = {FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK};

// SkyFace is a signed enumeration; arrays indexed by it want an unsigned index.
constexpr size_t faceSlot(SkyFace face) { return static_cast<size_t>(face); }

struct CubeEdge {
    SkyFace faces[2];
    PictureSide sides[2];
    bool reversed;  // the two sides' clockwise readings run opposite ways along the edge
};

// In the order of the face pairs in the table; aborts on a table that is no cube.
const std::array<CubeEdge, CUBE_EDGES>& cubeEdges();

// Side k of the oriented picture is this side of the original, read backwards when mirrored.
// Inline: the search asks it for every edge of every arrangement.
inline PictureSide sourceSide(Orientation orientation, PictureSide side)
{
    const int32_t unturned = (side - orientation.quarterTurns + 8) & 3;
    return static_cast<PictureSide>(orientation.mirrored ? (4 - unturned) & 3 : unturned);
}
