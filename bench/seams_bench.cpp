// The seam judgement of skyface check against the loading before it, in the same run: judging the seams of
// six 512 x 512 faces (edge blocks, every pairing's cost, the search over arrangements, the records
// and the lines written from them)
// against loading the same six faces from their files as check does. The ratio judge / load is
// printed last: the seams cost that many face loadings. The measure alone is printed too, and the
// judgement of the same sky with a bottom face of one flat colour, which searches a second time
// around the plain face.
#include "bench_support.h"
#include "decoders/face_load.h"
#include "seams/seams.h"
#include "test_sky/sky_paint.h"
#include "picture/writers.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string folder;

std::array<Picture, FACE_COUNT> paintedFaces()
{
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face)
        faces[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), FACE_SIZE);
    return faces;
}

const std::array<Picture, FACE_COUNT>& faces()
{
    static const std::array<Picture, FACE_COUNT> painted = paintedFaces();
    return painted;
}

const std::array<Picture, FACE_COUNT>& facesWithFlatGround()
{
    static const std::array<Picture, FACE_COUNT> painted = [] {
        std::array<Picture, FACE_COUNT> withGround = paintedFaces();
        withGround[FACE_DOWN] = makePicture(FACE_SIZE, FACE_SIZE, 0x4A4438);
        return withGround;
    }();
    return painted;
}

void loadSixFaces(benchmark::State& state)
{
    for (auto _ : state)
        for (int face = 0; face < FACE_COUNT; ++face)
            benchmark::DoNotOptimize(loadFace(folder + "/" + SKY_FACES[face].fileName).whole);
}

void judgeSixFaces(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(seamLines(judgeSeams(faces())).size());
}

void judgeSixFacesWithFlatGround(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(seamLines(judgeSeams(facesWithFlatGround())).size());
}

void measureSixFaces(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(measureSeams(faces()).seams);
}

BENCHMARK(loadSixFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(judgeSixFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(judgeSixFacesWithFlatGround)->Unit(benchmark::kMillisecond);
BENCHMARK(measureSixFaces)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    initializeInterleaved(argc, argv);
    char pattern[] = "/tmp/seams-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    folder = pattern;
    for (int face = 0; face < FACE_COUNT; ++face)
        if (!writeBmp24(faces()[static_cast<size_t>(face)], folder + "/" + SKY_FACES[face].fileName))
            return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);

    std::printf("\nRatios (against loading the six faces):\n");
    printRatio(reporter, "judging the seams, search included", "judgeSixFaces", "loadSixFaces");
    printRatio(reporter, "judging with a flat ground", "judgeSixFacesWithFlatGround", "loadSixFaces");
    printRatio(reporter, "measuring the seams alone", "measureSixFaces", "loadSixFaces");
    return 0;
}
