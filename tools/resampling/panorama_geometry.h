#pragma once
// Where a face's texels fall on an equirectangular panorama (centre column straight ahead at
// start, top row straight up): a side face texel's footprint box, and the corners of the top and
// bottom faces' texels, in panorama pixels, which the sampler's tables are built from. Internal to
// the resampling room.
#include "cube/cube_map.h"
#include "resampling/mapped_tables.h"

#include <cstdint>
#include <vector>

// A pixel's red, green and blue in the first three of four lanes, so that adding or scaling a
// pixel is one SSE instruction (a GCC and Clang vector extension); the fourth lane counts 1 a
// pixel, so that the same sums measure area.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t WholeLanes __attribute__((vector_size(16)));

// A texel's footprint box in panorama pixels, in four lanes: columns [LEFT, RIGHT) and rows
// [TOP, BOTTOM) from the top (held at the top and bottom rows). Floats place an edge within a
// thousandth of a pixel even on a 16384-column panorama.
using Footprint = Lanes;
enum FootprintLane { LEFT, RIGHT, TOP, BOTTOM };

// A side face stands upright: its columns keep one longitude and its rows run along latitude, so
// a texel's columns are its face column's and its rows those its column's centre line crosses.
bool facesUpright(const FaceFrame& frame);

// A span of panorama pixels [from, to), a column's or a row's.
struct PixelSpan {
    double from, to;
};

// The columns of each of a side face's n columns, at least a pixel wide, raw (not yet brought
// into one turn, so a span may cross the panorama's left or right edge).
std::vector<PixelSpan> sideColumnSpans(const FaceFrame& frame, int32_t n, int32_t w);

// The boxes of the texels in rows [firstRow, endRow) of a side face n texels a side, row by row, on a
// panorama w x h: each at least a pixel each way, its columns raw (not yet brought into one turn,
// so a box may cross the panorama's left or right edge).
void faceFootprints(const FaceFrame& frame, int32_t n, int32_t firstRow, int32_t endRow, int32_t w, int32_t h,
                    Table<Footprint>& prints);

// A corner of the texel grid on the panorama: its column (in [0, w)) and its row from the top.
// At a pole every column meets, so there the column says nothing: an edge leaving a pole runs
// straight down its meridian, the column of its other end.
struct GridCorner {
    float x, y;
    bool atPole;
};

// The corner of a face n texels a side at the top left of its texel (row, column), on a panorama
// w x h (row and column n are the bottom and right edges).
GridCorner gridCorner(const FaceFrame& frame, int32_t n, int32_t row, int32_t column, int32_t w, int32_t h);

// The panorama column, in pixels from the left edge, that direction d lies on.
double panoramaColumn(const Vec3& d, int32_t width);
