#pragma once
// One piece of sampling a panorama into faces: a band of texels, its tables built from the texels'
// footprints once its turn comes, then the panorama's rows summed into its texels as they arrive,
// top first. A side face's texels take boxes (their columns are meridians and their
// rows nearly parallels); a texel of the top or bottom face lies tilted on the panorama, so it
// takes its exact quadrilateral, summed edge by edge. Internal to the resampling room.
#include "picture/picture.h"
#include "resampling/panorama_geometry.h"

#include <array>
#include <cstdint>
#include <vector>

// A panorama's pixels by address: the Picture holding them may move (a decoder returning it)
// while a sampling reads them.
struct PixelRows {
    const uint8_t* rgb;
    int32_t width, height;
};

// One piece of the sampling. The side faces, one face turned about the vertical, are sampled
// together in bands of texel rows [firstRow, endRow). The top and bottom faces are one quarter of
// the top face turned about the vertical and mirrored top to bottom: their pieces are bands of
// that quarter's texels by distance from the pole (poleBand), each for all four turns at once.
// How many bands of each there are grows with the face size, so that a piece's tables stay a
// few MiB (panorama_sampling.cpp): a texel's sums are the same whichever band it falls in.
struct SampleTask {
    SkyFace face;
    int32_t firstRow, endRow;  // a side band's texel rows
    int32_t poleBand;          // a top or bottom face's band; -1 for the side faces
};

// A top or bottom face's texel grid comes back to itself after each quarter turn about the
// vertical.
inline constexpr int32_t POLE_TURNS = 4;

// Where each of count bands of the top and bottom faces' texels begins, in half face widths from
// the pole (at 0; a corner is at sqrt(2)), and where the last ends: rings round the pole of
// equal area, so of about equal texel counts, and each a stretch of latitude.
std::vector<double> poleBandLimits(int32_t count);

// How high the middle of a band lies, as the sine of its latitude: for ordering the pieces.
double poleBandHeight(const std::vector<double>& limits, int32_t band);

// Double lanes for the sums of a top or bottom face's texels: each is what its edges add less
// what they take away, so its parts are far larger than it is.
typedef double WideLanes __attribute__((vector_size(32)));

// A texel edge of the top or bottom face, a straight line on the panorama from its upper end
// down. Around a texel, the integral along its edges of the row's running sum at each point is
// the sum over its inside (Green's theorem); an edge between two texels adds to one's sum what it
// takes from the other's, so each edge is worked out once.
struct EdgeStretch {
    float x0, y0;  // its upper end: window column, panorama row
    float y1;      // its lower end's row
    float slope;   // columns per row
    float rowsPerColumn;  // 1 / slope; 0 where the edge is as good as upright (then a row's share is
                          // its middle column's running sum times the rows)
    uint32_t adds, takes;  // the texels whose sums it adds to and takes from (NO_TEXEL: outside)
};
inline constexpr uint32_t NO_TEXEL = UINT32_MAX;

// Where a texel's box starts or ends along a row: a row's sum over window columns [0, x) for any
// x, fractions included, is its running sum to column k = floor(x) plus the fraction x - k of
// pixel k, so a box's columns sum to that at its right edge less that at its left, the partial
// pixels at either end by their share.
struct WindowEdge {
    int32_t column;  // in [0, window length), or that plus the length past the window's end
    float fraction;  // in [0, 1]
};

// What the rows need of a side face texel: its box's rows, the reciprocal of its area, and its
// face column (its columns are that column's).
struct TexelRows {
    float y0, y1;
    float scale;
    int32_t faceColumn;
};

// A texel of the top face's quarter, by its row and column on that face.
struct QuarterTexel {
    int32_t row, column;
};

// One band's tables, the same for every turn of it and for both faces: its texels' edges in the
// top face's panorama rows (the bottom face's are them mirrored top to bottom) and window columns
// (each later turn is them a quarter turn on), by first row for the top face, whose rows arrive
// from the pole down, and by last row for the bottom face, whose rows arrive towards it. An edge
// between two bands is in both, each side's texel in its own.
struct PoleBand {
    std::vector<QuarterTexel> texels;
    Table<EdgeStretch> stretches;  // adds and takes count in texels
    std::vector<uint32_t> firstAt, byFirstRow;  // firstAt and lastAt by row from firstRow
    std::vector<uint32_t> lastAt, byLastRow;
    int32_t firstRow = 0, lastRow = -1;  // the top face's rows it touches, the cap's included
    bool holdsCap = false;
};

// Where a texel of the top face's quarter lands on a face once turned about the vertical and,
// for the bottom face, mirrored top to bottom: row and column, each a whole-number line in the
// quarter's row and column.
struct TexelMap {
    int32_t row, column;                  // of the quarter's texel (0, 0)
    int32_t rowPerRow, columnPerRow;      // steps a quarter row moves them
    int32_t rowPerColumn, columnPerColumn;
};

// The tables of the top and bottom faces, built once a sampling, as they depend only on the
// sizes. The quarter is the top face's rows [0, (n + 1) / 2) and columns [0, n / 2); its four
// turns cover the face but, for odd n, its middle texel, the cap, which takes whole rows from
// the pole to capTo. The bands' own tables are built here, once for both faces, only where they
// are few and small: the top face's tasks run as the first rows arrive and the bottom face's with
// the last, so sharing them holds every band's all the while, more than the faces themselves at
// 2048 texels a side. Elsewhere each task builds its own band's.
struct PoleTables {
    int32_t n = 0, w = 0, h = 0;  // the faces' size and the panorama's
    std::vector<double> limits;   // the bands', as poleBandLimits
    int32_t windowStart = 0;      // the panorama column of window column 0
    int32_t windowLength = 0;     // the quarter's columns and three quarter turns more, at least a turn
    int32_t reference = 0;        // a texel corner's column, less this and brought into [0, w), lies in the quarter's turn
    int32_t quarterLength = 0;    // the window columns of the quarter's corners, from 0
    std::vector<PoleBand> bands;  // every band's tables, where they are shared; else none
    std::array<std::array<TexelMap, POLE_TURNS>, 2> maps;  // per face, top then bottom, and turn
    float capTo = 0;
    bool hasCap = false;
};

// Builds the tables for faces n texels a side on a panorama w x h in bandCount bands, with every
// band's own where shareBands; else prepareEdgeTask builds the task's band's.
void buildPoleTables(PoleTables& tables, int32_t n, int32_t w, int32_t h, int32_t bandCount, bool shareBands);

// A task under way: its tables, built once its turn comes, and its sums so far. The work runs
// down the panorama one row at a time, as a decoder delivers them: each row is turned into
// running sums over the columns the task touches, so any texel's share of the row costs two
// look-ups however wide its box (near the poles they span thousands of columns), and a texel is
// finished as soon as its last row has passed.
struct TaskState {
    bool byEdges = false;      // a top or bottom face's texels: summed edge by edge
    int32_t windowLength = 0;  // columns from startColumn, wrapping
    int32_t startColumn = 0;
    std::vector<uint8_t> windowPixels;       // the window's pixels in one run, where it crosses the edge
    std::vector<uint32_t> firstAt;           // per panorama row, where the side texels it is first for start in byFirstRow
    Table<uint32_t> byFirstRow;              // the side texels in the order their first row comes
    Table<TexelRows> texels;
    std::vector<SkyFace> sides;              // the side faces, all sampled together
    Table<WindowEdge> edges;                 // left and right, per face column and side face
    Table<Footprint> prints;                 // the band's boxes, while its tables are built from them
    std::vector<uint32_t> active;            // texels begun and not yet finished
    std::vector<Lanes> sums;                 // per active texel, in the same order, and side face
    std::vector<EdgeStretch> activeEdges;    // by edges: the edges begun and not yet finished, copied, as they are read every row
    std::vector<Lanes> running, columnSums;
    const PoleBand* band = nullptr;          // by edges: the band's tables, shared or ownBand
    PoleBand ownBand;                        // by edges: the band's tables, where the task builds them
    bool mirrored = false;                   // by edges: the bottom face, rows counted up from the bottom
    Table<WideLanes> edgeSums;               // by edges: per texel and turn, the fourth lane its area; the cap last
    std::vector<uint32_t> placed;            // where the counting sort puts each row's next entry
    int32_t nextRow = 0, bottom = -1;        // the next panorama row to take, and the last
};

// Builds the task's tables into state, whose buffers a finished task may have left: fresh memory
// costs a page fault every 4 KiB, as much as the arithmetic that fills it.
void prepareTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, const SampleTask& task, int32_t n);

// Takes the task's rows up to rowsFinal (or its last), finishing texels into their faces as they end.
void advanceTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, const SampleTask& task, int32_t n,
                 int32_t rowsFinal, std::array<Picture, FACE_COUNT>& faces);

// The same for a top or bottom face's band, summed edge by edge (panorama_edges.cpp).
void prepareEdgeTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, const SampleTask& task);
void advanceEdgeTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, int32_t n, int32_t rowsFinal, Picture& out);

// Shared by both: the running sums of the window's pixels of panorama row y, each pixel's fourth
// lane 1 so that the sums there measure area; the window's own copy where it crosses the
// panorama's edge. running[k] sums window columns [0, k), exactly (whole numbers in a float
// below 2^24, which 8192 columns of 255 stay under), so pixel k is running[k + 1] - running[k],
// exactly too; the pixel past the window's end reads 0.
void sumWindowRow(TaskState& state, const PixelRows& panorama, int32_t y);
// Room for the running sums of a window of state.windowLength columns, and the one past its end.
void sizeRunningSums(TaskState& state);
inline Lanes valueAt(const TaskState& state, size_t k) { return state.running[k + 1] - state.running[k]; }

// The window of length columns from panorama column start, wrapping round as often as it needs.
void setWindow(TaskState& state, int32_t start, int32_t length, int32_t w);

// A buffer of count entries, its old contents dropped: one too small is freed before the new one
// is taken, so growing never holds both.
template <typename Vector>
void resizeInPlace(Vector& buffer, size_t count)
{
    if (buffer.capacity() < count)
        buffer = Vector();
    buffer.resize(count);
}

// The same with every entry zero, each written once.
template <typename Vector>
void zeroedInPlace(Vector& buffer, size_t count)
{
    if (buffer.capacity() < count)
        buffer = Vector();
    buffer.clear();
    buffer.resize(count);
}
