#include "cube/placement.h"

#include <cmath>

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
