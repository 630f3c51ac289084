#include "cube/placement.h"

#include <cmath>

// sc and tc of OpenGL's table as world axes: +X takes sc = -z, tc = -y; -X sc = +z, tc = -y; +Y sc =
// +x, tc = +z; -Y sc = +x, tc = -z; +Z sc = +x, tc = -y; -Z sc = -x, tc = -y.
const CubeMapFace CUBE_MAP_FACES[CUBE_MAP_FACE_COUNT] = {
    {CUBE_MAP_NAMES[0].shortName, CUBE_MAP_NAMES[0].longName, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {CUBE_MAP_NAMES[1].shortName, CUBE_MAP_NAMES[1].longName, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {CUBE_MAP_NAMES[2].shortName, CUBE_MAP_NAMES[2].longName, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {CUBE_MAP_NAMES[3].shortName, CUBE_MAP_NAMES[3].longName, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {CUBE_MAP_NAMES[4].shortName, CUBE_MAP_NAMES[4].longName, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
    {CUBE_MAP_NAMES[5].shortName, CUBE_MAP_NAMES[5].longName, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};

FacePlacement placePicture(const Vec3& centre, const Vec3& pictureRight, const Vec3& pictureDown)
{
    FacePlacement placement{FACE_UP, {}};
    double best = -INFINITY;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const double along = dot(faceCentre(faceFrame(static_cast<SkyFace>(face))), centre);
        if (along > best) {
            best = along;
            placement.face = static_cast<SkyFace>(face);
        }
    }
    // The face's own pixel axes: right along s, down against t (t = 1 is the top edge).
    const FaceFrame frame = faceFrame(placement.face);
    const Vec3 right = normalised(frame.sAxis);
    const Vec3 down = normalised(-1 * frame.tAxis);
    PixelWalk walk;
    if (std::abs(dot(right, pictureRight)) > 0.5) {
        walk.flipX = dot(right, pictureRight) < 0;
        walk.flipY = dot(down, pictureDown) < 0;
    } else {
        // The face's rows run along the picture's columns.
        walk.swapAxes = true;
        walk.flipX = dot(down, pictureRight) < 0;
        walk.flipY = dot(right, pictureDown) < 0;
    }
    placement.orientation = orientationOf(walk);
    return placement;
}
