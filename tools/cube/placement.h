#pragma once
// Where a picture seen from the eye goes on the viewer's cube: which face it is and which of the
// eight turns and mirrors puts it there, derived from the cube table, never written per face. The
// cube-map texture's six faces are one such table of pictures.
#include "cube/cube_map.h"
#include "cube/orientation.h"

// A picture seen from the eye, its centre along centre, its rightward and downward pixel axes along
// pictureRight and pictureDown (unit vectors along the world axes): the viewer's face it is and
// how it turns onto that face.
struct FacePlacement {
    SkyFace face;
    Orientation orientation;
};
FacePlacement placePicture(const Vec3& centre, const Vec3& pictureRight, const Vec3& pictureDown);

// The six faces of an OpenGL cube-map texture (+X, -X, +Y, -Y, +Z, -Z) in the viewer's world, from
// OpenGL's face selection table: a file's pixel (s, t), left column s = 0 and top row t = 0, looks
// along major + (2s - 1) * sAxis + (2t - 1) * tAxis.
struct CubeMapFace {
    const char* shortName;  // CUBE_MAP_NAMES's: "px", as in px.png
    const char* longName;   // "posx"
    Vec3 major;
    Vec3 sAxis;
    Vec3 tAxis;
};
extern const CubeMapFace CUBE_MAP_FACES[CUBE_MAP_FACE_COUNT];
