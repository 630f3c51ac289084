// skyface import of a panorama as whole processes, in paired runs against what a user would
// otherwise wait for: an 8192 x 4096 and a 4096 x 2048 JPEG against `djpeg -outfile /dev/null`
// of the same file, and a 512 x 256 PNG against importing the six viewer-named BMP faces of the
// same sky. Each pair runs its two commands back to back, in alternating order, and the median of
// the pairs' ratios is printed, with each import's peak resident size. The sky is the
// photographic-like test sky, painted here. Usage: panorama_process_bench SKYFACE [PAIRS]
#include "picture/writers.h"
#include "test_sky/photographic_sky.h"

#include "support/picture_writers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ProcessRun {
    double seconds = 0;
    long peakKib = 0;
    bool succeeded = false;
};

// Runs arguments as a fresh process with its output thrown away; its wall time and peak size.
// Spawned rather than forked, so that the time is the process's own, not that of copying this
// one's page tables.
ProcessRun runProcess(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    // skyface's 1 says only that a seam judgement suggests a change: the import itself was whole.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Pairing {
    const char* title;
    std::vector<std::string> import, baseline;
    double goal;
};

// Runs the pairs, alternating which command goes first, and prints the medians; false when a run
// failed.
bool measure(const Pairing& pairing, int pairs)
{
    runProcess(pairing.import);  // both files into the page cache first
    runProcess(pairing.baseline);
    std::vector<double> ratios, importSeconds, baselineSeconds, peaks;
    for (int pair = 0; pair < pairs; ++pair) {
        ProcessRun import, baseline;
        if (pair % 2 == 0) {
            import = runProcess(pairing.import);
            baseline = runProcess(pairing.baseline);
        } else {
            baseline = runProcess(pairing.baseline);
            import = runProcess(pairing.import);
        }
        if (!import.succeeded || !baseline.succeeded) {
            std::fprintf(stderr, "panorama_process_bench: %s: a run failed\n", pairing.title);
            return false;
        }
        ratios.push_back(import.seconds / baseline.seconds);
        importSeconds.push_back(import.seconds);
        baselineSeconds.push_back(baseline.seconds);
        peaks.push_back(static_cast<double>(import.peakKib) / 1024.0);
    }
    std::printf("%-46s %6.1f ms vs %6.1f ms  ratio %.2f (goal <= %.2f)  import peak %.1f MiB\n", pairing.title,
                median(importSeconds) * 1e3, median(baselineSeconds) * 1e3, median(ratios), pairing.goal, median(peaks));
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
    // Painted in a child, so that this process stays small: a spawned child counts its parent's
    // size in its peak until it starts its own program.
    const pid_t painter = fork();
    if (painter == 0) {
        bool written = writeTestJpeg(photographicPanorama(8192), (folder / "pano8k.jpg").string(), 90) &&
                       writeTestJpeg(photographicPanorama(4096), (folder / "pano4k.jpg").string(), 90) &&
                       writePng(photographicPanorama(512), (folder / "pano512.png").string());
        fs::create_directories(folder / "faces");
        const std::array<Picture, FACE_COUNT> faces = photographicFaces(512);
        for (int face = 0; face < FACE_COUNT; ++face)
            written = written && writeBmp24(faces[static_cast<size_t>(face)], (folder / "faces" / SKY_FACES[face].fileName).string());
        std::_Exit(written ? 0 : 1);
    }
    int painted = 0;
    if (painter < 0 || waitpid(painter, &painted, 0) != painter || !WIFEXITED(painted) || WEXITSTATUS(painted) != 0) {
        std::fprintf(stderr, "panorama_process_bench: cannot write the inputs in %s\n", folder.c_str());
        return 1;
    }
    const auto import = [&](const char* source) {
        return std::vector<std::string>{skyface, "import", (folder / source).string(), out, "--force"};
    };
    const Pairing pairings[] = {
        {"8192 x 4096 JPEG import / djpeg", import("pano8k.jpg"), {"djpeg", "-outfile", "/dev/null", (folder / "pano8k.jpg").string()}, 0.85},
        {"4096 x 2048 JPEG import / djpeg", import("pano4k.jpg"), {"djpeg", "-outfile", "/dev/null", (folder / "pano4k.jpg").string()}, 1.5},
        {"512 x 256 PNG import / six BMP faces import", import("pano512.png"), import("faces"), 1.2},
    };
    std::printf("whole processes, median of %d paired runs:\n", pairs);
    bool measured = true;
    for (const Pairing& pairing : pairings)
        measured = measure(pairing, pairs) && measured;
    fs::remove_all(folder);
    return measured ? 0 : 1;
}
