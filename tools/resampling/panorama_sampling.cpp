#include "resampling/panorama_sampling.h"

#include "resampling/cube_enlarge.h"
#include "resampling/panorama_task.h"
#include "resampling/parallel.h"
#include "resampling/resize.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A task's place in the sampling: whoever holds its lock advances it.
struct TaskSlot {
    std::mutex lock;
    std::unique_ptr<TaskState> state;  // while under way
    std::atomic<bool> done{false};
};

// The state of one sampling, shared by its threads.
struct PanoramaSampling {
    PixelRows panorama;
    int32_t size;          // the faces' size as sampled
    int32_t wantedSize;    // and as asked for: larger where the panorama is too small to show it
    std::atomic<int32_t> rowsFinal{0};
    std::atomic<bool> abandoned{false};
    std::vector<SampleTask> tasks;  // in the order their rows arrive
    int32_t poleBands = 0;
    std::once_flag poleTablesBuilt;
    PoleTables poleTables;          // built by the first top or bottom face task
    std::vector<TaskSlot> slots;    // one a task
    std::atomic<int> underWay{0};
    std::mutex spareLock;
    std::vector<std::unique_ptr<TaskState>> spare;  // finished tasks' states, for their buffers
    std::array<Picture, FACE_COUNT> faces;
    std::vector<std::thread> workers;
};

namespace {

constexpr unsigned MOST_PANORAMA_THREADS = 4;

// Detail past what a face shows only costs time. Up to twice the columns it can show, summing
// larger footprints costs less than a pass over the whole panorama; beyond that, the panorama is
// reduced by area once, then sampled.
bool tooWide(int32_t width, int32_t size)
{
    return width > 2 * panoramaWidthFor(size);
}

// Where a side face's middle texels would be smaller than the panorama's pixels, each texel's
// exact footprint would take the one pixel it falls in, blocky; the faces are sampled at the size
// whose middle texels are a pixel across (a quarter turn, a side face's width, over its columns)
// and enlarged together on the cube from there, bilinear and joining across the edges.
int32_t sampledSize(int32_t width, int32_t size)
{
    return std::clamp(width / 4, 1, size);
}

// Tasks under way at once: enough for one thread to follow a decoder through the rows that two
// neighbouring bands share; few, as each holds a few MiB.
constexpr int MOST_TASKS_UNDER_WAY = 2;

// Rings of the top and bottom faces at least, so that the threads have pieces to share.
constexpr int32_t LEAST_POLE_BANDS = 4;

// The pieces to hold at most most texels of all, and at least least of them.
int32_t piecesFor(int64_t texels, int64_t most, int32_t least)
{
    most = std::max<int64_t>(most, 1);
    return static_cast<int32_t>(std::max<int64_t>(least, texels / most + (texels % most != 0 ? 1 : 0)));
}

int32_t sideBandCount(int32_t size, const SamplingPieces& pieces)
{
    // Up to four bands of at least 128 texel rows, as smaller ones cost more to set up than sharing
    // them saves; more where the faces are large, so that each holds at most pieces.sideBandTexels.
    const int32_t bands = piecesFor(static_cast<int64_t>(size) * size, pieces.sideBandTexels, std::clamp(size / 128, 1, 4));
    return std::min(bands, size);
}

int32_t poleBandCount(int32_t size, const SamplingPieces& pieces)
{
    return piecesFor(static_cast<int64_t>((size + 1) / 2) * (size / 2), pieces.poleBandTexels, LEAST_POLE_BANDS);
}

// Faces in pieces, so the threads share them evenly and a piece can be done before the decoder
// reaches the rows of the next: the four side faces together (one face turned about the vertical,
// so they share their tables) in bands of rows, few as neighbouring bands' rows overlap and each
// band sums its own; the top and bottom faces in rings round their poles, each ring a stretch of
// rows, all four turns of the face at once. Ordered by where their rows lie, top first.
std::vector<SampleTask> tasksInRowOrder(int32_t size, int32_t sideBands, const std::vector<double>& poleLimits)
{
    const auto poleBands = static_cast<int32_t>(poleLimits.size()) - 1;
    std::vector<std::pair<double, SampleTask>> ordered;
    bool sidesPlaced = false;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const FaceFrame frame = faceFrame(static_cast<SkyFace>(face));
        if (!facesUpright(frame)) {
            const bool top = faceCentre(frame).y > 0;
            for (int32_t band = 0; band < poleBands; ++band) {
                const double height = poleBandHeight(poleLimits, band);
                ordered.push_back({top ? -height : height, {static_cast<SkyFace>(face), 0, 0, band}});
            }
        } else if (!sidesPlaced) {
            sidesPlaced = true;
            for (int32_t band = 0; band < sideBands; ++band) {
                const SampleTask task{static_cast<SkyFace>(face), size * band / sideBands, size * (band + 1) / sideBands, -1};
                const Vec3 d = frame.origin + 0.5 * frame.sAxis + (1 - (task.firstRow + task.endRow) / (2.0 * size)) * frame.tAxis;
                ordered.push_back({-d.y / std::sqrt(dot(d, d)), task});
            }
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SampleTask> tasks;
    for (const auto& [height, task] : ordered)
        tasks.push_back(task);
    return tasks;
}

// Gives the slot a state with the task's tables, a finished task's buffers if there are any;
// false when enough tasks are under way already.
bool beginTask(PanoramaSampling& sampling, TaskSlot& slot, const SampleTask& task)
{
    if (sampling.underWay.fetch_add(1) >= MOST_TASKS_UNDER_WAY) {
        sampling.underWay.fetch_sub(1);
        return false;
    }
    {
        const std::lock_guard<std::mutex> taking(sampling.spareLock);
        if (!sampling.spare.empty()) {
            slot.state = std::move(sampling.spare.back());
            sampling.spare.pop_back();
        }
    }
    if (slot.state == nullptr)
        slot.state = std::make_unique<TaskState>();
    // Where the fewest bands hold the top and bottom faces, their tables together are a few MiB,
    // and are built once for both faces; past that, each task builds its own band's.
    if (task.poleBand >= 0)
        std::call_once(sampling.poleTablesBuilt, [&] {
            buildPoleTables(sampling.poleTables, sampling.size, sampling.panorama.width, sampling.panorama.height, sampling.poleBands,
                            sampling.poleBands == LEAST_POLE_BANDS);
        });
    prepareTask(*slot.state, sampling.poleTables, sampling.panorama, task, sampling.size);
    return true;
}

void endTask(PanoramaSampling& sampling, TaskSlot& slot)
{
    // Kept for another task only when no larger than half a face's tables (every piece is), so
    // a state never holds more than the pieces it served.
    if (std::max(slot.state->texels.capacity(), slot.state->edgeSums.capacity()) <= static_cast<size_t>(sampling.size) * static_cast<size_t>(sampling.size) / 2) {
        const std::lock_guard<std::mutex> giving(sampling.spareLock);
        sampling.spare.push_back(std::move(slot.state));
    }
    slot.state.reset();
    sampling.underWay.fetch_sub(1);
    slot.done.store(true, std::memory_order_release);
}

// Each thread goes round the tasks in order, taking each free one as far as the final rows
// allow, so one thread keeps every task that the decoded rows reach moving, and two share them
// row by row. A thread with nothing to do waits for more rows, or leaves once all are final
// (the tasks left are in other hands).
void runTasks(PanoramaSampling& sampling)
{
    for (;;) {
        const int32_t rowsFinal = sampling.rowsFinal.load(std::memory_order_acquire);
        if (sampling.abandoned.load(std::memory_order_acquire))
            return;
        const int32_t ready = std::min(rowsFinal, sampling.panorama.height);
        bool left = false, moved = false;
        for (size_t i = 0; i < sampling.tasks.size(); ++i) {
            TaskSlot& slot = sampling.slots[i];
            if (slot.done.load(std::memory_order_acquire))
                continue;
            left = true;
            const std::unique_lock<std::mutex> held(slot.lock, std::try_to_lock);
            if (!held.owns_lock() || slot.done.load(std::memory_order_relaxed))
                continue;
            const SampleTask& task = sampling.tasks[i];
            if (slot.state == nullptr) {
                if (!beginTask(sampling, slot, task))
                    continue;
                moved = true;
            }
            TaskState& state = *slot.state;
            const int32_t before = state.nextRow;
            advanceTask(state, sampling.poleTables, sampling.panorama, task, sampling.size, ready, sampling.faces);
            moved = moved || state.nextRow != before;
            if (state.nextRow > state.bottom) {
                endTask(sampling, slot);
                moved = true;
            }
        }
        if (!left || (!moved && ready == sampling.panorama.height))
            return;
        if (!moved)
            sampling.rowsFinal.wait(rowsFinal, std::memory_order_acquire);
    }
}

}  // namespace

void PanoramaSamplingEnd::operator()(PanoramaSampling* sampling) const
{
    // abandoned before the row count, so a task that sees the count move sees why.
    sampling->abandoned.store(true);
    sampling->rowsFinal.store(INT32_MAX);
    sampling->rowsFinal.notify_all();
    for (std::thread& worker : sampling->workers)
        worker.join();
    delete sampling;
}

PanoramaSamplingHandle startPanoramaSampling(const Picture& panorama, int32_t size, unsigned threads, const SamplingPieces& pieces)
{
    if (tooWide(panorama.width, size))
        return nullptr;
    PanoramaSamplingHandle sampling(new PanoramaSampling);
    sampling->panorama = {panorama.rgb.data(), panorama.width, panorama.height};
    sampling->wantedSize = size;
    sampling->size = sampledSize(panorama.width, size);
    for (Picture& face : sampling->faces)
        face = unfilledPicture(sampling->size, sampling->size);  // every texel is written by its task
    sampling->poleBands = poleBandCount(sampling->size, pieces);
    sampling->tasks = tasksInRowOrder(sampling->size, sideBandCount(sampling->size, pieces), poleBandLimits(sampling->poleBands));
    sampling->slots = std::vector<TaskSlot>(sampling->tasks.size());
    // Helpers for all but one thread: the last is the decoder's while it runs, then finish's.
    const unsigned all = threads > 0 ? threads : coresUpTo(MOST_PANORAMA_THREADS);
    PanoramaSampling& shared = *sampling;
    sampling->workers = startHelpers(all - 1, [&shared] { runTasks(shared); });
    return sampling;
}

void panoramaRowsFinal(PanoramaSampling& sampling, int32_t rows)
{
    // Waking a waiting thread costs the decoder a system call: every 32 rows is often enough to
    // keep the sampling close behind, and the last row always wakes it.
    constexpr int32_t ROWS_A_WAKE = 32;
    sampling.rowsFinal.store(rows, std::memory_order_release);
    if (rows % ROWS_A_WAKE == 0 || rows >= sampling.panorama.height)
        sampling.rowsFinal.notify_all();
}

std::array<Picture, FACE_COUNT> finishPanoramaSampling(PanoramaSampling& sampling)
{
    runTasks(sampling);
    for (std::thread& worker : sampling.workers)
        worker.join();
    sampling.workers.clear();
    if (sampling.size < sampling.wantedSize)
        return enlargedOnCube(sampling.faces, sampling.wantedSize);
    return std::move(sampling.faces);
}

std::array<Picture, FACE_COUNT> facesFromPanorama(const Picture& panorama, int32_t size)
{
    Picture reduced;
    if (tooWide(panorama.width, size)) {
        const int32_t wanted = panoramaWidthFor(size);
        const int64_t height = std::max<int64_t>(1, (static_cast<int64_t>(panorama.height) * wanted + panorama.width / 2) / panorama.width);
        reduced = resized(panorama, wanted, static_cast<int32_t>(height));
    }
    const Picture& source = reduced.width > 0 ? reduced : panorama;
    const PanoramaSamplingHandle sampling = startPanoramaSampling(source, size);
    panoramaRowsFinal(*sampling, source.height);
    return finishPanoramaSampling(*sampling);
}
