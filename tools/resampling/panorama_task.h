#pragma once
// One piece of sampling a panorama into faces: a band of one face's texel rows, its tables built
// from the texels' footprints once its turn comes, then the panorama's rows summed into its
// texels as they arrive, top first. Internal to the resampling room.
#include "picture/picture.h"
#include "resampling/panorama_geometry.h"

#include <cstdint>
#include <vector>

// A panorama's pixels by address: the Picture holding them may move (a decoder returning it)
// while a sampling reads them.
struct PixelRows {
    const uint8_t* rgb;
    int32_t width, height;
};

// One piece of the sampling: a band of one face's texel rows.
struct SampleTask {
    SkyFace face;
    int32_t firstRow, endRow;
};

// Where a texel's box starts or ends along a row: a row's sum over window columns [0, x) for any
// x, fractions included, is its running sum to column k = floor(x) plus the fraction x - k of
// pixel k, so a box's columns sum to that at its right edge less that at its left, the partial
// pixels at either end by their share.
struct WindowEdge {
    int32_t column;  // in [0, window length), or that plus the length past the window's end
    float fraction;  // in [0, 1]
};

// What the rows need of a texel: its box's rows, the reciprocal of its area, and on a side face
// its face column (its columns are that column's).
struct TexelRows {
    float y0, y1;
    float scale;
    int32_t faceColumn;
};

// A task under way: its tables, built once its turn comes, and its sums so far. The work runs
// down the panorama one row at a time, as a decoder delivers them: each row is turned into
// running sums over the columns the task touches, so any texel's share of the row costs two
// look-ups however wide its box (near the poles they span thousands of columns), and a texel is
// finished as soon as its last row has passed.
struct TaskState {
    int32_t windowLength = 0;  // columns from startColumn, wrapping
    int32_t startColumn = 0;
    bool wraps = false;        // the window is the whole row and boxes may cross its end
    bool byFaceColumn = false; // a side face: each row is summed once a face column
    std::vector<uint8_t> windowPixels;  // the window's pixels in one run, where it crosses the edge
    std::vector<uint32_t> firstAt;      // per panorama row, where its first texels start in byFirstRow
    std::vector<uint32_t> byFirstRow;   // the texels in the order their first row comes
    std::vector<TexelRows> texels;
    std::vector<WindowEdge> edges;      // left and right, per texel or per face column
    std::vector<Lanes> sums;            // per texel; the footprints while the tables are built
    std::vector<uint32_t> active;       // texels begun and not yet finished
    std::vector<Lanes> running, values, columnSums;
    std::vector<uint32_t> placed;       // where the counting sort puts each row's next texel
    int32_t nextRow = 0, bottom = -1;   // the next panorama row to take, and the last
};

// Builds the task's tables into state, whose buffers a finished task may have left: fresh memory
// costs a page fault every 4 KiB, as much as the arithmetic that fills it.
void prepareTask(TaskState& state, const PixelRows& panorama, const SampleTask& task, int32_t n);

// Takes the task's rows up to rowsFinal (or its last), finishing texels into out as they end.
void advanceTask(TaskState& state, const PixelRows& panorama, const SampleTask& task, int32_t n, int32_t rowsFinal, Picture& out);
