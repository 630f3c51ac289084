// skyface convert as whole processes, in paired runs against what a user would otherwise run: an
// 8192 x 4096 JPEG panorama into six 2048 x 2048 PNG faces against ffmpeg's v360 filter making the
// same faces, and a 4:3 cross of 2048 x 2048 faces into six PNG files against libpng alone doing
// the same on one thread (this program run again as the baseline). Each pair runs its two commands
// back to back, in alternating order; printed are the median of the pairs' ratios, each side's
// median time and peak resident size, and the bytes each side wrote. The sky is the
// photographic-like test sky, painted here. Usage: convert_process_bench SKYFACE [PAIRS]
#include "process_runs.h"

#include "layouts/cell_layouts.h"
#include "layouts/cross.h"
#include "picture/writers.h"
#include "test_sky/photographic_sky.h"

#include "support/picture_writers.h"
#include "support/process.h"  // readText

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The baseline of the cross: libpng alone decodes it and writes each face's cell straight from the
// decoded rows, one after another, through the face tool's own thin PNG writer, so with the same
// settings. The faces convert writes unturned then
// come out byte for byte the same as these, which the benchmark counts and prints.
constexpr const char* LIBPNG_MODE = "--libpng-cells";

bool writeCellsWithLibpng(const std::string& cross, const fs::path& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, cross.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
        return false;
    const CellLayout& layout = crossLayout();
    const size_t size = image.width / static_cast<size_t>(layout.columns);
    const size_t stride = size_t{image.width} * 3;
    fs::create_directories(out);
    for (int face = 0; face < FACE_COUNT; ++face) {
        const PictureCell& cell = layout.cells[static_cast<size_t>(face)];
        const uint8_t* first = rgb.data() + static_cast<size_t>(cell.row) * size * stride + static_cast<size_t>(cell.column) * size * 3;
        const std::string path = (out / (std::to_string(face) + ".png")).string();
        const bool done = writePngRows(first, static_cast<int32_t>(size), static_cast<int32_t>(size), stride, path);
        if (!done)
            return false;
    }
    return true;
}

// ffmpeg's v360 filter makes the cube as one 6 x 1 strip, split here and cropped into six files.
// Its face order and turns are set so that each file holds what convert's file of the same name
// holds (up and down a half turn from v360's own); the sampling is v360's default, bilinear, and
// the threads and the PNG encoder's settings are ffmpeg's defaults, as a user would run it.
Command ffmpegFaces(const std::string& panorama, const fs::path& out)
{
    constexpr const char* NAMES[FACE_COUNT] = {"px", "nx", "py", "ny", "pz", "nz"};  // three's, in v360's cell order
    constexpr int32_t SIZE = 2048;
    std::string graph = "v360=e:c6x1:w=" + std::to_string(SIZE * FACE_COUNT) + ":h=" + std::to_string(SIZE) +
                        ":out_forder=lrudbf:out_frot=002200,split=" + std::to_string(FACE_COUNT);
    std::string crops;
    std::vector<std::string> outputs;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const std::string strip = "[s" + std::to_string(face) + "]", cropped = "[f" + std::to_string(face) + "]";
        graph += strip;
        crops += ";" + strip + "crop=" + std::to_string(SIZE) + ":" + std::to_string(SIZE) + ":" + std::to_string(face * SIZE) + ":0" + cropped;
        outputs.insert(outputs.end(), {"-map", cropped, (out / (std::string(NAMES[face]) + ".png")).string()});
    }
    Command command{{"ffmpeg", "-y", "-loglevel", "error", "-i", panorama, "-filter_complex", graph + crops}};
    command.arguments.insert(command.arguments.end(), outputs.begin(), outputs.end());
    return command;
}

// The bytes of the regular files in folder, to set beside the times: a writer that compresses less
// is faster for it.
double folderMegabytes(const fs::path& folder)
{
    std::error_code error;
    uintmax_t bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            bytes += entry.file_size(error);
    return static_cast<double>(bytes) / 1e6;
}

// How many files in folder hold the same bytes as some file in other.
int filesAlsoIn(const fs::path& folder, const fs::path& other)
{
    std::vector<std::string> others;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(other, error))
        others.push_back(readText(entry.path()));
    int same = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        same += std::find(others.begin(), others.end(), readText(entry.path())) != others.end() ? 1 : 0;
    return same;
}

struct Side {
    const char* name;
    Command command;
    fs::path out;          // where it writes, all of it
    double peakGoalMib;    // 0: none
};

struct Pairing {
    const char* title;
    Side convert, baseline;
    double goal;
    bool sameWriter;  // the baseline writes PNG as convert does: count the files both wrote alike
};

void printSide(const Side& side, double seconds, double peakMib)
{
    std::printf("  %-28s %7.3f s  peak %6.1f MiB", side.name, seconds, peakMib);
    if (side.peakGoalMib > 0)
        std::printf(" (goal <= %.0f)", side.peakGoalMib);
    else
        std::printf("%14s", "");
    std::printf("  wrote %6.1f MB\n", folderMegabytes(side.out));
}

// Runs the pairs and prints the medians; false when a run failed.
bool measure(const Pairing& pairing, int pairs)
{
    const PairedMedians medians = runPairs({pairing.convert.command, pairing.baseline.command}, pairs);
    if (!medians.succeeded) {
        std::fprintf(stderr, "convert_process_bench: %s: a run failed\n", pairing.title);
        return false;
    }
    std::printf("%s: ratio %.2f (goal <= %.2f)\n", pairing.title, medians.ratio, pairing.goal);
    printSide(pairing.convert, medians.measuredSeconds, medians.measuredPeakMib);
    printSide(pairing.baseline, medians.baselineSeconds, medians.baselinePeakMib);
    if (pairing.sameWriter)
        std::printf("  files byte for byte the same on both sides: %d of %d (every face convert leaves unturned, "
                    "while both write PNG alike)\n", filesAlsoIn(pairing.baseline.out, pairing.convert.out), FACE_COUNT);
    return true;
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], LIBPNG_MODE) == 0)
        return writeCellsWithLibpng(argv[2], argv[3]) ? 0 : 1;
    if (argc < 2) {
        std::fprintf(stderr, "usage: convert_process_bench SKYFACE [PAIRS]\n");
        return 2;
    }
    if (!onPath("ffmpeg")) {
        std::fprintf(stderr, "convert_process_bench: ffmpeg is not installed, so there is nothing to compare with (scripts/bench installs it)\n");
        return 1;
    }
    const std::string skyface = fs::absolute(argv[1]).string();
    const std::string self = fs::canonical("/proc/self/exe").string();
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    char pattern[] = "/tmp/convert-process-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path folder = pattern;
    const std::string panorama = (folder / "pano.jpg").string();
    const std::string cross = (folder / "cross.png").string();
    const bool painted = inChild([&] {
        return writeTestJpeg(photographicPanorama(8192), panorama, 90) &&
               writePng(unfoldCells(photographicFaces(2048), crossLayout(), CROSS_BACKGROUND), cross);
    });
    if (!painted) {
        std::fprintf(stderr, "convert_process_bench: cannot write the inputs in %s\n", folder.c_str());
        fs::remove_all(folder);
        return 1;
    }
    const auto convert = [&](const std::string& source, const char* out, double peakGoalMib) {
        return Side{"skyface convert", {{skyface, "convert", source, (folder / out).string(), "--family", "three", "--force"}},
                    folder / out, peakGoalMib};
    };
    const fs::path ffmpegOut = folder / "ffmpeg";
    fs::create_directories(ffmpegOut);
    const Pairing pairings[] = {
        {"8192 x 4096 JPEG panorama to six 2048 x 2048 PNG faces", convert(panorama, "from-panorama", 320),
         {"ffmpeg v360", ffmpegFaces(panorama, ffmpegOut), ffmpegOut, 0}, 0.5, false},
        {"4:3 PNG cross of 2048 x 2048 faces to six PNG faces", convert(cross, "from-cross", 0),
         {"libpng alone, one thread", {{self, LIBPNG_MODE, cross, (folder / "libpng").string()}}, folder / "libpng", 0}, 1.2, true},
    };
    std::printf("whole processes, median of %d paired runs (load average %.2f at the start):\n", pairs, loadAverage());
    bool measured = true;
    for (const Pairing& pairing : pairings)
        measured = measure(pairing, pairs) && measured;
    std::printf("(load average %.2f at the end)\n", loadAverage());
    fs::remove_all(folder);
    return measured ? 0 : 1;
}
