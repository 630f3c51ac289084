// skyface import against decoding its input alone, measured in the same run: an 8192 x 4096 JPEG
// panorama into six faces against libjpeg's full-size decode of the same file; an 8192 x 4096 PNG
// panorama against libpng's decode of it; six 2048 x 2048 PNG faces against decoding the six. Each
// import reads the files, decodes, samples or reduces, and writes six BMPs, all through importSky.
// The inputs are the test sky (its panorama as `skyface export --layout equirect --size 8192`
// makes it, its faces painted at 2048), encoded here. Then the peak memory of one JPEG panorama
// import, of one conversion of the PNG panorama into faces a quarter of its width (2048, where the
// sampling's tables are largest) and of one full decode, each in a child forked for it. Ratios are
// printed last.
#include "bench_support.h"
#include "convert/convert.h"
#include "decoders/face_load.h"
#include "resampling/panorama_export.h"
#include "test_sky/sky_paint.h"
#include "support/picture_writers.h"
#include "picture/writers.h"

#include <benchmark/benchmark.h>
#include <png.h>
// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t PANORAMA_WIDTH = 8192;
constexpr int32_t FACE_FILE_SIZE = 2048;
constexpr int REPETITIONS = 5;

fs::path folder;  // the inputs and outputs, below /tmp

fs::path jpegPanorama() { return folder / "pano.jpg"; }
fs::path pngPanorama() { return folder / "pano.png"; }
fs::path pngFaces() { return folder / "faces"; }
fs::path output() { return folder / "out"; }

std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::vector<uint8_t> bytes(fs::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        bytes.clear();
    if (file != nullptr)
        std::fclose(file);
    return bytes;
}

bool makeInputs()
{
    std::array<Picture, FACE_COUNT> sky;
    for (int face = 0; face < FACE_COUNT; ++face)
        sky[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), FACE_SIZE);
    {
        const Picture panorama = panoramaFromFaces(sky, PANORAMA_WIDTH);
        if (!writeTestJpeg(panorama, jpegPanorama().string(), 90) || !writePng(panorama, pngPanorama().string()))
            return false;
    }
    fs::create_directories(pngFaces());
    for (int face = 0; face < FACE_COUNT; ++face)
        if (!writePng(paintFace(static_cast<SkyFace>(face), FACE_FILE_SIZE),
                      (pngFaces() / (std::string("sky_") + SKY_FACES[face].name + ".png")).string()))
            return false;
    return true;
}

void importFrom(benchmark::State& state, const fs::path& source)
{
    ConvertRequest request = importRequest();
    request.force = true;
    for (auto _ : state) {
        const ConvertResult result = convertSky(source.string(), output().string(), request);
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
    }
}

// The whole file into memory and a full-size RGB decode: what any import of it must at least do
// without scaled decoding.
struct JpegBaselineErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
};

[[noreturn]] void jpegBaselineFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegBaselineErrors*>(info->err)->jump, 1);
}

// The libjpeg calls under setjmp; the caller owns every object with a destructor. Library
// defaults, as TurboJPEG's whole-picture decode (the baseline before) uses them.
bool decodeWhole(jpeg_decompress_struct& info, JpegBaselineErrors& errors, const std::vector<uint8_t>& bytes,
                 std::vector<uint8_t>& rgb)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGB;
    jpeg_start_decompress(&info);
    rgb.resize(size_t{info.output_width} * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + size_t{info.output_scanline} * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool jpegDecode(const fs::path& path)
{
    const std::vector<uint8_t> bytes = fileBytes(path);
    JpegBaselineErrors errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegBaselineFailed;
    std::vector<uint8_t> rgb;
    const bool decoded = decodeWhole(info, errors, bytes, rgb);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(rgb.data());
    return decoded;
}

bool pngDecode(const fs::path& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool decoded = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    benchmark::DoNotOptimize(rgb.data());
    return decoded;
}

void importJpegPanorama(benchmark::State& state) { importFrom(state, jpegPanorama()); }
void jpegFullDecode(benchmark::State& state)
{
    for (auto _ : state)
        if (!jpegDecode(jpegPanorama()))
            state.SkipWithError("decode failed");
}

void importPngPanorama(benchmark::State& state) { importFrom(state, pngPanorama()); }
void libpngPanoramaDecode(benchmark::State& state)
{
    for (auto _ : state)
        if (!pngDecode(pngPanorama()))
            state.SkipWithError("decode failed");
}

void importPngFaces(benchmark::State& state) { importFrom(state, pngFaces()); }
void libpngFacesDecode(benchmark::State& state)
{
    for (auto _ : state)
        for (int face = 0; face < FACE_COUNT; ++face)
            if (!pngDecode(pngFaces() / (std::string("sky_") + SKY_FACES[face].name + ".png")))
                state.SkipWithError("decode failed");
}

// The benchmark run again as a fresh, small process that forks one piece of work and reports the
// work's peak resident size (getrusage RUSAGE_CHILDREN ru_maxrss, KiB) on standard output. Fresh,
// because a child forked from this process would count the pages it shares with it.
constexpr const char* PEAK_MODE = "--peak-of=";

bool runWork(const std::string& mode, const std::string& source, const std::string& out)
{
    if (mode == "import") {
        ConvertRequest request = importRequest();
        request.force = true;
        return convertSky(source, out, request).error.empty();
    }
    if (mode == "convert") {
        // TGA files, so that writing the faces takes little beside them.
        ConvertRequest request;
        request.target.kind = TargetKind::EngineFolder;
        request.target.extension = ".tga";
        request.force = true;
        return convertSky(source, out, request).error.empty();
    }
    if (mode == "decode")
        return jpegDecode(source);
    return mode == "idle";
}

int runPeakMode(const std::string& mode, const std::string& source, const std::string& out)
{
    const pid_t worker = fork();
    if (worker == 0)
        _exit(runWork(mode, source, out) ? 0 : 1);
    int status = 0;
    waitpid(worker, &status, 0);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

// The peak resident size, in KiB, of the work in mode on source; -1 when it failed.
long peakKib(const char* mode, const fs::path& source)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string command = "'" + self + "' " + PEAK_MODE + mode + " '" + source.string() + "' '" + output().string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    long peak = -1;
    if (std::fscanf(pipe, "%ld", &peak) != 1)
        peak = -1;
    return pclose(pipe) == 0 ? peak : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strncmp(argv[1], PEAK_MODE, std::strlen(PEAK_MODE)) == 0)
        return runPeakMode(argv[1] + std::strlen(PEAK_MODE), argv[2], argv[3]);
    initializeInterleaved(argc, argv);
    char pattern[] = "/tmp/import-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    folder = pattern;
    if (!makeInputs()) {
        std::fprintf(stderr, "import_bench: cannot write the inputs in %s\n", folder.c_str());
        return 1;
    }
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> benches[] = {
        {"importJpegPanorama", importJpegPanorama}, {"jpegFullDecode", jpegFullDecode},
        {"importPngPanorama", importPngPanorama},   {"libpngPanoramaDecode", libpngPanoramaDecode},
        {"importPngFaces", importPngFaces},         {"libpngFacesDecode", libpngFacesDecode},
    };
    for (const auto& [name, body] : benches)
        benchmark::RegisterBenchmark(name, body)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(REPETITIONS)
            ->ComputeStatistics("min", smallestOf)
            ->ReportAggregatesOnly();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const long idle = peakKib("idle", jpegPanorama());
    const long imported = peakKib("import", jpegPanorama());
    const long converted = peakKib("convert", pngPanorama());
    const long decoded = peakKib("decode", jpegPanorama());
    // What the conversion cannot do without, in MiB: the decoded panorama and the six faces.
    const double panoramaBytes = 3.0 * PANORAMA_WIDTH * (PANORAMA_WIDTH / 2);
    const double facesBytes = 3.0 * (PANORAMA_WIDTH / 4) * (PANORAMA_WIDTH / 4) * static_cast<int>(FACE_COUNT);
    const double pictures = (panoramaBytes + facesBytes) / (1024.0 * 1024.0);

    std::printf("\nratios (import / decoding its input alone):\n");
    printRatio(reporter, "8192 x 4096 JPEG panorama (goal <= 1.0)", "importJpegPanorama", "jpegFullDecode");
    printRatio(reporter, "8192 x 4096 PNG panorama (goal <= 1.2)", "importPngPanorama", "libpngPanoramaDecode");
    printRatio(reporter, "six 2048 x 2048 PNG faces (goal <= 1.2)", "importPngFaces", "libpngFacesDecode");
    std::printf("\npeak resident memory (fresh processes; one that does nothing holds %.1f MiB):\n", static_cast<double>(idle) / 1024.0);
    std::printf("  JPEG panorama import           %.1f MiB  (goal <= 64)\n", static_cast<double>(imported) / 1024.0);
    std::printf("  PNG panorama into 2048 faces   %.1f MiB  (goal <= 320; the panorama and the faces are %.0f)\n",
                static_cast<double>(converted) / 1024.0, pictures);
    std::printf("  libjpeg full decode alone      %.1f MiB\n", static_cast<double>(decoded) / 1024.0);
    fs::remove_all(folder);
    return 0;
}
