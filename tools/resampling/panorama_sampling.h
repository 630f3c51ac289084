#pragma once
// The six faces sampled from an equirectangular panorama (centre column straight ahead at start,
// top row straight up), from the whole picture or while it is still being decoded, the faces in
// pieces shared among the cores. Footprints are panorama_geometry's, a piece's work
// panorama_task's (a side band's boxes) and panorama_edges' (a pole piece's edges).
#include "cube/cube_map.h"
#include "picture/picture.h"

#include <array>
#include <memory>

// The panorama width past which a face of faceSize shows no more detail. A face's corner texels
// subtend a third of the solid angle of its centre ones: about 1.06 faceSize texels a radian
// there, so 2 pi * 1.06 = 6.7 faceSize columns show all it holds. 8 faceSize is the next width
// that halving JPEG decoding lands on.
constexpr int32_t panoramaWidthFor(int32_t faceSize) { return 8 * faceSize; }

// The six faces, size x size, from an equirectangular panorama of any size: each texel the mean of
// the panorama over its footprint there (a side face's texels over at least a pixel each way),
// wrapping across the panorama's left and right edges. From a panorama narrower than four faces,
// the faces are sampled at a quarter of its width and enlarged together on the cube.
std::array<Picture, FACE_COUNT> facesFromPanorama(const Picture& panorama, int32_t size);

// facesFromPanorama while the panorama is still being decoded, top row first: start on a panorama
// whose pixel buffer stays put until the sampling ends (the Picture itself may move), say as rows
// become final how many of its top rows are, then finish for the faces once every row is final.
// Dropping an unfinished sampling stops it and waits for its threads, after which the buffer may
// go. A panorama wider than twice panoramaWidthFor(size) is reduced whole first: start gives null.
// The faces are the same to the bit however the rows arrive and however many threads share them.
struct PanoramaSampling;
struct PanoramaSamplingEnd {
    void operator()(PanoramaSampling* sampling) const;
};
using PanoramaSamplingHandle = std::unique_ptr<PanoramaSampling, PanoramaSamplingEnd>;
// How finely a sampling cuts the faces into the pieces its threads share: at most so many texels
// a piece, so that a piece's tables stay a few MiB however large the faces. The faces are the
// same to the bit however they are cut; finer costs a little time, as neighbouring pieces each
// sum the rows they share.
struct SamplingPieces {
    int64_t sideBandTexels = 1 << 18;  // a band of the side faces' rows (a texel there is on all four)
    int64_t poleBandTexels = 1 << 14;  // a ring of the top face's quarter (each texel there stands for four turns)
};
// threads: how many share the work, the caller's included (it works in finish); 0 for one a core
// up to four.
PanoramaSamplingHandle startPanoramaSampling(const Picture& panorama, int32_t size, unsigned threads = 0,
                                             const SamplingPieces& pieces = {});
void panoramaRowsFinal(PanoramaSampling& sampling, int32_t rows);  // rows top first hold their pixels
std::array<Picture, FACE_COUNT> finishPanoramaSampling(PanoramaSampling& sampling);
