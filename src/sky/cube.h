#pragma once
// The six faces of the sky box and where each one's picture lies on the cube: plain data with no
// OpenGL, so the viewer, the face tool and the tests all read the same table.
#include <cstdint>

enum SkyFace : int32_t { FACE_UP, FACE_DOWN, FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK, FACE_COUNT };

struct SkyFaceName {
    const char* name;      // short name, as the face tool prints it
    const char* fileName;  // the face's picture, in the viewer's current directory
};

// Indexed by SkyFace.
inline constexpr SkyFaceName SKY_FACES[FACE_COUNT] = {
    {"up", "skyup.bmp"},     {"down", "skydn.bmp"},  {"right", "skyrt.bmp"},
    {"left", "skylf.bmp"},   {"front", "skyft.bmp"}, {"back", "skybk.bmp"},
};

struct SkyVertex {
    double s, t;     // t = 1 is the top edge of the face's picture, s = 0 its left edge
    float x, y, z;
};

// The cube, half-size 1 around the eye: four vertices a face, in drawing order.
inline constexpr SkyVertex SKY_CUBE[FACE_COUNT][4] = {
    /* up,    y = +1 */ {{0, 1, -1, 1, -1}, {1, 1, -1, 1, 1}, {1, 0, 1, 1, 1}, {0, 0, 1, 1, -1}},
    /* down,  y = -1 */ {{0, 1, 1, -1, -1}, {0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, 1, -1, 1}},
    /* right, x = +1 */ {{1, 1, 1, 1, 1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}, {1, 0, 1, -1, 1}},
    /* left,  x = -1 */ {{0, 1, -1, 1, 1}, {1, 1, -1, 1, -1}, {1, 0, -1, -1, -1}, {0, 0, -1, -1, 1}},
    /* front, z = +1 */ {{0, 1, 1, 1, 1}, {1, 1, -1, 1, 1}, {1, 0, -1, -1, 1}, {0, 0, 1, -1, 1}},
    /* back,  z = -1 */ {{1, 1, 1, 1, -1}, {0, 1, -1, 1, -1}, {0, 0, -1, -1, -1}, {1, 0, 1, -1, -1}},
};
