#pragma once
// Resampling for sky boxes made elsewhere: the eight exact turns and mirrors that put a picture
// onto the viewer's face (derived from the cube table, never written per face), resizing by area
// reduction or bilinear enlargement, and the change between six faces and an equirectangular
// panorama (centre column straight ahead at start, top row straight up).
#include "cube_map.h"
#include "orientation.h"
#include "picture.h"

#include <array>
#include <memory>
#include <string>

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
    const char* shortName;  // "px", as in px.png
    const char* longName;   // "posx"
    Vec3 major;
    Vec3 sAxis;
    Vec3 tAxis;
};
extern const CubeMapFace CUBE_MAP_FACES[FACE_COUNT];

// The source at width x height, each axis on its own: a smaller axis by area (each output pixel
// the mean over the source span it covers, partial pixels by their share), a larger one by
// bilinear interpolation, an equal one unchanged.
Picture resized(const Picture& source, int32_t width, int32_t height);

// The panorama width past which a face of faceSize shows no more detail.
int32_t panoramaWidthFor(int32_t faceSize);

// The six faces, size x size, from an equirectangular panorama of any size: each texel the mean of
// the panorama over its footprint there, at least a pixel each way (so bilinear where the face is
// denser), wrapping across the panorama's left and right edges.
std::array<Picture, FACE_COUNT> facesFromPanorama(const Picture& panorama, int32_t size);

// facesFromPanorama while the panorama is still being decoded, top row first: start on a panorama
// whose pixel buffer stays put until the sampling ends (the Picture itself may move), say as rows
// become final how many of its top rows are, then finish for the faces once every row is final.
// Dropping an unfinished sampling stops it and waits for its threads, after which the buffer may
// go. A panorama wider than twice panoramaWidthFor(size) is reduced whole first: start gives null.
struct PanoramaSampling;
struct PanoramaSamplingEnd {
    void operator()(PanoramaSampling* sampling) const;
};
using PanoramaSamplingHandle = std::unique_ptr<PanoramaSampling, PanoramaSamplingEnd>;
PanoramaSamplingHandle startPanoramaSampling(const Picture& panorama, int32_t size);
void panoramaRowsFinal(PanoramaSampling& sampling, int32_t rows);  // rows top first hold their pixels
std::array<Picture, FACE_COUNT> finishPanoramaSampling(PanoramaSampling& sampling);

// An equirectangular panorama width x width / 2 from six square faces of one size: bilinear
// samples of the faces, several a pixel where the panorama is sparser than the faces.
Picture panoramaFromFaces(const std::array<Picture, FACE_COUNT>& faces, int32_t width);
