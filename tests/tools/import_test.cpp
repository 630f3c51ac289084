// skyface import and export: sky boxes written the ways other tools write them, from the test sky,
// imported and compared with the test sky's own faces; the resampling underneath called directly
// where a small picture says more than a whole sky; and every refusal leaving the output untouched.
#include "layouts/cross.h"
#include "layouts/engine_families.h"
#include "decoders/face_load.h"
#include "import/import.h"
#include "decoders/picture_read.h"
#include "resampling/panorama_export.h"
#include "resampling/panorama_sampling.h"
#include "resampling/resize.h"
#include "test_sky/photographic_sky.h"
#include "test_sky/sky_paint.h"
#include "support/folder_snapshot.h"
#include "support/process.h"
#include "support/picture_writers.h"
#include "support/scratch_folder.h"
#include "picture/writers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every file below folder and its bytes: what "untouched" compares.
// A snapshot's names and sizes, for a failure message that would drown in the bytes.
std::string namesIn(const std::map<std::string, std::string>& files)
{
    std::string names;
    for (const auto& [name, bytes] : files)
        names += name + " (" + std::to_string(bytes.size()) + " bytes) ";
    return names;
}

struct Difference {
    double mean = 0;  // levels of 255, over every channel of every pixel
    int most = 0;
};

Difference difference(const Picture& a, const Picture& b)
{
    Difference d;
    if (a.width != b.width || a.height != b.height) {
        d.mean = d.most = 255;
        return d;
    }
    double total = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const int one = std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
        total += one;
        d.most = std::max(d.most, one);
    }
    d.mean = a.rgb.empty() ? 0 : total / static_cast<double>(a.rgb.size());
    return d;
}

std::array<Picture, FACE_COUNT> testSky(int32_t size)
{
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face)
        faces[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), size);
    return faces;
}

// A file of an engine's family, of the test sky, made from the engine's geometry, not from the
// importer's placements: each pixel looks along its direction in the engine's world, seen as the
// engine's first view shows it, and takes the test sky's texel there.
Picture engineFile(const EngineFamily& family, int32_t file, const std::array<Picture, FACE_COUNT>& sky)
{
    const EngineFile& geometry = family.files[file];
    const int32_t n = sky[0].width;
    Picture picture = makePicture(n, n, 0);
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const double across = 2 * (i + 0.5) / n - 1;
            const double down = 2 * (j + 0.5) / n - 1;
            const Vec3 direction = geometry.centre + across * geometry.right + (-down) * geometry.up;
            const FaceHit hit = faceHit(engineToViewer(family, direction));
            const int32_t x = std::min(n - 1, static_cast<int32_t>(hit.s * n));
            const int32_t y = std::min(n - 1, static_cast<int32_t>((1 - hit.t) * n));
            setPictureAt(picture, i, j, pictureAt(sky[static_cast<size_t>(hit.face)], x, y));
        }
    return picture;
}

// Every pixel of the picture repeated as a factor x factor block.
Picture blown(const Picture& picture, int32_t factor)
{
    Picture big = makePicture(picture.width * factor, picture.height * factor, 0);
    for (int32_t y = 0; y < big.height; ++y)
        for (int32_t x = 0; x < big.width; ++x)
            setPictureAt(big, x, y, pictureAt(picture, x / factor, y / factor));
    return big;
}

// A PNG that is only a header claiming width x height 8-bit RGB pixels: the size limits must
// refuse it before decoding anything.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height)
{
    const auto crc = [](const std::vector<uint8_t>& bytes, size_t from) {
        uint32_t c = 0xFFFFFFFF;
        for (size_t i = from; i < bytes.size(); ++i) {
            c ^= bytes[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    const auto put32 = [](std::vector<uint8_t>& bytes, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    };
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put32(bytes, 13);
    const size_t chunk = bytes.size();
    bytes.insert(bytes.end(), {'I', 'H', 'D', 'R'});
    put32(bytes, width);
    put32(bytes, height);
    bytes.insert(bytes.end(), {8, 2, 0, 0, 0});
    put32(bytes, crc(bytes, chunk));
    // An empty IDAT: the header is read up to the first one.
    put32(bytes, 0);
    const size_t data = bytes.size();
    bytes.insert(bytes.end(), {'I', 'D', 'A', 'T'});
    put32(bytes, crc(bytes, data));
    put32(bytes, 0);
    const size_t end = bytes.size();
    bytes.insert(bytes.end(), {'I', 'E', 'N', 'D'});
    put32(bytes, crc(bytes, end));
    return bytes;
}

enum class Format { Png, Jpeg, Tga, Hdr, Bmp, Ppm };

bool writeIn(Format format, const Picture& picture, const std::string& path)
{
    switch (format) {
    case Format::Png: return writePng(picture, path);
    case Format::Jpeg: return writeTestJpeg(picture, path);
    case Format::Tga: return writeTga(picture, path);
    case Format::Hdr: return writeHdr(picture, path);
    case Format::Bmp: return writeBmp24(picture, path);
    case Format::Ppm: return writePpm(picture, path);
    }
    return false;
}

class Import : public ScratchFolderTest {
protected:
    // prefix: shell words before the program, such as limits to run it under.
    Outcome run(const std::string& arguments, const std::string& prefix = "") const
    {
        return runProgram(SKYFACE_PATH, arguments, dir, {}, prefix);
    }

    // The six faces in folder as the viewer loads them.
    static std::array<Picture, FACE_COUNT> loaded(const fs::path& folder)
    {
        std::array<Picture, FACE_COUNT> faces;
        for (int face = 0; face < FACE_COUNT; ++face)
            faces[static_cast<size_t>(face)] = loadFace((folder / SKY_FACES[face].fileName).string()).picture;
        return faces;
    }

    // Imports source into a fresh folder, expects success, six whole faces and six summary lines
    // (then noteLines more), returns the faces.
    std::array<Picture, FACE_COUNT> imported(const fs::path& source, const std::string& options = "", size_t noteLines = 0)
    {
        const fs::path out = dir / "out";
        fs::remove_all(out);
        const Outcome result = run("import " + quoted(source) + " " + quoted(out) + " " + options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lines(result.out).size(), size_t{FACE_COUNT} + noteLines) << result.out;
        const Outcome checked = run("check " + quoted(out));
        EXPECT_EQ(checked.status, 0) << checked.out;
        // Six face lines, then the seams' verdict, which depends on the sky and is tested elsewhere.
        const std::vector<std::string> checkLines = lines(checked.out);
        EXPECT_GT(checkLines.size(), size_t{FACE_COUNT}) << checked.out;
        for (size_t face = 0; face < std::min(checkLines.size(), size_t{FACE_COUNT}); ++face)
            EXPECT_NE(checkLines[face].find("ok 512 x 512, 24 bits"), std::string::npos) << checkLines[face];
        lastSummary = result.out;
        return loaded(out);
    }

    std::string lastSummary;
};

// --- resampling, directly ---------------------------------------------------------------------

TEST(Resample, AreaReductionOfBlocksIsExact)
{
    struct Case {
        int32_t factorX, factorY;
    };
    const Picture small = paintFace(FACE_FRONT, 64);
    for (const Case& c : {Case{2, 2}, Case{4, 4}, Case{3, 1}, Case{1, 2}}) {
        Picture big = makePicture(small.width * c.factorX, small.height * c.factorY, 0);
        for (int32_t y = 0; y < big.height; ++y)
            for (int32_t x = 0; x < big.width; ++x)
                setPictureAt(big, x, y, pictureAt(small, x / c.factorX, y / c.factorY));
        const Difference d = difference(resized(big, small.width, small.height), small);
        EXPECT_EQ(d.most, 0) << c.factorX << " x " << c.factorY;
    }
}

TEST(Resample, FractionalReductionCoversEverySourcePixelByItsShare)
{
    // 3 pixels into 2: the middle one is shared half and half, so (a + b/2) / 1.5 and (b/2 + c) / 1.5.
    Picture row = makePicture(3, 1, 0);
    setPictureAt(row, 0, 0, 0x000000);
    setPictureAt(row, 1, 0, 0x969696);
    setPictureAt(row, 2, 0, 0xF0F0F0);
    const Picture two = resized(row, 2, 1);
    EXPECT_EQ(pictureAt(two, 0, 0), 0x323232u);  // 75 / 1.5 = 50
    EXPECT_EQ(pictureAt(two, 1, 0), 0xD2D2D2u);  // (75 + 240) / 1.5 = 210
    // A uniform picture stays uniform through any ratio.
    const Picture grey = makePicture(700, 300, 0x7F3A10);
    const Picture reduced = resized(grey, 512, 129);
    EXPECT_EQ(difference(reduced, makePicture(512, 129, 0x7F3A10)).most, 0);
}

TEST(Resample, EnlargementIsBilinearWithHeldEdges)
{
    Picture row = makePicture(2, 1, 0);
    setPictureAt(row, 1, 0, 0xC8C8C8);  // 200
    const Picture four = resized(row, 4, 1);
    // Output centres fall at source -0.25, 0.25, 0.75, 1.25.
    const uint32_t expected[4] = {0x000000, 0x323232, 0x969696, 0xC8C8C8};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(pictureAt(four, x, 0), expected[x]) << "x " << x;
}

TEST(Resample, TheEightOrientationsAreDistinctPermutationsUndoneByTheirInverse)
{
    Picture picture = makePicture(3, 2, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            setPictureAt(picture, x, y, static_cast<uint32_t>(y * 3 + x + 1));
    std::vector<PictureBytes> seen;
    std::vector<std::string> names;
    for (int bits = 0; bits < 8; ++bits) {
        const Orientation o = orientationAt(bits);
        const Picture turned = oriented(picture, o);
        EXPECT_EQ(turned.width, o.quarterTurns % 2 == 1 ? 2 : 3);
        EXPECT_EQ(difference(oriented(turned, inverse(o)), picture).most, 0) << "orientation " << bits;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), turned.rgb), seen.end()) << "orientation " << bits;
        EXPECT_EQ(std::find(names.begin(), names.end(), orientationName(o)), names.end()) << orientationName(o);
        seen.push_back(turned.rgb);
        names.push_back(orientationName(o));
    }
    // A clockwise quarter turn puts the left column, read bottom to top, along the top.
    const Picture clockwise = oriented(picture, {1, false});
    EXPECT_EQ(orientationName({1, false}), "turned a quarter turn clockwise");
    EXPECT_EQ(pictureAt(clockwise, 0, 0), 4u);
    EXPECT_EQ(pictureAt(clockwise, 1, 0), 1u);
    // One orientation after another is the one their composition names.
    for (int first = 0; first < ORIENTATIONS; ++first)
        for (int then = 0; then < ORIENTATIONS; ++then)
            EXPECT_EQ(oriented(oriented(picture, orientationAt(first)), orientationAt(then)).rgb,
                      oriented(picture, composed(orientationAt(first), orientationAt(then))).rgb)
                << "first " << first << " then " << then;
}

TEST(Resample, CubeMapFilesTurnOntoTheTestSkyExactly)
{
    const std::array<Picture, FACE_COUNT> sky = testSky(32);
    std::array<bool, FACE_COUNT> covered{};
    for (int32_t file = 0; file < FACE_COUNT; ++file) {
        const FacePlacement placement = enginePlacement(cubeMapFamily(), file);
        covered[static_cast<size_t>(placement.face)] = true;
        const Picture face = oriented(engineFile(cubeMapFamily(), file, sky), placement.orientation);
        EXPECT_EQ(difference(face, sky[static_cast<size_t>(placement.face)]).most, 0) << CUBE_MAP_NAMES[file].shortName;
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), true), FACE_COUNT);
}

TEST(Resample, AUniformPanoramaGivesUniformFacesAtAnySize)
{
    // Every texel's weights sum to one, around the poles and across the wrap too, whether the
    // panorama is sparser than the faces, denser, or denser than they can show.
    for (const int32_t size : {64, 63})
        for (const int32_t width : {64, 700, 1024, 3000}) {
            const std::array<Picture, FACE_COUNT> faces = facesFromPanorama(makePicture(width, width / 2, 0x3C7A19), size);
            for (int face = 0; face < FACE_COUNT; ++face)
                EXPECT_EQ(difference(faces[static_cast<size_t>(face)], makePicture(size, size, 0x3C7A19)).most, 0)
                    << "size " << size << ", width " << width << ", " << SKY_FACES[face].name;
        }
}

TEST(Resample, PanoramaThereAndBackKeepsTheSky)
{
    // An odd size has a texel round each pole, and its top and bottom faces' quarters are not square.
    for (const int32_t size : {128, 127}) {
        const std::array<Picture, FACE_COUNT> sky = testSky(size);
        const std::array<Picture, FACE_COUNT> back = facesFromPanorama(panoramaFromFaces(sky, 1024), size);
        for (int face = 0; face < FACE_COUNT; ++face) {
            const Difference d = difference(back[static_cast<size_t>(face)], sky[static_cast<size_t>(face)]);
            EXPECT_LT(d.mean, 3.0) << "size " << size << ", " << SKY_FACES[face].name;
        }
    }
}

// The faces of a panorama sampled while it decodes, whatever rows a decoder reports at a time and
// however many threads share them, are those of the whole picture to the bit. The "decoder" here
// copies rows in before reporting them, so a sampling that read a row early would see the poison.
TEST(Resample, StreamedSamplingGivesTheWholePicturesFacesWhateverTheRowCadence)
{
    constexpr int32_t SIZE = 64;
    const Picture panorama = panoramaFromFaces(testSky(SIZE), panoramaWidthFor(SIZE));
    const std::array<Picture, FACE_COUNT> whole = facesFromPanorama(panorama, SIZE);
    struct CadenceCase {
        const char* title;
        std::vector<int32_t> steps;  // rows reported at a time, over and over
    };
    const CadenceCase cadences[] = {
        {"a row at a time", {1}},
        {"irregular steps", {1, 7, 31, 2, 64, 3, 17}},
        {"all at once", {panorama.height}},
    };
    for (const CadenceCase& cadence : cadences)
        for (const unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::string(cadence.title) + ", " + std::to_string(threads) + " threads");
            Picture decoding = makePicture(panorama.width, panorama.height, 0xFF00FF);
            const PanoramaSamplingHandle sampling = startPanoramaSampling(decoding, SIZE, threads);
            ASSERT_NE(sampling, nullptr);
            panoramaRowsFinal(*sampling, 0);
            for (int32_t done = 0, step = 0; done < panorama.height; ++step) {
                const int32_t rows = std::min(cadence.steps[static_cast<size_t>(step) % cadence.steps.size()], panorama.height - done);
                const size_t from = static_cast<size_t>(done) * static_cast<size_t>(panorama.width) * 3;
                const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(panorama.width) * 3;
                std::copy_n(panorama.rgb.begin() + static_cast<std::ptrdiff_t>(from), count, decoding.rgb.begin() + static_cast<std::ptrdiff_t>(from));
                done += rows;
                panoramaRowsFinal(*sampling, done);
            }
            const std::array<Picture, FACE_COUNT> streamed = finishPanoramaSampling(*sampling);
            for (size_t face = 0; face < FACE_COUNT; ++face)
                EXPECT_EQ(streamed[face].rgb, whole[face].rgb) << SKY_FACES[face].name;
        }
}

// However finely a sampling cuts the faces into pieces, they are the same to the bit: a texel's
// sums do not depend on which band holds it, on which texels share the band, or on whether the
// band's tables are built once for both faces or by each face's task. The panorama has stars a
// pixel across, so that a share lost or taken twice anywhere shows.
TEST(Resample, HoweverFinelyTheFacesAreCutTheyAreTheSameToTheBit)
{
    struct CutCase {
        const char* title;
        SamplingPieces pieces;
    };
    // Cut at faces of 64 and 63, where the usual pieces are one side band and four rings, their
    // tables built once.
    const CutCase cuts[] = {
        {"five rings, each task building its own", {SamplingPieces{}.sideBandTexels, 205}},
        {"side bands of three texel rows, rings of 50 texels", {3 * 64, 50}},
        {"a band a texel row, as many rings as texels (some hold none)", {1, 1}},
    };
    for (const int32_t size : {64, 63})
        for (const int32_t width : {4 * size, panoramaWidthFor(size)}) {
            const Picture panorama = photographicPanorama(width);
            const auto sampled = [&](const SamplingPieces& pieces) {
                const PanoramaSamplingHandle sampling = startPanoramaSampling(panorama, size, 2, pieces);
                panoramaRowsFinal(*sampling, panorama.height);
                return finishPanoramaSampling(*sampling);
            };
            const std::array<Picture, FACE_COUNT> usual = sampled(SamplingPieces{});
            for (const CutCase& cut : cuts) {
                SCOPED_TRACE(std::string(cut.title) + ", faces of " + std::to_string(size) + " from " + std::to_string(width) + " columns");
                const std::array<Picture, FACE_COUNT> faces = sampled(cut.pieces);
                for (size_t face = 0; face < FACE_COUNT; ++face)
                    EXPECT_EQ(difference(faces[face], usual[face]).most, 0) << SKY_FACES[face].name;
            }
        }
}

// --- import round trips through skyface -------------------------------------------------------

struct FamilyCase {
    const char* title;
    std::array<const char*, FACE_COUNT> names;  // by SkyFace, or by cube-map face for cubeMap
    bool cubeMap;
    Format format;
    int mostError;     // 0: bit-exact
    const char* said;  // one summary line, as printed
};

const FamilyCase FAMILY_CASES[] = {
    {"viewer names", {"skyup.bmp", "skydn.bmp", "skyrt.bmp", "skylf.bmp", "skyft.bmp", "skybk.bmp"}, false, Format::Bmp, 0,
     "up     skyup.bmp  from skyup.bmp: copied"},
    {"suffix _rt", {"mountains_up.png", "mountains_dn.png", "mountains_rt.png", "mountains_lf.png", "mountains_ft.png", "mountains_bk.png"}, false, Format::Png, 0,
     "right  skyrt.bmp  from mountains_rt.png: copied"},
    {"suffix -words", {"sky-top.tga", "sky-bottom.tga", "sky-right.tga", "sky-left.tga", "sky-front.tga", "sky-back.tga"}, false, Format::Tga, 0,
     "up     skyup.bmp  from sky-top.tga: copied"},
    {"bare words", {"up.JPG", "down.JPG", "right.JPG", "left.JPG", "front.JPG", "back.JPG"}, false, Format::Jpeg, 40,
     "down   skydn.bmp  from down.JPG: copied"},
    {"cube map px", {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png"}, true, Format::Png, 0,
     "up     skyup.bmp  from py.png: turned a quarter turn anticlockwise"},
    {"cube map posx", {"sky_posx.hdr", "sky_negx.hdr", "sky_posy.hdr", "sky_negy.hdr", "sky_posz.hdr", "sky_negz.hdr"}, true, Format::Hdr, 4,
     "left   skylf.bmp  from sky_posx.hdr: tone-mapped"},
    {"cube map upper case", {"PX.Jpeg", "NX.Jpeg", "PY.Jpeg", "NY.Jpeg", "PZ.Jpeg", "NZ.Jpeg"}, true, Format::Jpeg, 40,
     "down   skydn.bmp  from NY.Jpeg: turned a quarter turn clockwise"},
    {"suffix .ppm", {"stars_up.ppm", "stars_dn.ppm", "stars_rt.ppm", "stars_lf.ppm", "stars_ft.ppm", "stars_bk.PPM"}, false, Format::Ppm, 0,
     "back   skybk.bmp  from stars_bk.PPM: copied"},
};

TEST_F(Import, EachNamingFamilyAndFormatGivesTheTestSkyBack)
{
    const std::array<Picture, FACE_COUNT> sky = testSky(FACE_SIZE);
    for (const FamilyCase& c : FAMILY_CASES) {
        SCOPED_TRACE(c.title);
        const fs::path source = dir / "source";
        fs::remove_all(source);
        fs::create_directories(source);
        for (int i = 0; i < FACE_COUNT; ++i) {
            const Picture picture = c.cubeMap ? engineFile(cubeMapFamily(), i, sky) : sky[static_cast<size_t>(i)];
            ASSERT_TRUE(writeIn(c.format, picture, (source / c.names[static_cast<size_t>(i)]).string()));
        }
        const std::array<Picture, FACE_COUNT> faces = imported(source);
        for (int face = 0; face < FACE_COUNT; ++face) {
            const Difference d = difference(faces[static_cast<size_t>(face)], sky[static_cast<size_t>(face)]);
            EXPECT_LE(d.most, c.mostError) << SKY_FACES[face].name;
            EXPECT_LT(d.mean, c.mostError == 0 ? 0.001 : 1.5) << SKY_FACES[face].name;
        }
        EXPECT_NE(lastSummary.find(std::string(c.said) + "\n"), std::string::npos) << lastSummary;
    }
}

TEST_F(Import, ExposureBrightensHdrFacesBeforeToneMapping)
{
    const fs::path source = dir / "source";
    fs::create_directories(source);
    for (int face = 0; face < FACE_COUNT; ++face)
        ASSERT_TRUE(writeHdr(makePicture(64, 64, 0x646464), (source / (std::string(SKY_FACES[face].name) + ".hdr")).string()));
    struct ExposureCase {
        const char* options;
        uint8_t level;  // what radianceFor(100) tone-maps to at that exposure
    };
    const double radiance = radianceFor(100);
    for (const ExposureCase& c : {ExposureCase{"", toneMapped(static_cast<float>(radiance), 0)},
                                  ExposureCase{"--exposure 1", toneMapped(static_cast<float>(radiance), 1)},
                                  ExposureCase{"--exposure -2.5", toneMapped(static_cast<float>(radiance), -2.5)}}) {
        SCOPED_TRACE(c.options);
        const std::array<Picture, FACE_COUNT> faces = imported(source, c.options);
        const uint32_t expected = c.level * 0x010101u;
        // The radiance went through RGBE's 8-bit mantissa: within a level or two.
        EXPECT_LE(difference(faces[FACE_FRONT], makePicture(FACE_SIZE, FACE_SIZE, expected)).most, 2);
    }
    EXPECT_GT(toneMapped(static_cast<float>(radiance), 1), 120);
}

TEST_F(Import, LargerFacesAreReducedAndSmallerOnesEnlarged)
{
    const std::array<Picture, FACE_COUNT> sky = testSky(FACE_SIZE);
    struct SizeCase {
        int32_t size;
        const char* said;
    };
    for (const SizeCase& c : {SizeCase{1024, "reduced from 1024 x 1024"}, SizeCase{768, "reduced from 768 x 768"},
                              SizeCase{256, "enlarged from 256 x 256"}}) {
        SCOPED_TRACE(c.size);
        const fs::path source = dir / "source";
        fs::remove_all(source);
        fs::create_directories(source);
        for (int face = 0; face < FACE_COUNT; ++face) {
            // 2 x 2 blocks of one texel reduce back to it exactly; the others are the sky painted at
            // their own size, compared loosely.
            const Picture picture = c.size == 1024 ? blown(sky[static_cast<size_t>(face)], 2) : paintFace(static_cast<SkyFace>(face), c.size);
            ASSERT_TRUE(writePng(picture, (source / (std::string("sky_") + SKY_FACES[face].name + ".png")).string()));
        }
        const std::array<Picture, FACE_COUNT> faces = imported(source);
        for (int face = 0; face < FACE_COUNT; ++face) {
            const Difference d = difference(faces[static_cast<size_t>(face)], sky[static_cast<size_t>(face)]);
            if (c.size == 1024)
                EXPECT_EQ(d.most, 0) << SKY_FACES[face].name;
            else
                EXPECT_LT(d.mean, 2.0) << SKY_FACES[face].name;
        }
        EXPECT_NE(lastSummary.find(c.said), std::string::npos) << lastSummary;
    }
}

TEST_F(Import, CrossesAsSkyfaceDrawsThemGiveTheFacesBack)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    const std::array<Picture, FACE_COUNT> original = loaded(sky);
    struct CrossCase {
        const char* options;
        const char* file;
        double mostMean;  // 0: exact
    };
    for (const CrossCase& c : {CrossCase{"", "cross.png", 0}, CrossCase{"--scale 2", "cross.png", 2.5}, CrossCase{"", "cross.jpg", 1.5}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        const fs::path cross = dir / c.file;
        ASSERT_EQ(run(std::string("cross --no-labels ") + c.options + " " + quoted(sky) + " " + quoted(dir / "cross.png")).status, 0);
        if (std::string(c.file) == "cross.jpg") {
            const PictureRead png = readPicture((dir / "cross.png").string());
            ASSERT_TRUE(writeTestJpeg(png.picture, cross.string()));
        }
        const std::array<Picture, FACE_COUNT> faces = imported(cross);
        for (int face = 0; face < FACE_COUNT; ++face) {
            const Difference d = difference(faces[static_cast<size_t>(face)], original[static_cast<size_t>(face)]);
            if (c.mostMean == 0) {
                EXPECT_EQ(d.most, 0) << SKY_FACES[face].name;
            }
            EXPECT_LE(d.mean, c.mostMean) << SKY_FACES[face].name;
        }
    }
}

TEST_F(Import, ExportThenImportGivesTheFacesBack)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    const std::array<Picture, FACE_COUNT> original = loaded(sky);
    struct ExportCase {
        const char* layout;
        const char* out;
        double mostMean;  // 0: exact
    };
    const ExportCase cases[] = {{"cubemap", "cubemap", 0},   {"cross", "cross.png", 0},     {"vcross", "vcross.png", 0},
                                {"hstrip", "hstrip.png", 0}, {"vstrip", "vstrip.png", 0},   {"grid3x2", "grid3x2.png", 0},
                                {"grid2x3", "grid2x3.png", 0}, {"equirect", "pano.png", 1.5}};
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.layout);
        const Outcome exported = run(std::string("export ") + quoted(sky) + " " + quoted(dir / c.out) + " --layout " + c.layout);
        ASSERT_EQ(exported.status, 0) << exported.err;
        const std::array<Picture, FACE_COUNT> faces = imported(dir / c.out);
        double total = 0;
        for (int face = 0; face < FACE_COUNT; ++face) {
            const Difference d = difference(faces[static_cast<size_t>(face)], original[static_cast<size_t>(face)]);
            if (c.mostMean == 0) {
                EXPECT_EQ(d.most, 0) << SKY_FACES[face].name;
            }
            total += d.mean;
        }
        const double mean = total / static_cast<double>(FACE_COUNT);
        EXPECT_LE(mean, c.mostMean);
        if (c.mostMean > 0)
            std::printf("export %s, import: mean error %.3f levels of 255\n", c.layout, mean);
    }
    // The cube-map files are as the engines show them, not just the importer's inverse.
    const std::array<Picture, FACE_COUNT> sky512 = loaded(sky);
    for (int32_t file = 0; file < FACE_COUNT; ++file) {
        const std::string name = std::string(CUBE_MAP_NAMES[file].shortName) + ".png";
        const PictureRead read = readPicture((dir / "cubemap" / name).string());
        EXPECT_EQ(difference(read.picture, engineFile(cubeMapFamily(), file, sky512)).most, 0) << name;
    }
}

TEST_F(Import, AnEquirectangularJpegPanoramaLooksTheRightWay)
{
    // A panorama painted from directions (straight ahead at the centre column, right turning
    // right, up at the top), so an import that turned or mirrored it would not match the sky.
    const int32_t width = 2048;
    Picture panorama = makePicture(width, width / 2, 0);
    const double pi = 3.14159265358979323846;
    for (int32_t y = 0; y < width / 2; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double longitude = ((x + 0.5) / width - 0.5) * 2 * pi;
            const double latitude = pi / 2 - (y + 0.5) / (width / 2) * pi;
            const Vec3 d{std::cos(latitude) * std::sin(longitude), std::sin(latitude), -std::cos(latitude) * std::cos(longitude)};
            setPictureAt(panorama, x, y, skyColour(d, 2 * pi / width));
        }
    ASSERT_TRUE(writeTestJpeg(panorama, (dir / "pano.jpg").string()));
    const std::array<Picture, FACE_COUNT> faces = imported(dir / "pano.jpg");
    const std::array<Picture, FACE_COUNT> sky = testSky(FACE_SIZE);
    for (int face = 0; face < FACE_COUNT; ++face)
        EXPECT_LT(difference(faces[static_cast<size_t>(face)], sky[static_cast<size_t>(face)]).mean, 3.0) << SKY_FACES[face].name;
    EXPECT_NE(lastSummary.find("sampled from the panorama (2048 x 1024)"), std::string::npos) << lastSummary;
}

// --layout equirect takes a picture of any shape as a panorama: its width a turn, its height half
// a turn, stretched as need be. The faces are the resampling's of the picture as it is, whether
// sampled while it decodes (PNG) or after (BMP), and a 4:3 picture forced so is no cross.
TEST_F(Import, ForcedEquirectTakesAPictureOfAnyShapeAsAPanorama)
{
    struct ShapeCase {
        int32_t width, height;
        Format format;
        const char* file;
    };
    for (const ShapeCase& c : {ShapeCase{300, 100, Format::Png, "wide.png"}, ShapeCase{64, 256, Format::Png, "tall.png"},
                               ShapeCase{256, 192, Format::Bmp, "four_by_three.bmp"}}) {
        SCOPED_TRACE(c.file);
        Picture picture = makePicture(c.width, c.height, 0);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                setPictureAt(picture, x, y, static_cast<uint32_t>((x * 7 + y * 3) % 256 << 16 | (x * 5) % 256 << 8 | (y * 11) % 256));
        ASSERT_TRUE(writeIn(c.format, picture, (dir / c.file).string()));
        const std::array<Picture, FACE_COUNT> faces = imported(dir / c.file, "--layout equirect");
        const std::array<Picture, FACE_COUNT> expected = facesFromPanorama(picture, FACE_SIZE);
        for (size_t face = 0; face < FACE_COUNT; ++face)
            EXPECT_EQ(faces[face].rgb, expected[face].rgb) << SKY_FACES[face].name;
        const std::string said = std::string(": sampled from the panorama (") + sizeText(c.width, c.height) + ")";
        for (const std::string& line : lines(lastSummary))
            EXPECT_NE(line.find(said), std::string::npos) << line;
    }
}

// --- refusals ---------------------------------------------------------------------------------

TEST(ImportNames, FamiliesAreFoundAndIncompleteOnesSayWhatIsMissing)
{
    struct NamesCase {
        std::vector<std::string> files;
        std::string error;                      // empty: a set is found
        std::string back;                       // then the file taken as straight ahead at start
        std::vector<std::string> ignored = {};  // and the pictures left alone
        std::optional<std::string> prefix = std::nullopt;
    };
    const std::vector<std::string> miramar = {"miramar_up.tga", "miramar_dn.tga", "miramar_rt.tga", "miramar_lf.tga", "miramar_ft.tga", "miramar_bk.tga"};
    std::vector<std::string> severalSkies = miramar;
    for (const char* name : {"stormydays_up.jpg", "stormydays_dn.jpg", "stormydays_rt.jpg", "stormydays_lf.jpg",
                             "stormydays_ft.jpg", "stormydays_bk.jpg", "clouds2_up.png", "clouds2_rt.png", "clouds2_lf.png",
                             "clouds2_ft.png", "clouds2_bk.png"})
        severalSkies.push_back(name);
    std::vector<std::string> oneSkyAndStrays = miramar;
    for (const char* name : {"clouds2_up.png", "clouds2_rt.png", "photo.png", "notes.txt"})
        oneSkyAndStrays.push_back(name);
    const NamesCase cases[] = {
        {{"px.png", "nx.png", "py.png", "nz.png", "pz.png", "notes.txt"}, "found px nx py pz nz, missing ny/negy", ""},
        {{"sky_up.png", "sky_down.png", "sky_right.png", "sky_left.png", "sky_back.png"},
         "found sky_up sky_down sky_right sky_left sky_back, missing sky_ft/front/south/s", ""},
        {{"skyup.bmp", "skydn.bmp", "skyrt.bmp", "skylf.bmp", "skyft.bmp", "skybk.bmp", "readme.md"}, "", "skybk.bmp"},
        {{"a_up.png", "a_dn.png", "a_rt.png", "a_lf.png", "a_ft.png", "a_bk.png", "px.jpg", "nx.jpg", "py.jpg", "ny.jpg", "pz.jpg", "nz.jpg"},
         "2 skies here: a (complete), \"\" (complete); choose one with --prefix NAME", ""},
        {{"a_up.png", "a_dn.png", "a_rt.png", "a_lf.png", "a_ft.png", "a_bk.png", "px.jpg", "nx.jpg", "py.jpg", "ny.jpg", "pz.jpg", "nz.jpg"},
         "", "nz.jpg", {"a_bk.png", "a_dn.png", "a_ft.png", "a_lf.png", "a_rt.png", "a_up.png"}, ""},
        {{"up.png", "top.png", "dn.png", "rt.png", "lf.png", "ft.png", "bk.png"}, "top.png and up.png are the same face", ""},
        {{"photo.png", "notes.txt"}, "no face files (names like skyup.bmp, sky_rt.png, left.jpg, px.tga or posx.hdr)", ""},
        {{"Sky_PosX.PNG", "Sky_NegX.PNG", "Sky_PosY.PNG", "Sky_NegY.PNG", "Sky_PosZ.PNG", "Sky_NegZ.PNG"}, "", "Sky_NegZ.PNG"},
        // The compass, north straight ahead, single letters and words mixed within one set.
        {{"snowsky_t.png", "snowsky_b.png", "snowsky_n.png", "snowsky_s.png", "snowsky_e.png", "snowsky_w.png"}, "", "snowsky_n.png"},
        {{"magma_sky_t.jpg", "magma_sky_bottom.jpg", "magma_sky_North.jpg", "magma_sky_south.jpg", "magma_sky_east.jpg",
          "magma_sky_west.jpg"}, "", "magma_sky_North.jpg"},
        // A name ending in a compass letter is no face unless the letter stands alone.
        {{"sky_up.png", "sky_dn.png", "sky_rt.png", "sky_lf.png", "sky_ft.png", "sky_bk.png", "garden.png", "tree.png"}, "",
         "sky_bk.png", {"garden.png", "tree.png"}},
        {severalSkies, "3 skies here: clouds2 (missing dn), miramar (complete), stormydays (complete); choose one with --prefix NAME", ""},
        {severalSkies, "", "stormydays_bk.jpg",
         {"clouds2_bk.png", "clouds2_ft.png", "clouds2_lf.png", "clouds2_rt.png", "clouds2_up.png", "miramar_bk.tga",
          "miramar_dn.tga", "miramar_ft.tga", "miramar_lf.tga", "miramar_rt.tga", "miramar_up.tga"},
         "stormydays"},
        {severalSkies, "found clouds2_up clouds2_rt clouds2_lf clouds2_ft clouds2_bk, missing clouds2_dn/down/bottom/b", "", {}, "clouds2"},
        {severalSkies, "no set named \"stars\" here", "", {}, "stars"},
        {oneSkyAndStrays, "", "miramar_bk.tga", {"clouds2_rt.png", "clouds2_up.png", "photo.png"}},
    };
    for (const NamesCase& c : cases) {
        std::vector<std::string> sorted = c.files;
        std::sort(sorted.begin(), sorted.end());
        const FamilyMatch match = matchFamily(sorted, nullptr, c.prefix);
        EXPECT_EQ(match.error, c.error) << c.files[0];
        if (c.error.empty()) {
            EXPECT_EQ(match.files[FACE_BACK].fileName, c.back) << c.files[0];
            EXPECT_EQ(match.ignored, c.ignored) << c.files[0];
        }
    }
}

TEST_F(Import, BadInputsAreRefusedInOneLineLeavingTheOutputAsItWas)
{
    const std::array<Picture, FACE_COUNT> sky = testSky(64);
    const auto sixFaces = [&](const fs::path& folder) {
        fs::create_directories(folder);
        for (int face = 0; face < FACE_COUNT; ++face)
            writePng(sky[static_cast<size_t>(face)], (folder / (std::string("f_") + SKY_FACES[face].name + ".png")).string());
    };
    struct BadCase {
        const char* title;
        std::function<void(const fs::path&)> make;  // makes dir / "source"
        std::string argument;                        // the source given, relative to dir
        std::string named;                           // the file the line names, relative to dir
        std::string reason;
    };
    const auto png = [](const fs::path& folder, const char* name, int32_t width, int32_t height) {
        fs::create_directories(folder);
        writePng(makePicture(width, height, 0), (folder / name).string());
    };
    // The test sky as a panorama, its file cut to the given fraction of its length.
    const auto panoramaCut = [&](const fs::path& folder, const char* name, uintmax_t fraction) {
        fs::create_directories(folder);
        const Picture panorama = panoramaFromFaces(sky, 256);
        const std::string path = (folder / name).string();
        ASSERT_TRUE(fs::path(name).extension() == ".png" ? writePng(panorama, path) : writeTestJpeg(panorama, path));
        fs::resize_file(path, fs::file_size(path) - fs::file_size(path) / fraction);
    };
    const std::vector<BadCase> cases = {
        {"missing source", [](const fs::path&) {}, "nothing", "nothing", "missing"},
        {"empty folder", [](const fs::path& s) { fs::create_directories(s); }, "source", "source",
         "no face files (names like skyup.bmp, sky_rt.png, left.jpg, px.tga or posx.hdr)"},
        {"incomplete", [&](const fs::path& s) { sixFaces(s); fs::remove(s / "f_back.png"); }, "source", "source",
         "found f_up f_down f_right f_left f_front, missing f_bk/back/north/n"},
        {"not a picture", [&](const fs::path& s) { sixFaces(s); writeFileBytes((s / "f_left.png").string(), {'h', 'i'}); },
         "source", "source/f_left.png", "not a picture"},
        {"cut short", [&](const fs::path& s) { sixFaces(s); fs::resize_file(s / "f_right.png", 200); }, "source",
         "source/f_right.png", "cut short"},
        // A panorama's faces are sampled while it decodes: the sampling must let go when it fails.
        {"panorama cut short", [&](const fs::path& s) { panoramaCut(s, "p.png", 2); }, "source/p.png", "source/p.png", "cut short"},
        {"JPEG panorama cut short", [&](const fs::path& s) { panoramaCut(s, "p.jpg", 3); }, "source/p.jpg", "source/p.jpg", "cut short"},
        {"not square", [&](const fs::path& s) { sixFaces(s); png(s, "f_up.png", 64, 32); }, "source", "source/f_up.png",
         "not square (64 x 32), so not a cube face"},
        {"wrong shape", [&](const fs::path& s) { png(s, "p.png", 300, 100); }, "source/p.png", "source/p.png",
         "300 x 100 is none of the shapes a sky box comes in: 4:3 (a 4 x 3 cross), 3:4 (a 3 x 4 cross), 6:1 (a strip of "
         "six across), 1:6 (a strip of six down), 3:2 (a 3 x 2 grid), 2:3 (a 2 x 3 grid) or 2:1 (an equirectangular panorama)"},
        {"cross off the grid", [&](const fs::path& s) { png(s, "c.png", 6, 8); }, "source/c.png --layout cross", "source/c.png",
         "6 x 8 is not a 4 x 3 cross (4:3, width divisible by 4)"},
        {"over 32768 a side", [&](const fs::path& s) { png(s, "w.png", 40000, 1); }, "source/w.png", "source/w.png",
         "over 32768 pixels on a side (40000 x 1)"},
        {"over 1 GiB decoded", [&](const fs::path& s) { fs::create_directories(s); writeFileBytes((s / "big.png").string(), pngHeaderOnly(20000, 20000)); },
         "source/big.png", "source/big.png", "over 1 GiB decoded (20000 x 20000)"},
        {"a folder as a cross", [&](const fs::path& s) { sixFaces(s); }, "source --layout cross", "source",
         "a folder, and --layout cross takes one picture"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.title);
        const fs::path source = dir / "source";
        fs::remove_all(source);
        c.make(source);
        for (const bool outputExists : {true, false}) {
            const fs::path out = dir / "out";
            fs::remove_all(out);
            if (outputExists) {
                fs::create_directories(out);
                writeFileBytes((out / "keep.txt").string(), {'k'});
            }
            const std::map<std::string, std::string> before = snapshot(out);
            const std::string argument = (dir / c.argument).string();
            const size_t space = argument.find(' ');
            const std::string arguments = quoted(argument.substr(0, space)) + (space == std::string::npos ? "" : argument.substr(space));
            const Outcome result = run("import " + arguments + " " + quoted(out));
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "skyface: " + (dir / c.named).string() + ": " + c.reason + "\n");
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(snapshot(out), before);
            EXPECT_EQ(fs::exists(out), outputExists);
        }
    }
}

// Faces misplaced the ways naming families disagree: without --fit they come in as named and the
// seam lines say what is wrong; with --fit they come in as the sky they are.
TEST_F(Import, FitPutsMisplacedFacesRightAndWithoutItTheSeamsAreSaid)
{
    using Sky = std::array<Picture, FACE_COUNT>;
    const Sky sky = testSky(FACE_SIZE);
    const auto turnedFace = [](SkyFace face, Orientation orientation) {
        return [face, orientation](Sky& faces) { faces[static_cast<size_t>(face)] = oriented(faces[static_cast<size_t>(face)], orientation); };
    };
    const auto swappedFaces = [](SkyFace a, SkyFace b) { return [a, b](Sky& faces) { std::swap(faces[static_cast<size_t>(a)], faces[static_cast<size_t>(b)]); }; };
    const struct {
        const char* name;
        std::function<void(Sky&)> spoil;
        const char* named;  // what the change line says was done
    } cases[] = {
        {"top_quarter_turn", turnedFace(FACE_UP, {1, false}), "skyup.bmp: turned a quarter turn clockwise"},
        {"bottom_half_turn", turnedFace(FACE_DOWN, {2, false}), "skydn.bmp: turned a half turn"},
        {"right_mirrored", turnedFace(FACE_RIGHT, {0, true}), "skyrt.bmp: mirrored left to right"},
        {"right_and_left_swapped", swappedFaces(FACE_RIGHT, FACE_LEFT), "skyrt.bmp and skylf.bmp: swapped"},
        {"all_sides_mirrored",
         [](Sky& faces) {
             for (const SkyFace side : {FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK})
                 faces[static_cast<size_t>(side)] = oriented(faces[static_cast<size_t>(side)], {0, true});
         },
         "mirrored"},
    };
    constexpr const char* SUFFIXES[FACE_COUNT] = {"up", "dn", "rt", "lf", "ft", "bk"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sky spoilt = sky;
        c.spoil(spoilt);
        const fs::path source = dir / c.name;
        fs::create_directories(source);
        for (int face = 0; face < FACE_COUNT; ++face)
            ASSERT_TRUE(writePng(spoilt[static_cast<size_t>(face)], (source / (std::string("sky_") + SUFFIXES[face] + ".png")).string()));

        const Outcome asNamed = run("import " + quoted(source) + " " + quoted(dir / "as_named"));
        EXPECT_EQ(asNamed.status, 0) << asNamed.err;
        EXPECT_NE(asNamed.err.find(c.named), std::string::npos) << asNamed.err;
        const Sky kept = loaded(dir / "as_named");
        for (size_t face = 0; face < FACE_COUNT; ++face)
            EXPECT_EQ(difference(kept[face], spoilt[face]).most, 0) << SKY_FACES[face].fileName;

        const Outcome fitted = run("import --fit " + quoted(source) + " " + quoted(dir / "fitted"));
        EXPECT_EQ(fitted.status, 0) << fitted.err;
        EXPECT_EQ(fitted.err, "");
        EXPECT_NE(fitted.out.find(std::string("fitted: ")), std::string::npos) << fitted.out;
        EXPECT_NE(fitted.out.find(c.named), std::string::npos) << fitted.out;
        const Sky put = loaded(dir / "fitted");
        for (size_t face = 0; face < FACE_COUNT; ++face)
            EXPECT_EQ(difference(put[face], sky[face]).most, 0) << SKY_FACES[face].fileName;
        EXPECT_EQ(run("check " + quoted(dir / "fitted")).status, 0);
        fs::remove_all(dir / "as_named");
        fs::remove_all(dir / "fitted");
    }

    // A sky that joins: --fit changes nothing and says nothing more than the summary.
    const fs::path right = dir / "right";
    ASSERT_EQ(run("generate " + quoted(right)).status, 0);
    const Outcome untouched = run("import --fit " + quoted(right) + " " + quoted(dir / "out"));
    EXPECT_EQ(untouched.status, 0) << untouched.err;
    EXPECT_EQ(untouched.err, "");
    EXPECT_EQ(lines(untouched.out).size(), size_t{FACE_COUNT}) << untouched.out;
}

// Folders as games ship them: skies named by the compass, several skies side by side, a face a few
// pixels off square.
TEST_F(Import, FoldersAsGamesShipThem)
{
    const std::array<Picture, FACE_COUNT> sky = testSky(FACE_SIZE);
    const fs::path source = dir / "source";
    // The compass with north ahead, words mixed with single letters, unturned.
    const std::array<const char*, FACE_COUNT> compass = {"magma_t.png", "magma_bottom.png", "magma_e.png",
                                                         "magma_west.png", "magma_s.png", "magma_North.png"};
    // Two more skies beside it, one of them short of its down face.
    const std::array<const char*, FACE_COUNT> quake = {"storm_up.png", "storm_dn.png", "storm_rt.png",
                                                       "storm_lf.png", "storm_ft.png", "storm_bk.png"};
    fs::create_directories(source);
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        ASSERT_TRUE(writePng(sky[face], (source / compass[face]).string()));
        ASSERT_TRUE(writePng(sky[face], (source / quake[face]).string()));
        if (face != FACE_DOWN) {
            ASSERT_TRUE(writePng(sky[face], (source / (std::string("clouds2_") + SKY_FACES[face].shortName + ".png")).string()));
        }
    }
    const Outcome refused = run("import " + quoted(source) + " " + quoted(dir / "out"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "skyface: " + source.string() +
                               ": 3 skies here: clouds2 (missing dn), magma (complete), storm (complete); choose one with --prefix NAME\n");
    for (const char* prefix : {"magma", "storm"}) {
        SCOPED_TRACE(prefix);
        const std::array<Picture, FACE_COUNT> faces = imported(source, std::string("--fit --prefix ") + prefix, 1);
        for (size_t face = 0; face < FACE_COUNT; ++face)
            EXPECT_EQ(difference(faces[face], sky[face]).most, 0) << SKY_FACES[face].name;
        // The other skies are left alone, and said to be; the seams join as check judges them.
        EXPECT_NE(lastSummary.find("ignored, not of the set imported: clouds2_bk.png"), std::string::npos) << lastSummary;
        EXPECT_EQ(lastSummary.find("fitted"), std::string::npos) << lastSummary;
    }

    // A face 2 % off square is resized to the face; further off, it is refused.
    const fs::path nearly = dir / "nearly";
    fs::create_directories(nearly);
    for (size_t face = 0; face < FACE_COUNT; ++face)
        ASSERT_TRUE(writePng(face == FACE_UP ? resized(sky[face], 502, 512) : sky[face], (nearly / quake[face]).string()));
    imported(nearly);
    EXPECT_NE(lastSummary.find("from storm_up.png: not square (502 x 512), resized\n"), std::string::npos) << lastSummary;
    ASSERT_TRUE(writePng(resized(sky[FACE_UP], 501, 512), (nearly / quake[FACE_UP]).string()));
    const Outcome offSquare = run("import " + quoted(nearly) + " " + quoted(dir / "off"));
    EXPECT_EQ(offSquare.status, 1);
    EXPECT_NE(offSquare.err.find("storm_up.png: not square (501 x 512), so not a cube face"), std::string::npos) << offSquare.err;
}

// --exposure on pictures that hold no radiance changes nothing, and says so.
// Export says why it cannot write where it was asked to, and writes nothing.
TEST_F(Import, ExportIntoAFolderThatIsNotThereSaysSo)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    const std::string out = (dir / "nowhere" / "x.png").string();
    const Outcome result = run("export " + quoted(sky) + " " + quoted(out) + " --layout cross");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "skyface: " + out + ": the folder " + (dir / "nowhere").string() + " does not exist\n");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(Import, ExposureOnPicturesWithoutRadianceSaysItDidNothing)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    const Outcome result = run("import " + quoted(sky) + " " + quoted(dir / "out") + " --exposure 2");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "skyface: --exposure had no effect: no picture here holds radiance (HDR or EXR)\n");
}

TEST_F(Import, FacesAlreadyThereAreKeptUnlessForced)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    ASSERT_EQ(run("export " + quoted(sky) + " " + quoted(dir / "cubemap") + " --layout cubemap").status, 0);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    writeFileBytes((out / "skyup.bmp").string(), {'o', 'l', 'd'});
    writeFileBytes((out / "skybk.bmp").string(), {'o', 'l', 'd'});
    const std::map<std::string, std::string> before = snapshot(out);
    const Outcome refused = run("import " + quoted(dir / "cubemap") + " " + quoted(out));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "skyface: " + out.string() + ": already holds skyup.bmp skybk.bmp (--force replaces them)\n");
    EXPECT_EQ(snapshot(out), before);
    const Outcome forced = run("import " + quoted(dir / "cubemap") + " " + quoted(out) + " --force");
    EXPECT_EQ(forced.status, 0) << forced.err;
    const std::array<Picture, FACE_COUNT> faces = loaded(out);
    const std::array<Picture, FACE_COUNT> original = loaded(sky);
    for (int face = 0; face < FACE_COUNT; ++face)
        EXPECT_EQ(difference(faces[static_cast<size_t>(face)], original[static_cast<size_t>(face)]).most, 0);
    // Nothing but the six faces: no temporaries left behind.
    EXPECT_EQ(snapshot(out).size(), size_t{FACE_COUNT});
}

// A write that really fails part way. A folder where a face file goes makes renaming the new face
// over it fail, after the faces before it are in; a file size limit stops the first face being
// written, which also fails in folders import makes itself, where nothing else can be in the way.
// Either way the old faces are back, nothing is added, and one line names the file and the reason.
TEST_F(Import, AWriteThatFailsPartWayLeavesTheOutputAsItWas)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    // Old face files (their names their bytes) under every name but those given: missing is left
    // out, folder is a folder.
    const auto oldFaces = [](const fs::path& out, const std::string& missing, const std::string& folder, bool folderHoldsAFile) {
        fs::create_directories(out);
        writeFileBytes((out / "keep.txt").string(), {'k'});
        for (const SkyFaceName& face : SKY_FACES) {
            const std::string name = face.fileName;
            if (name == folder)
                fs::create_directories(out / name);
            else if (name != missing)
                writeFileBytes((out / name).string(), std::vector<uint8_t>(name.begin(), name.end()));
        }
        if (folderHoldsAFile)
            writeFileBytes((out / folder / "inside.txt").string(), {'i'});
    };
    const std::string sizeLimit = "trap '' XFSZ; ulimit -f 100; ";  // 51200 bytes; a face is 786486
    struct FailedWriteCase {
        const char* title;
        std::string outDir;                         // below dir; its first part is what is compared
        std::function<void(const fs::path&)> make;  // what the output holds before
        std::string prefix;
        std::string named;  // how the file named starts, below the output folder
        std::string reason;
    };
    const FailedWriteCase cases[] = {
        {"the first face's name a folder", "out", [&](const fs::path& out) { oldFaces(out, "", "skyup.bmp", true); }, "", "skyup.bmp",
         "cannot rename into place ("},
        {"a later face's name a folder, one face new", "out", [&](const fs::path& out) { oldFaces(out, "skyrt.bmp", "skyft.bmp", true); }, "",
         "skyft.bmp", "cannot rename into place ("},
        {"the last face's name an empty folder", "out", [&](const fs::path& out) { oldFaces(out, "", "skybk.bmp", false); }, "", "skybk.bmp",
         "cannot rename into place ("},
        {"the first face cut short by a size limit", "out", [&](const fs::path& out) { oldFaces(out, "", "", false); }, sizeLimit,
         ".skyup.new-", "cannot write ("},
        {"a size limit, in folders import makes", "made/deeper", [](const fs::path&) {}, sizeLimit, ".skyup.new-", "cannot write ("},
    };
    for (const FailedWriteCase& c : cases) {
        SCOPED_TRACE(c.title);
        const fs::path out = dir / c.outDir;
        const fs::path compared = dir / *fs::path(c.outDir).begin();
        fs::remove_all(compared);
        c.make(out);
        const std::map<std::string, std::string> before = snapshot(compared);
        const bool existed = fs::exists(compared);
        const Outcome result = run("import --force " + quoted(sky) + " " + quoted(out), c.prefix);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        const std::string start = "skyface: " + (out / c.named).string();
        EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.reason, start.size()), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - std::min<size_t>(result.err.size(), 2)), ")\n") << result.err;
        const std::map<std::string, std::string> after = snapshot(compared);
        EXPECT_TRUE(after == before) << "before: " << namesIn(before) << "\nafter:  " << namesIn(after);
        EXPECT_EQ(fs::exists(compared), existed);
    }
}

TEST_F(Import, UsageErrorsSayWhatIsWrongThenTheUsage)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    struct UsageCase {
        std::string arguments;
        std::string firstLine;
    };
    const std::string s = quoted(sky);
    const UsageCase cases[] = {
        {"import " + s, "skyface import: takes SOURCE and OUTDIR"},
        {"import " + s + " a b", "skyface import: takes SOURCE and OUTDIR"},
        {"import " + s + " out --layout sphere", "skyface import: --layout takes folder, cross, vcross, hstrip, vstrip, grid3x2, grid2x3 or equirect, not sphere"},
        {"import " + s + " out --exposure", "skyface import: --exposure needs a value"},
        {"import " + s + " out --exposure bright", "skyface import: --exposure takes a number of EV between -64 and 64, not bright"},
        {"import " + s + " out --quick", "skyface import: unknown option --quick"},
        {"export " + s + " out", "skyface export: needs --layout cubemap, cross, vcross, hstrip, vstrip, grid3x2, grid2x3 or equirect, or --family NAME"},
        {"export " + s + " out --layout equirect --size 1001", "skyface export: --size of a panorama is its width and must be even, not 1001"},
        {"export " + s + " out --layout cross --size 0", "skyface export: --size takes a whole number from 1 to 32768, not 0"},
    };
    for (const UsageCase& c : cases) {
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments;
        const std::vector<std::string> errLines = lines(result.err);
        ASSERT_GT(errLines.size(), size_t{1}) << c.arguments;
        EXPECT_EQ(errLines[0], c.firstLine);
        EXPECT_EQ(errLines[1].rfind("usage: skyface", 0), 0u) << errLines[1];
    }
}

}  // namespace
