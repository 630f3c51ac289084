// skyface import of a panorama as whole processes, in paired runs against what a user would
// otherwise wait for: an 8192 x 4096 and a 4096 x 2048 JPEG against `djpeg -outfile /dev/null`
// of the same file, and a 512 x 256 PNG against importing the six viewer-named BMP faces of the
// same sky. Each pair runs its two commands back to back, in alternating order, and the median of
// the pairs' ratios is printed, with each import's peak resident size. The sky is the
// photographic-like test sky, painted here. Usage: panorama_process_bench SKYFACE [PAIRS]
#include "process_runs.h"

#include "picture/writers.h"
#include "test_sky/photographic_sky.h"

#include "support/picture_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Pairing {
    const char* title;
    CommandPair commands;
    double goal;
};

// Runs the pairs and prints the medians; false when a run failed.
bool measure(const Pairing& pairing, int pairs)
{
    const PairedMedians medians = runPairs(pairing.commands, pairs);
    if (!medians.succeeded) {
        std::fprintf(stderr, "panorama_process_bench: %s: a run failed\n", pairing.title);
        return false;
    }
    std::printf("%-46s %6.1f ms vs %6.1f ms  ratio %.2f (goal <= %.2f)  import peak %.1f MiB\n", pairing.title,
                medians.measuredSeconds * 1e3, medians.baselineSeconds * 1e3, medians.ratio, pairing.goal,
                medians.measuredPeakMib);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: panorama_process_bench SKYFACE [PAIRS]\n");
        return 2;
    }
    const std::string skyface = fs::absolute(argv[1]).string();
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    char pattern[] = "/tmp/panorama-process-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path folder = pattern;
    const std::string out = (folder / "out").string();
    const bool painted = inChild([&] {
        bool written = writeTestJpeg(photographicPanorama(8192), (folder / "pano8k.jpg").string(), 90) &&
                       writeTestJpeg(photographicPanorama(4096), (folder / "pano4k.jpg").string(), 90) &&
                       writePng(photographicPanorama(512), (folder / "pano512.png").string());
        fs::create_directories(folder / "faces");
        const std::array<Picture, FACE_COUNT> faces = photographicFaces(512);
        for (int face = 0; face < FACE_COUNT; ++face)
            written = written && writeBmp24(faces[static_cast<size_t>(face)], (folder / "faces" / SKY_FACES[face].fileName).string());
        return written;
    });
    if (!painted) {
        std::fprintf(stderr, "panorama_process_bench: cannot write the inputs in %s\n", folder.c_str());
        return 1;
    }
    // skyface's 1 says only that a seam judgement suggests a change: the import itself was whole.
    const auto import = [&](const char* source) {
        return Command{{skyface, "import", (folder / source).string(), out, "--force"}, 1};
    };
    const auto djpeg = [&](const char* source) {
        return Command{{"djpeg", "-outfile", "/dev/null", (folder / source).string()}};
    };
    const Pairing pairings[] = {
        {"8192 x 4096 JPEG import / djpeg", {import("pano8k.jpg"), djpeg("pano8k.jpg")}, 0.85},
        {"4096 x 2048 JPEG import / djpeg", {import("pano4k.jpg"), djpeg("pano4k.jpg")}, 1.5},
        {"512 x 256 PNG import / six BMP faces import", {import("pano512.png"), import("faces")}, 1.2},
    };
    std::printf("whole processes, median of %d paired runs:\n", pairs);
    bool measured = true;
    for (const Pairing& pairing : pairings)
        measured = measure(pairing, pairs) && measured;
    fs::remove_all(folder);
    return measured ? 0 : 1;
}
