#include "resampling/panorama_task.h"

#include "resampling/pixel_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// floor and ceil for the texel tables, which take them several times a texel: without SSE4.1
// the library's are calls, and they cost as much as all the rest of building the tables.
int32_t floorOf(double value)
{
    const int32_t truncated = static_cast<int32_t>(value);
    return truncated - (value < truncated ? 1 : 0);
}

int32_t ceilOf(double value)
{
    const int32_t truncated = static_cast<int32_t>(value);
    return truncated + (value > truncated ? 1 : 0);
}

// The first and last panorama rows a texel takes a share of, rows beyond the top and bottom held
// at those.
int32_t firstRowOf(const TexelRows& texel, int32_t h) { return std::clamp(floorOf(texel.y0), 0, h - 1); }
int32_t lastRowOf(const TexelRows& texel, int32_t h) { return std::clamp(ceilOf(texel.y1) - 1, 0, h - 1); }

// Each texel's rows and scale (as on the first side face: the others are it turned about the
// vertical, and its rows are the same either side of its middle column, so the same whichever way
// a face runs), and the window edges of every face column on each side face over the whole row,
// each brought to start within the one turn: by column, then side face, as the rows use them.
void tableTexels(TaskState& state, const Table<Footprint>& prints, int32_t n, int32_t w)
{
    resizeInPlace(state.texels, prints.size());
    for (size_t i = 0; i < prints.size(); ++i) {
        const Footprint& print = prints[i];
        state.texels[i] = {print[TOP], print[BOTTOM], 1.0f / ((print[RIGHT] - print[LEFT]) * (print[BOTTOM] - print[TOP])),
                           static_cast<int32_t>(i % static_cast<size_t>(n))};
    }
    const size_t sides = state.sides.size();
    resizeInPlace(state.edges, sides * static_cast<size_t>(n) * 2);
    for (size_t side = 0; side < sides; ++side) {
        const std::vector<PixelSpan> spans = sideColumnSpans(faceFrame(state.sides[side]), n, w);
        for (size_t faceColumn = 0; faceColumn < spans.size(); ++faceColumn) {
            const PixelSpan& span = spans[faceColumn];
            WindowEdge* edge = state.edges.data() + (faceColumn * sides + side) * 2;
            const double from = span.from - std::floor(span.from / w) * w;
            for (const double x : {from, from + (span.to - span.from)}) {
                const int32_t column = std::min(floorOf(x), 2 * w - 1);
                *edge++ = {column, static_cast<float>(x - column)};
            }
        }
    }
}

// The texels by their first row (a counting sort), and the task's first and last rows.
void orderByFirstRow(TaskState& state, int32_t h)
{
    state.firstAt.assign(static_cast<size_t>(h) + 1, 0);
    for (const TexelRows& texel : state.texels)
        ++state.firstAt[static_cast<size_t>(firstRowOf(texel, h)) + 1];
    for (size_t y = 1; y < state.firstAt.size(); ++y)
        state.firstAt[y] += state.firstAt[y - 1];
    resizeInPlace(state.byFirstRow, state.texels.size());
    std::vector<uint32_t>& placed = state.placed;
    placed.assign(state.firstAt.begin(), state.firstAt.end() - 1);
    for (uint32_t i = 0; i < state.texels.size(); ++i)
        state.byFirstRow[placed[static_cast<size_t>(firstRowOf(state.texels[i], h))]++] = i;
    state.nextRow = state.texels.empty() ? h : firstRowOf(state.texels[state.byFirstRow.front()], h);
    state.bottom = -1;
    state.active.clear();
    for (const TexelRows& texel : state.texels)
        state.bottom = std::max(state.bottom, lastRowOf(texel, h));
}

}  // namespace

void setWindow(TaskState& state, int32_t start, int32_t length, int32_t w)
{
    state.startColumn = (start % w + w) % w;
    state.windowLength = length;
    state.windowPixels.resize(state.startColumn + length > w ? static_cast<size_t>(length) * 3 : 0);
}

void sumWindowRow(TaskState& state, const PixelRows& panorama, int32_t y)
{
    const int32_t w = panorama.width;
    const int32_t length = state.windowLength;
    const uint8_t* row = panorama.rgb + byteIndex(w, 0, y);
    const uint8_t* pixel = row + static_cast<size_t>(state.startColumn) * 3;
    if (!state.windowPixels.empty()) {
        uint8_t* to = state.windowPixels.data();
        for (int32_t column = state.startColumn, left = length; left > 0; column = 0) {
            const int32_t run = std::min(left, w - column);
            to = std::copy_n(row + static_cast<size_t>(column) * 3, static_cast<size_t>(run) * 3, to);
            left -= run;
        }
        pixel = state.windowPixels.data();
    }
    // The total in whole numbers, whose additions chain in a cycle each, not a float's four.
    WholeLanes total{};
    for (size_t k = 0; k < static_cast<size_t>(length); ++k, pixel += 3) {
        const WholeLanes value{pixel[0], pixel[1], pixel[2], 1};
        total += value;
        state.running[k + 1] = __builtin_convertvector(total, Lanes);
    }
    state.running[static_cast<size_t>(length) + 1] = state.running[static_cast<size_t>(length)];
}

void sizeRunningSums(TaskState& state) { state.running.assign(static_cast<size_t>(state.windowLength) + 2, Lanes{}); }

void prepareTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, const SampleTask& task, int32_t n)
{
    const FaceFrame frame = faceFrame(task.face);
    state.byEdges = task.poleBand >= 0;
    if (state.byEdges) {
        prepareEdgeTask(state, tables, panorama, task);
        return;
    }
    state.sides.clear();
    for (int face = 0; face < FACE_COUNT; ++face)
        if (facesUpright(faceFrame(static_cast<SkyFace>(face))))
            state.sides.push_back(static_cast<SkyFace>(face));
    const size_t texels = static_cast<size_t>(task.endRow - task.firstRow) * static_cast<size_t>(n);
    resizeInPlace(state.prints, texels);
    faceFootprints(frame, n, task.firstRow, task.endRow, panorama.width, panorama.height, state.prints);
    // The side faces go all round: the window is the whole row, boxes crossing its end.
    setWindow(state, 0, panorama.width, panorama.width);
    tableTexels(state, state.prints, n, panorama.width);
    orderByFirstRow(state, panorama.height);

    state.sums.clear();
    sizeRunningSums(state);
    state.columnSums.resize(state.edges.size() / 2);
}

void advanceTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, const SampleTask& task, int32_t n,
                 int32_t rowsFinal, std::array<Picture, FACE_COUNT>& faces)
{
    if (state.byEdges) {
        advanceEdgeTask(state, tables, panorama, n, rowsFinal, faces[static_cast<size_t>(task.face)]);
        return;
    }
    const int32_t h = panorama.height;
    const int32_t length = state.windowLength;
    // The sum over a box's columns, each end by its share; a right edge past the window's end (a
    // box wrapping round) takes the whole row once more.
    const auto columnsSum = [&](const WindowEdge* edges) {
        const WindowEdge& left = edges[0];
        WindowEdge right = edges[1];
        float turns = 0;
        if (right.column >= length) {
            right.column -= length;
            turns = 1;
        }
        const size_t l = static_cast<size_t>(left.column);
        const size_t r = static_cast<size_t>(right.column);
        const Lanes toRight = turns * state.running[static_cast<size_t>(length)] + state.running[r] + right.fraction * valueAt(state, r);
        const Lanes toLeft = state.running[l] + left.fraction * valueAt(state, l);
        return toRight - toLeft;
    };
    for (; state.nextRow <= state.bottom && state.nextRow < rowsFinal; ++state.nextRow) {
        const int32_t y = state.nextRow;
        sumWindowRow(state, panorama, y);
        for (size_t x = 0; x * 2 < state.edges.size(); ++x)
            state.columnSums[x] = columnsSum(state.edges.data() + x * 2);
        // A texel's sums on the four side faces lie side by side, as do its column's sums; the
        // texels begun here start from zero.
        const size_t sides = state.sides.size();
        state.active.insert(state.active.end(), state.byFirstRow.begin() + state.firstAt[static_cast<size_t>(y)],
                            state.byFirstRow.begin() + state.firstAt[static_cast<size_t>(y) + 1]);
        state.sums.resize(state.active.size() * sides);
        // The row's extent, the rows beyond the top and bottom counting as the edge rows.
        const float rowTop = y == 0 ? -INFINITY : static_cast<float>(y);
        const float rowBottom = y == h - 1 ? INFINITY : static_cast<float>(y + 1);
        // Only the texels under way hold sums, a few face rows' worth however large the band: each
        // texel's sums move down to where the ones still going on are kept, in step with the list.
        size_t kept = 0;
        for (size_t at = 0; at < state.active.size(); ++at) {
            const uint32_t i = state.active[at];
            const TexelRows& texel = state.texels[i];
            const float share = std::min(texel.y1, rowBottom) - std::max(texel.y0, rowTop);
            const Lanes* from = state.sums.data() + at * sides;
            Lanes* sums = state.sums.data() + kept * sides;
            const Lanes* columnSums = state.columnSums.data() + static_cast<size_t>(texel.faceColumn) * sides;
            for (size_t side = 0; side < sides; ++side)
                sums[side] = from[side] + share * columnSums[side];
            if (texel.y1 > rowBottom) {
                state.active[kept++] = i;
                continue;
            }
            for (size_t side = 0; side < sides; ++side) {
                Picture& out = faces[static_cast<size_t>(state.sides[side])];
                uint8_t* to = out.rgb.data() + (static_cast<size_t>(task.firstRow) * static_cast<size_t>(n) + i) * 3;
                const Lanes& sum = sums[side];
                for (int c = 0; c < 3; ++c)
                    to[c] = rounded(sum[c] * texel.scale);
            }
        }
        state.active.resize(kept);
        state.sums.resize(kept * sides);
    }
}
