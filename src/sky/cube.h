#pragma once
// The six faces of the sky box and where each one's picture lies on the cube: plain data with no
// OpenGL, so the viewer, the face tool and the tests all read the same table.
#include <cstdint>

enum SkyFace : int32_t { FACE_UP, FACE_DOWN, FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK, FACE_COUNT };

struct SkyFaceName {
    const char* name;       // as the face tool prints it
    const char* shortName;  // as face file names end: "dn" in skydn.bmp and sky_dn.png
    const char* fileName;   // the face's picture, in the viewer's current directory
};

// Indexed by SkyFace.
inline constexpr SkyFaceName SKY_FACES[FACE_COUNT] = {
    {"up", "up", "skyup.bmp"},       {"down", "dn", "skydn.bmp"},  {"right", "rt", "skyrt.bmp"},
    {"left", "lf", "skylf.bmp"},     {"front", "ft", "skyft.bmp"}, {"back", "bk", "skybk.bmp"},
};

// The viewer's world, as the table below and the first frame put it: at the start the eye looks
// along -z, with +x to its right and +y up. Whole numbers, so directions built from them stay exact.
struct WorldAxis {
    int32_t x, y, z;
};
inline constexpr WorldAxis AHEAD_AT_START = {0, 0, -1};
inline constexpr WorldAxis RIGHT_AT_START = {1, 0, 0};
inline constexpr WorldAxis WORLD_UP = {0, 1, 0};

// The six faces of a cube-map texture in OpenGL's order (+x, -x, +y, -y, +z, -z), as the files of
// one are named: px.png or posx.png.
struct CubeMapName {
    const char* shortName;
    const char* longName;
};
inline constexpr int32_t CUBE_MAP_FACE_COUNT = 6;
inline constexpr CubeMapName CUBE_MAP_NAMES[CUBE_MAP_FACE_COUNT] = {
    {"px", "posx"}, {"nx", "negx"}, {"py", "posy"}, {"ny", "negy"}, {"pz", "posz"}, {"nz", "negz"},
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
