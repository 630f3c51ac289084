// The top and bottom faces' texels, each the mean of the panorama over its exact quadrilateral
// there. Near a pole a texel lies tilted across many columns, and the upright box round it can be
// twice its area; its four edges, straight lines on the panorama, bound it exactly. Within one
// panorama row, the integral along an edge of the row's running sum is its integral over the
// columns the edge crosses, over the edge's slope; around a texel these add up to the sum over its
// inside, and the fourth lane, counting 1 a pixel, to its area.
#include "resampling/panorama_task.h"

#include "resampling/pixel_math.h"

#include <algorithm>
#include <cmath>

namespace {

// An edge's columns change by less than this over a row: its share of a row is the running sum
// at its middle times its rows, as 1 / slope would be far too large to carry.
constexpr float UPRIGHT_SLOPE = 1e-3f;

// Corners moved by whole turns into the turn from reference, which a task's texels span with
// room to spare (a quarter of a face spans a quarter turn), so that each texel stays whole; then
// counted from the window's start. A task holding a texel round the pole takes whole rows.
void placeCorners(TaskState& state, int32_t reference, int32_t w)
{
    double first = state.cap != NO_TEXEL ? 0 : INFINITY;
    double end = state.cap != NO_TEXEL ? 2.0 * w : -INFINITY;
    for (GridCorner& corner : state.corners) {
        if (corner.atPole)
            continue;
        corner.x = static_cast<float>(std::fmod(std::fmod(static_cast<double>(corner.x) - reference, w) + w, w));
        first = std::min(first, static_cast<double>(corner.x));
        end = std::max(end, static_cast<double>(corner.x));
    }
    const int32_t windowStart = windowOver(state, first, end, reference, w);
    for (GridCorner& corner : state.corners)
        corner.x = std::clamp(corner.x - static_cast<float>(windowStart), 0.0f, static_cast<float>(state.windowLength));
}

// The edge from corner a to corner b, bounding texel adds on the side where going round it
// runs from a to b, and texel takes on the other. Level edges add nothing and are left out.
void addEdge(TaskState& state, GridCorner a, GridCorner b, uint32_t adds, uint32_t takes)
{
    if (a.atPole)
        a.x = b.x;
    if (b.atPole)
        b.x = a.x;
    if (a.y == b.y || (adds == NO_TEXEL && takes == NO_TEXEL))
        return;
    if (a.y > b.y) {
        std::swap(a, b);
        std::swap(adds, takes);
    }
    const float slope = (b.x - a.x) / (b.y - a.y);
    const float rowsPerColumn = std::abs(slope) < UPRIGHT_SLOPE ? 0.0f : 1.0f / slope;
    state.stretches.push_back({a.x, a.y, b.y, slope, rowsPerColumn, adds, takes});
}

// Every edge of the task's texels once, with the texels either side of it within the task.
void tableEdges(TaskState& state, int32_t rows, int32_t columns)
{
    const auto corner = [&](int32_t y, int32_t x) {
        return state.corners[static_cast<size_t>(y) * static_cast<size_t>(columns + 1) + static_cast<size_t>(x)];
    };
    const auto texel = [&](int32_t y, int32_t x) {
        if (y < 0 || y >= rows || x < 0 || x >= columns)
            return NO_TEXEL;
        const auto i = static_cast<uint32_t>(y * columns + x);
        return i == state.cap ? NO_TEXEL : i;
    };
    state.stretches.clear();
    state.stretches.reserve(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns) + static_cast<size_t>(rows) * static_cast<size_t>(columns + 1));
    // Round a texel: along its top left to right, down its right side, back along its bottom and
    // up its left side.
    for (int32_t y = 0; y <= rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            addEdge(state, corner(y, x), corner(y, x + 1), texel(y, x), texel(y - 1, x));
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x <= columns; ++x)
            addEdge(state, corner(y, x), corner(y + 1, x), texel(y, x - 1), texel(y, x));
}

// A face of odd size has a texel round its pole, where every column meets: its rows whole, from
// the pole to the mean of its corners' rows.
void findCap(TaskState& state, const SampleTask& task, int32_t n, int32_t h)
{
    state.cap = NO_TEXEL;
    const int32_t middle = n / 2;
    if (n % 2 == 0 || middle < task.firstRow || middle >= task.endRow || middle < task.firstColumn || middle >= task.endColumn)
        return;
    const int32_t columns = task.endColumn - task.firstColumn;
    const int32_t y = middle - task.firstRow, x = middle - task.firstColumn;
    state.cap = static_cast<uint32_t>(y * columns + x);
    float rows = 0;
    for (int32_t dy = 0; dy <= 1; ++dy)
        for (int32_t dx = 0; dx <= 1; ++dx)
            rows += state.corners[static_cast<size_t>(y + dy) * static_cast<size_t>(columns + 1) + static_cast<size_t>(x + dx)].y / 4;
    const bool top = rows < static_cast<float>(h) / 2;
    state.capFrom = top ? 0.0f : rows;
    state.capTo = top ? rows : static_cast<float>(h);
}

// The edges by their first row (a counting sort), and the task's first and last rows.
void orderEdges(TaskState& state, int32_t h)
{
    const auto firstRowOf = [h](float y) { return std::clamp(static_cast<int32_t>(y), 0, h - 1); };
    int32_t top = h, bottom = -1;
    if (state.cap != NO_TEXEL) {
        top = firstRowOf(state.capFrom);
        bottom = std::clamp(static_cast<int32_t>(std::ceil(state.capTo)) - 1, 0, h - 1);
    }
    state.firstAt.assign(static_cast<size_t>(h) + 1, 0);
    for (const EdgeStretch& edge : state.stretches) {
        ++state.firstAt[static_cast<size_t>(firstRowOf(edge.y0)) + 1];
        top = std::min(top, firstRowOf(edge.y0));
        bottom = std::max(bottom, std::clamp(static_cast<int32_t>(std::ceil(edge.y1)) - 1, 0, h - 1));
    }
    for (size_t y = 1; y < state.firstAt.size(); ++y)
        state.firstAt[y] += state.firstAt[y - 1];
    resizeInPlace(state.byFirstRow, state.stretches.size());
    state.placed.assign(state.firstAt.begin(), state.firstAt.end() - 1);
    for (uint32_t i = 0; i < state.stretches.size(); ++i)
        state.byFirstRow[state.placed[static_cast<size_t>(firstRowOf(state.stretches[i].y0))]++] = i;
    state.nextRow = top;
    state.bottom = bottom;
    state.active.clear();
}

// The running sum at window column x, fractions included. (Results come back through a
// reference: a 32-byte vector returned by value has no settled calling convention without AVX.)
void runningAt(const TaskState& state, double x, WideLanes& result)
{
    const auto k = static_cast<size_t>(x);
    const double fraction = x - static_cast<double>(k);
    result = __builtin_convertvector(state.running[k], WideLanes) + fraction * __builtin_convertvector(state.values[k], WideLanes);
}

// The integral of the running sum over window columns [from, to], from <= to: through pixel k the
// running sum rises from running[k] by values[k], so a whole pixel adds running[k] + values[k] / 2
// and a part of one its share of that line. Summed in doubles: an edge's shares are far larger
// than the texels' sums they are differences of.
void runningIntegral(const TaskState& state, double from, double to, WideLanes& result)
{
    const auto first = static_cast<size_t>(from);
    const auto last = static_cast<size_t>(to);
    const double a = from - static_cast<double>(first);
    const double b = to - static_cast<double>(last);
    const WideLanes firstRunning = __builtin_convertvector(state.running[first], WideLanes);
    const WideLanes firstValue = __builtin_convertvector(state.values[first], WideLanes);
    if (first == last) {
        result = (b - a) * (firstRunning + ((a + b) / 2) * firstValue);
        return;
    }
    result = (1 - a) * (firstRunning + ((1 + a) / 2) * firstValue);
    for (size_t k = first + 1; k < last; ++k)
        result += __builtin_convertvector(state.running[k], WideLanes) + 0.5 * __builtin_convertvector(state.values[k], WideLanes);
    result += b * (__builtin_convertvector(state.running[last], WideLanes) + (b / 2) * __builtin_convertvector(state.values[last], WideLanes));
}

// The edge's share of the row [top, bottom): the integral over those rows of the running sum
// along it. False when the edge does not cross the row.
bool edgeShare(const TaskState& state, const EdgeStretch& edge, float top, float bottom, WideLanes& share)
{
    const float from = std::max(edge.y0, top);
    const float to = std::min(edge.y1, bottom);
    if (to <= from)
        return false;
    const double limit = state.windowLength;
    const double xFrom = std::clamp(static_cast<double>(edge.x0) + static_cast<double>(from - edge.y0) * edge.slope, 0.0, limit);
    const double xTo = std::clamp(static_cast<double>(edge.x0) + static_cast<double>(to - edge.y0) * edge.slope, 0.0, limit);
    if (edge.rowsPerColumn == 0) {
        runningAt(state, (xFrom + xTo) / 2, share);
        share *= static_cast<double>(to - from);
        return true;
    }
    // Along the edge the rows pass at rowsPerColumn a column, so its integral over the rows is
    // that over the columns it crosses, times rowsPerColumn.
    runningIntegral(state, std::min(xFrom, xTo), std::max(xFrom, xTo), share);
    share *= std::abs(static_cast<double>(edge.rowsPerColumn));
    return true;
}

void finishTexels(TaskState& state, const SampleTask& task, int32_t n, Picture& out)
{
    const auto columns = static_cast<size_t>(task.endColumn - task.firstColumn);
    for (size_t i = 0; i < state.edgeSums.size(); ++i) {
        const WideLanes& sum = state.edgeSums[i];
        const size_t y = static_cast<size_t>(task.firstRow) + i / columns;
        const size_t x = static_cast<size_t>(task.firstColumn) + i % columns;
        uint8_t* to = out.rgb.data() + (y * static_cast<size_t>(n) + x) * 3;
        for (int c = 0; c < 3; ++c)
            to[c] = rounded(sum[3] != 0 ? static_cast<float>(sum[c] / sum[3]) : 0.0f);
    }
}

}  // namespace

void prepareEdgeTask(TaskState& state, const PixelRows& panorama, const SampleTask& task, int32_t n)
{
    const int32_t w = panorama.width, h = panorama.height;
    const int32_t rows = task.endRow - task.firstRow, columns = task.endColumn - task.firstColumn;
    const FaceFrame frame = faceFrame(task.face);
    gridCorners(frame, n, task.firstRow, task.endRow, task.firstColumn, task.endColumn, w, h, state.corners);
    const Vec3 middle = frame.origin + ((task.firstColumn + task.endColumn) / (2.0 * n)) * frame.sAxis +
                        (1 - (task.firstRow + task.endRow) / (2.0 * n)) * frame.tAxis;
    findCap(state, task, n, h);
    placeCorners(state, static_cast<int32_t>(std::floor(panoramaColumn(middle, w))) - w / 2, w);
    tableEdges(state, rows, columns);
    orderEdges(state, h);
    resizeInPlace(state.edgeSums, static_cast<size_t>(rows) * static_cast<size_t>(columns));
    std::fill(state.edgeSums.begin(), state.edgeSums.end(), WideLanes{});
    const auto length = static_cast<size_t>(state.windowLength);
    state.running.resize(length + 1);
    state.values.assign(length + 1, Lanes{});
}

void advanceEdgeTask(TaskState& state, const PixelRows& panorama, const SampleTask& task, int32_t n, int32_t rowsFinal, Picture& out)
{
    for (; state.nextRow <= state.bottom && state.nextRow < rowsFinal; ++state.nextRow) {
        const int32_t y = state.nextRow;
        sumWindowRow(state, panorama, y);
        state.active.insert(state.active.end(), state.byFirstRow.begin() + state.firstAt[static_cast<size_t>(y)],
                            state.byFirstRow.begin() + state.firstAt[static_cast<size_t>(y) + 1]);
        const auto top = static_cast<float>(y);
        const auto bottom = static_cast<float>(y + 1);
        size_t kept = 0;
        for (const uint32_t i : state.active) {
            const EdgeStretch& edge = state.stretches[i];
            WideLanes share;
            if (edgeShare(state, edge, top, bottom, share)) {
                if (edge.adds != NO_TEXEL)
                    state.edgeSums[edge.adds] += share;
                if (edge.takes != NO_TEXEL)
                    state.edgeSums[edge.takes] -= share;
            }
            if (edge.y1 > bottom)
                state.active[kept++] = i;
        }
        state.active.resize(kept);
        if (state.cap != NO_TEXEL) {
            const float rows = std::min(state.capTo, bottom) - std::max(state.capFrom, top);
            if (rows > 0)
                state.edgeSums[state.cap] += static_cast<double>(rows) * __builtin_convertvector(state.running[static_cast<size_t>(state.windowLength)], WideLanes);
        }
    }
    if (state.nextRow > state.bottom)
        finishTexels(state, task, n, out);
}
