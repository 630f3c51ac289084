#pragma once
// Where a picture seen from the eye goes on the viewer's cube: which face it is and which of the
// eight turns and mirrors puts it there, derived from the cube table, never written per face.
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
