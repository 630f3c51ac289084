// skyface run as a process, the way a sky box maker runs it: its lines and exit statuses, the
// pictures it writes read back, and the generated sky checked for seams through the cube table.
#include "decoders/picture_formats.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "sky/sky.h"
#include "support/process.h"
#include "support/bmp_writer.h"
#include "support/cube_edges.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t FACE = 512;
constexpr uint32_t MAGENTA = 0xFF00FF;
constexpr uint32_t BACKGROUND = 0x303030;

// Returns the file's bytes unchanged so header fields can be read by offset, as the BMP checks
// below do.
std::vector<uint8_t> readBytes(const fs::path& path)
{
    const std::string text = readText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Pictures as 0xRRGGBB, top row first.
struct Rgb {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    // Row-major lookup, y * width + x, with no bounds check, so callers must keep 0 <= x < width
    // and 0 <= y < height. The size_t casts keep the product from overflowing int32_t.
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// Packs each run of three bytes, red then green then blue, into one 0xRRGGBB value; for example
// 0x12, 0x34, 0x56 becomes 0x123456. rgb must hold width * height * 3 bytes.
Rgb fromBytes(int32_t width, int32_t height, const uint8_t* rgb)
{
    Rgb picture{width, height, {}};
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return picture;
}

// A binary PPM as skyface writes it: "P6\n<w> <h>\n255\n", then the pixels.
Rgb readPpm(const fs::path& path)
{
    const std::string text = readText(path);
    std::istringstream header(text);
    std::string magic;
    int32_t width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    // A header that does not match yields an empty Rgb with width 0. A later ASSERT on the width
    // then fails instead of reading the pixels wrongly.
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
        return {};
    // tellg stands on the single whitespace byte after "255", and the +1 skips it. For "P6\n512
    // 512\n255\n" tellg is 14 and the pixels start at 15.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    // The size must be exact: a short file or trailing bytes both count as unreadable.
    if (text.size() != start + static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return {};
    return fromBytes(width, height, reinterpret_cast<const uint8_t*>(text.data() + start));
}

// Uses libpng's simplified API. Whatever the stored colour type, it is converted to packed 8-bit
// RGB so fromBytes can read it; on any libpng failure it returns an empty Rgb.
Rgb readPng(const fs::path& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    // The format is set after begin_read and before PNG_IMAGE_SIZE, because the buffer size
    // depends on it. A row stride of 0 below asks for tightly packed rows.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0)
        return {};
    return fromBytes(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height), bytes.data());
}

// A face file loaded as the viewer loads it, straight through the loader.
Rgb viewerFace(const fs::path& path)
{
    // The buffer is always FACE x FACE with 4 bytes a texel, whatever size the file is, so the
    // result always has 512 x 512 entries. The top byte is masked off each texel read.
    ImageBuffer* image = createImageWithPixelSize(FACE, FACE, 4);
    loadBmp(image, path.c_str());
    const ImageLayout layout = imageLayout(image);
    Rgb face{FACE, FACE, {}};
    // y in the outer loop, so push_back fills the rows in the order at() expects.
    for (int32_t y = 0; y < FACE; ++y)
        for (int32_t x = 0; x < FACE; ++x)
            face.pixels.push_back(readPixel(layout, static_cast<float>(x), static_cast<float>(y)) & 0xFFFFFF);
    // The texels are already copied into face, so the loader's buffer can be released here.
    destroyImage(image);
    return face;
}

// The largest of the three per-channel absolute differences. For example, 0x102030 against
// 0x10FF30 gives 223, from green 0x20 against 0xFF.
int channelDifference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The expected check line, in the tool's columns.
std::string line(int face, const std::string& status)
{
    // resize pads a short name with spaces, or cuts a long one, to six columns. So "back" becomes
    // "back  ", then a space, the file name, two spaces and the status.
    std::string name = SKY_FACES[face].name;
    name.resize(6, ' ');
    return name + " " + SKY_FACES[face].fileName + "  " + status;
}

// Each test gets a scratch dir from ScratchFolderTest and drives the built skyface binary at
// SKYFACE_PATH.
class Skyface : public ScratchFolderTest {
protected:
    // skyface with these arguments (shell words), in workingDir if one is given.
    Outcome run(const std::string& arguments, const fs::path& workingDir = {}) const
    {
        // An empty workingDir is passed through as is; the folder skyface runs in is left to
        // runProgram.
        return runProgram(SKYFACE_PATH, arguments, dir, workingDir);
    }

    // A generated sky in dir/name.
    fs::path generated(const std::string& name = "sky") const
    {
        const fs::path sky = dir / name;
        // EXPECT rather than ASSERT, so the path is returned even when generation fails, and the
        // caller's own checks then report what is wrong.
        const Outcome made = run("generate " + quoted(sky));
        EXPECT_EQ(made.status, 0) << made.err;
        return sky;
    }

};

// --- check --------------------------------------------------------------------------------------

TEST_F(Skyface, CheckOnAGeneratedSkyReportsSixWholeFaces)
{
    const fs::path sky = generated();
    const Outcome checked = run("check " + quoted(sky));
    EXPECT_EQ(checked.status, 0);
    std::string expected;
    // Six identical whole-face lines, one per face in SKY_FACES order.
    for (int face = 0; face < FACE_COUNT; ++face)
        expected += line(face, "ok 512 x 512, 24 bits") + "\n";
    // The face lines, then one line on the seams (tests/tools/seams_test.cpp has the rest).
    EXPECT_EQ(checked.out.substr(0, expected.size()), expected);
    // rfind(prefix, 0) == 0 is a prefix test: the seam summary must begin the remaining output,
    // but its figures are not pinned down here.
    EXPECT_EQ(checked.out.substr(expected.size()).rfind("seams: every edge joins (", 0), 0u) << checked.out;
    // Exactly seven lines: nothing else may be printed.
    EXPECT_EQ(lines(checked.out).size(), static_cast<size_t>(FACE_COUNT + 1));
    EXPECT_EQ(checked.err, "");

    // Without a directory it checks the current one.
    const Outcome here = run("check", sky);
    EXPECT_EQ(here.status, 0);
    EXPECT_EQ(here.out, checked.out);
}

// One spoiled face per case: which face, how its file is damaged, the status text expected on its
// line, and the exit code. Exit 1 also covers "ok" lines that are cropped or partial; only faces
// that fill the viewer's 512 x 512 exactly exit 0.
struct FaceCase {
    const char* name;
    SkyFace face;
    std::function<void(const fs::path& file)> spoil;
    std::string status;
    int exitStatus;
};

// Red is x mod 256, green is y mod 256 and blue is (x + y) mod 256, so neighbouring texels differ
// and a texel's position can be told from its colour. For example, (300, 10) gives 0x2C0A36.
BmpFixture gradient(int32_t width, int32_t height)
{
    return picture24(width, height, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF));
    });
}

// Keeps the first size bytes; the cases only shorten files. With 54 header bytes and 1536 bytes a
// row, 54 + 1536 * 200 + 100 leaves 200 whole rows and part of one more, and the partial row
// counts as missing. Stored bottom-up, those 200 rows are picture rows 311-511 from the top.
void truncateFile(const fs::path& file, size_t size)
{
    std::vector<uint8_t> bytes = readBytes(file);
    bytes.resize(size);
    writeFileBytes(file.string(), bytes);
}

TEST_F(Skyface, CheckSaysWhatTheViewerShowsForEachKindOfFace)
{
    // Captures the fixture by value, so each case's spoiler keeps its own copy after the case
    // table is built.
    const auto write = [](BmpFixture fixture) {
        return [fixture](const fs::path& file) { writeFileBytes(file.string(), encodeBmp(fixture)); };
    };
    // Kept small (8 x 8): these two are rejected from their header fields, so their pixel data
    // does not matter.
    BmpFixture jpeg = gradient(8, 8);
    jpeg.compression = 4;
    BmpFixture planes = gradient(8, 8);
    planes.planes = 3;
    // The lambda's values are palette indices 0 to 3, from (x ^ y) & 3, into the four-entry colour
    // table set below.
    BmpFixture palette = picture24(FACE, FACE, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x ^ y) & 3); });
    palette.bitsPerPixel = 8;
    palette.colourTable = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    // Index 0 or 1 by column parity, into a black-and-white table.
    BmpFixture monochrome = picture24(FACE, FACE, [](int32_t x, int32_t) { return static_cast<uint32_t>(x & 1); });
    monochrome.bitsPerPixel = 1;
    monochrome.colourTable = {0x000000, 0xFFFFFF};
    // 600 rows stored top-down. Cutting after 550 rows loses rows 550-599, all below the 512 the
    // face shows. Cutting after 300 loses rows 300-599, which start inside it.
    BmpFixture tall = gradient(FACE, 600);
    tall.topDown = true;
    BmpFixture topDown = gradient(FACE, FACE);
    topDown.topDown = true;

    // A 24-bit 512-wide row is 1536 bytes, after 54 bytes of headers.
    const std::vector<FaceCase> cases = {
        {"missing", FACE_FRONT, [](const fs::path& file) { fs::remove(file); }, "magenta: missing", 1},
        {"directory", FACE_LEFT, [](const fs::path& file) { fs::remove(file); fs::create_directory(file); },
         "magenta: cannot open", 1},
        {"text", FACE_RIGHT, [](const fs::path& file) { writeFileBytes(file.string(), {'G', 'I', 'F', '8', '9', 'a'}); },
         "magenta: not a BMP", 1},
        {"empty", FACE_UP, [](const fs::path& file) { writeFileBytes(file.string(), {}); }, "magenta: not a BMP", 1},
        {"jpeg", FACE_BACK, write(jpeg), "magenta: unsupported: compression 4 (JPEG)", 1},
        {"planes", FACE_DOWN, write(planes), "magenta: unsupported: 3 planes", 1},
        // 200 whole stored rows and part of the next: bottom-up, so the top 312 rows are missing.
        {"truncated", FACE_BACK, [](const fs::path& file) { truncateFile(file, 54 + 1536 * 200 + 100); },
         "magenta: rows 0-311 from the top are missing (512 x 512, 24 bits)", 1},
        {"top_row_cut", FACE_BACK, [](const fs::path& file) { truncateFile(file, 54 + 1536 * 511 + 100); },
         "magenta: row 0 from the top is missing (512 x 512, 24 bits)", 1},
        {"no_rows", FACE_BACK, [](const fs::path& file) { truncateFile(file, 54); },
         "magenta: rows 0-511 from the top are missing (512 x 512, 24 bits)", 1},
        {"cropped", FACE_RIGHT, write(gradient(600, 520)), "ok 600 x 520, 24 bits, cropped", 1},
        {"partial", FACE_LEFT, write(gradient(256, 256)), "ok 256 x 256, 24 bits, partial", 1},
        {"narrow", FACE_UP, write(gradient(FACE, 100)), "ok 512 x 100, 24 bits, partial", 1},
        {"cropped_and_partial", FACE_FRONT, write(gradient(1024, 100)), "ok 1024 x 100, 24 bits, cropped, partial", 1},
        // A top-down file loses its bottom rows; when they lie below the face, the face is whole
        // but the file is not.
        {"cut_below_face", FACE_DOWN, [&](const fs::path& file) { write(tall)(file); truncateFile(file, 54 + 1536 * 550); },
         "ok 512 x 600, 24 bits, cropped, rows 550-599 from the top are missing", 1},
        {"cut_inside_face", FACE_DOWN, [&](const fs::path& file) { write(tall)(file); truncateFile(file, 54 + 1536 * 300); },
         "magenta: rows 300-599 from the top are missing (512 x 600, 24 bits)", 1},
        {"top_down_cut", FACE_UP, [&](const fs::path& file) { write(topDown)(file); truncateFile(file, 54 + 1536 * 300 + 7); },
         "magenta: rows 300-511 from the top are missing (512 x 512, 24 bits)", 1},
        {"palettised", FACE_FRONT, write(palette), "ok 512 x 512, 8 bits", 0},
        {"one_bit", FACE_RIGHT, write(monochrome), "ok 512 x 512, 1 bit", 0},
    };

    // One generated sky serves every case. Each case copies it into a folder named after the case
    // and spoils a single file there, so the cases cannot affect each other.
    const fs::path original = generated();
    for (const FaceCase& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path sky = dir / test.name;
        fs::copy(original, sky);
        test.spoil(sky / SKY_FACES[test.face].fileName);
        const Outcome checked = run("check " + quoted(sky));
        EXPECT_EQ(checked.status, test.exitStatus);
        const std::vector<std::string> got = lines(checked.out);
        // ASSERT first, so the indexing below stays in range.
        ASSERT_GT(got.size(), static_cast<size_t>(FACE_COUNT)) << checked.out;
        for (int face = 0; face < FACE_COUNT; ++face)
            EXPECT_EQ(got[static_cast<size_t>(face)], line(face, face == test.face ? test.status : "ok 512 x 512, 24 bits"));
        // Seams are measured only when every face loads whole.
        if (test.exitStatus != 0) {
            // The seventh line; cases that exit 0 (palettised, one-bit) do not reach this check.
            EXPECT_EQ(got[FACE_COUNT], "seams: not measured until every face loads whole");
        }
    }
}

TEST_F(Skyface, UsageErrorsSayWhatIsWrongFirstThenTheUsageWithStatusTwo)
{
    const fs::path sky = generated();
    // Each entry pairs arguments with the exact first stderr line. Only the first line is
    // compared, so the usage text after it may change freely.
    const struct {
        std::string arguments;
        std::string firstLine;
    } wrong[] = {
        {"", "skyface: no command"},
        {"frobnicate", "skyface: unknown command 'frobnicate'"},
        {"check " + quoted(sky) + " extra", "skyface: check takes at most one folder"},
        {"check " + quoted(dir / "no_such_directory"), "skyface: not a directory: " + (dir / "no_such_directory").string()},
        {"check " + quoted(sky / "skyup.bmp"), "skyface: not a directory: " + (sky / "skyup.bmp").string()},
        {"dump " + quoted(sky / "skyup.bmp"), "skyface: dump takes a face file and an output file"},
        {"dump a b c", "skyface: dump takes a face file and an output file"},
        {"dump " + quoted(sky / "skyup.bmp") + " " + quoted(dir / "x.gif"), "skyface: " + (dir / "x.gif").string() + ": writes " + writtenFormatsText() + ", by the name's extension"},
        {"generate", "skyface: generate takes one folder"},
        {"generate a b", "skyface: generate takes one folder"},
        {"cross " + quoted(sky), "skyface: cross takes a folder and an output file"},
        {"cross --scale 3 " + quoted(sky) + " " + quoted(dir / "x.png"), "skyface: --scale takes 1, 2, 4 or 8"},
        {"cross --scale", "skyface: --scale needs a value"},
        {"cross --frobnicate " + quoted(sky) + " " + quoted(dir / "x.png"), "skyface: unknown option --frobnicate"},
        {"cross " + quoted(sky) + " " + quoted(dir / "x.gif"), "skyface: " + (dir / "x.gif").string() + ": writes " + writtenFormatsText() + ", by the name's extension"},
        {"cross " + quoted(dir / "no_such_directory") + " " + quoted(dir / "x.png"), "skyface: not a directory: " + (dir / "no_such_directory").string()},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.arguments);
        const Outcome result = run(c.arguments);
        // Status 2 marks a usage error, apart from the status 1 that faces which did not load
        // whole give; stdout stays empty.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> err = lines(result.err);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err[0], c.firstLine);
    }
    // None of the rejected cross or dump runs may leave an output file behind, including those
    // with a bad extension or scale.
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_FALSE(fs::exists(dir / "x.gif"));

    // All three help spellings print usage on stdout and exit 0.
    for (const char* help : {"--help", "-h", "help"}) {
        const Outcome result = run(help);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("usage: skyface check"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// --- dump ---------------------------------------------------------------------------------------

TEST_F(Skyface, DumpWritesTheFaceAsTheViewerHoldsItWithMagentaBeyondTheFile)
{
    // Smaller than a face in both directions, so the dump shows the file's region and magenta
    // elsewhere.
    const BmpFixture small = gradient(256, 128);
    const fs::path file = dir / "small.bmp";
    writeFileBytes(file.string(), encodeBmp(small));

    // Exit 1 because the face is partial. The report goes to stderr, leaving stdout empty.
    const Outcome asPpm = run("dump " + quoted(file) + " " + quoted(dir / "small.ppm"));
    EXPECT_EQ(asPpm.status, 1);
    EXPECT_EQ(asPpm.out, "");
    // small.bmp is not one of the sky's face names, so the name column is "-" padded to six
    // columns, followed by the separator space.
    EXPECT_EQ(asPpm.err, "-      " + file.string() + "  ok 256 x 128, 24 bits, partial\n");
    const Rgb ppm = readPpm(dir / "small.ppm");
    ASSERT_EQ(ppm.width, FACE);
    ASSERT_EQ(ppm.height, FACE);
    const struct {
        int32_t x, y;
    } probes[] = {{0, 0}, {255, 0}, {0, 127}, {255, 127}, {100, 50}, {256, 0}, {0, 128}, {256, 128}, {511, 511}};
    for (const auto& probe : probes) {
        const bool inside = probe.x < 256 && probe.y < 128;
        // small.pixels is row-major with the top row first, so index y * 256 + x; anything outside
        // 256 x 128 must be magenta.
        const uint32_t expected = inside ? small.pixels[static_cast<size_t>(probe.y * 256 + probe.x)] : MAGENTA;
        EXPECT_EQ(ppm.at(probe.x, probe.y), expected) << "at " << probe.x << ", " << probe.y;
    }

    // PNG unless the name ends in .ppm; the same pixels either way.
    const Outcome asPng = run("dump " + quoted(file) + " " + quoted(dir / "small.png"));
    EXPECT_EQ(asPng.status, 1);
    EXPECT_EQ(asPng.err, asPpm.err);
    const Rgb png = readPng(dir / "small.png");
    EXPECT_EQ(png.width, FACE);
    EXPECT_EQ(png.height, FACE);
    // The output format does not change a single texel.
    EXPECT_TRUE(png.pixels == ppm.pixels);
}

TEST_F(Skyface, DumpOfAWholeFaceIsExactAndNamesTheFace)
{
    const fs::path sky = generated();
    const fs::path file = sky / "skybk.bmp";
    const Outcome dumped = run("dump " + quoted(file) + " " + quoted(dir / "back.ppm"));
    EXPECT_EQ(dumped.status, 0);
    // skybk.bmp is recognised as the back face, so its name fills the first column.
    EXPECT_EQ(dumped.err, "back   " + file.string() + "  ok 512 x 512, 24 bits\n");
    // The dump must equal what the viewer's own loader yields from the same file, with no
    // conversion of its own.
    EXPECT_TRUE(readPpm(dir / "back.ppm").pixels == viewerFace(file).pixels);

    // The 24-bit file the generator wrote, stored bottom-up: row 0 of the dump is the file's last row.
    const std::vector<uint8_t> bytes = readBytes(file);
    // 54 header bytes plus 512 rows of 1536 bytes. 1536 is a multiple of 4, so the rows carry no
    // padding.
    ASSERT_EQ(bytes.size(), 54u + 512u * 512u * 3u);
    // Bottom-up storage puts the picture's top row last, at 54 + 511 * 1536.
    const size_t lastStoredRow = 54 + 511 * 1536;
    // BMP stores each texel blue, green, red, so the bytes are reassembled in reverse into
    // 0xRRGGBB.
    const uint32_t topLeft = static_cast<uint32_t>(bytes[lastStoredRow + 2]) << 16 |
                             static_cast<uint32_t>(bytes[lastStoredRow + 1]) << 8 | bytes[lastStoredRow];
    EXPECT_EQ(readPpm(dir / "back.ppm").at(0, 0), topLeft);
}

TEST_F(Skyface, DumpOfAnUnloadableFileIsAllMagenta)
{
    // An unloadable face still produces an output picture, all magenta, with exit status 1.
    const Outcome missing = run("dump " + quoted(dir / "none.bmp") + " " + quoted(dir / "none.ppm"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("magenta: missing"), std::string::npos) << missing.err;
    const Rgb face = readPpm(dir / "none.ppm");
    ASSERT_EQ(face.pixels.size(), static_cast<size_t>(FACE * FACE));
    EXPECT_TRUE(std::all_of(face.pixels.begin(), face.pixels.end(), [](uint32_t c) { return c == MAGENTA; }));

    // An output folder that does not exist is a run-time failure (status 1), not a usage error
    // (status 2).
    const Outcome unwritable = run("dump " + quoted(dir / "none.bmp") + " " + quoted(dir / "no_dir" / "x.png"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

// --- generate -----------------------------------------------------------------------------------

// The texel of a face touching the edge point at (s, t); row 0 is t = 1.
uint32_t texelAt(const Rgb& face, double s, double t)
{
    // s and t run 0 to 1 across the face. x is floor(s * 512), clamped so s = 1 stays on texel
    // 511; y comes from 1 - t, so t = 1 is row 0. For example, s = 0.5, t = 1 gives (256, 0).
    const int32_t x = std::min(FACE - 1, static_cast<int32_t>(std::floor(s * FACE)));
    const int32_t y = std::min(FACE - 1, static_cast<int32_t>(std::floor((1 - t) * FACE)));
    return face.at(x, y);
}

// The largest channel difference between the texels on either side of any cube edge.
int worstSeam(const std::array<Rgb, FACE_COUNT>& faces)
{
    // For each of the 12 cube edges, samples 512 texel centres along it. Each side's faceEnds
    // gives the edge's two end points in that face's (s, t), and both sides are interpolated by
    // the same fraction. Sample k is meant to be the same point of the edge on both faces.
    int worst = 0;
    for (const CubeEdge& edge : cubeEdges())
        for (int32_t k = 0; k < FACE; ++k) {
            // Texel centres: k = 0 is 1/1024 and k = 511 is 1023/1024, so no sample falls exactly
            // on a corner.
            const double along = (k + 0.5) / FACE;
            uint32_t sides[2];
            for (size_t side = 0; side < 2; ++side) {
                const auto& ends = edge.faceEnds[side];
                sides[side] = texelAt(faces[static_cast<size_t>(edge.faces[side])],
                                      ends[0][0] + (ends[1][0] - ends[0][0]) * along,
                                      ends[0][1] + (ends[1][1] - ends[0][1]) * along);
            }
            worst = std::max(worst, channelDifference(sides[0], sides[1]));
        }
    return worst;
}

// turned(x, y) takes face(y, 511 - x), so the face's bottom-left texel lands at the top-left: a
// quarter turn clockwise. This assumes a square FACE x FACE picture.
Rgb quarterTurned(const Rgb& face)
{
    Rgb turned = face;
    for (int32_t y = 0; y < FACE; ++y)
        for (int32_t x = 0; x < FACE; ++x)
            turned.pixels[static_cast<size_t>(y * FACE + x)] = face.at(y, FACE - 1 - x);
    return turned;
}

// Mirrors each row left to right.
Rgb mirrored(const Rgb& face)
{
    Rgb flipped = face;
    for (int32_t y = 0; y < FACE; ++y)
        for (int32_t x = 0; x < FACE; ++x)
            flipped.pixels[static_cast<size_t>(y * FACE + x)] = face.at(FACE - 1 - x, y);
    return flipped;
}

// Texels a step apart differ by up to about 25 where a line runs along an edge (latitude 45
// touches the top face's edges) or the hills cross one; a misplaced face differs by over 100
// somewhere along its edges.
constexpr int SEAM_TOLERANCE = 32;

TEST_F(Skyface, GeneratedFacesMeetWithoutASeamAlongEveryCubeEdge)
{
    // A cube has 12 edges; a table with more or fewer would make the seam measure meaningless.
    ASSERT_EQ(cubeEdges().size(), 12u);
    const fs::path sky = generated();
    std::array<Rgb, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const std::vector<uint8_t> bytes = readBytes(sky / SKY_FACES[face].fileName);
        // 24 bits, a 40-byte header and a positive height: bottom-up rows.
        ASSERT_EQ(bytes.size(), 54u + 512u * 512u * 3u);
        // Standard BMP offsets: 14 holds the info header's size (40), 28 the bits per texel, and
        // 22-25 the little-endian height, whose positive value means bottom-up rows.
        EXPECT_EQ(bytes[14], 40);
        EXPECT_EQ(bytes[28], 24);
        EXPECT_EQ(bytes[22] | bytes[23] << 8 | bytes[24] << 16 | bytes[25] << 24, 512);
        faces[static_cast<size_t>(face)] = viewerFace(sky / SKY_FACES[face].fileName);
    }
    // Read through the viewer's loader, so the seams are measured as the viewer would show them.
    EXPECT_LE(worstSeam(faces), SEAM_TOLERANCE);

    // The same measure sees a turned or mirrored face, a pair of swapped faces, and each face
    // against itself on every edge.
    for (int face = 0; face < FACE_COUNT; ++face) {
        SCOPED_TRACE(SKY_FACES[face].name);
        std::array<Rgb, FACE_COUNT> turned = faces;
        turned[static_cast<size_t>(face)] = quarterTurned(faces[static_cast<size_t>(face)]);
        EXPECT_GT(worstSeam(turned), 3 * SEAM_TOLERANCE);
        std::array<Rgb, FACE_COUNT> flipped = faces;
        flipped[static_cast<size_t>(face)] = mirrored(faces[static_cast<size_t>(face)]);
        EXPECT_GT(worstSeam(flipped), 3 * SEAM_TOLERANCE);
    }
    std::array<Rgb, FACE_COUNT> swapped = faces;
    std::swap(swapped[FACE_LEFT], swapped[FACE_RIGHT]);
    EXPECT_GT(worstSeam(swapped), 3 * SEAM_TOLERANCE);
}

TEST_F(Skyface, GeneratedSkyHasItsPartsWhereTheyBelong)
{
    const fs::path sky = generated();
    // red needs no mask, because every texel here has its top byte cleared.
    const auto blue = [](uint32_t c) { return static_cast<int>(c & 0xFF); };
    const auto green = [](uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); };
    const auto red = [](uint32_t c) { return static_cast<int>(c >> 16); };
    // Straight up is deep blue, straight down is earth, the side faces' tops are sky and bottoms ground.
    const uint32_t zenith = viewerFace(sky / "skyup.bmp").at(200, 300);
    EXPECT_GT(blue(zenith), red(zenith) + 60);
    const uint32_t nadir = viewerFace(sky / "skydn.bmp").at(200, 300);
    EXPECT_GT(red(nadir), blue(nadir));
    EXPECT_GT(green(nadir), blue(nadir));
    for (const char* side : {"skyrt.bmp", "skylf.bmp", "skyft.bmp", "skybk.bmp"}) {
        SCOPED_TRACE(side);
        const Rgb face = viewerFace(sky / side);
        // Row 100 lies in a side face's upper part and row 400 in its lower part, so the checks
        // are sky above and ground below.
        EXPECT_GT(blue(face.at(100, 100)), red(face.at(100, 100)));
        EXPECT_GT(green(face.at(100, 400)), blue(face.at(100, 400)));
    }
    // The sun, the brightest texel of the six, is in the face ahead at start, clear of its edges.
    int32_t brightest = -1;
    int brightestFace = -1;
    int32_t where[2] = {0, 0};
    for (int face = 0; face < FACE_COUNT; ++face) {
        const Rgb picture = viewerFace(sky / SKY_FACES[face].fileName);
        for (int32_t y = 0; y < FACE; ++y)
            for (int32_t x = 0; x < FACE; ++x) {
                const uint32_t c = picture.at(x, y);
                const int32_t sum = red(c) + green(c) + blue(c);
                if (sum > brightest) {
                    brightest = sum;
                    brightestFace = face;
                    where[0] = x;
                    where[1] = y;
                }
            }
    }
    EXPECT_EQ(brightestFace, FACE_BACK);
    // More than 32 texels from each of the four edges; y below 256 is the face's upper half.
    EXPECT_GT(std::min({where[0], where[1], FACE - 1 - where[0], FACE - 1 - where[1]}), 32);
    EXPECT_LT(where[1], FACE / 2);  // above the horizon
}

// --- cross --------------------------------------------------------------------------------------

struct CellPosition {
    int32_t column, row;
};

TEST_F(Skyface, CrossCellsMeetWithoutASeamAndTheRestIsGrey)
{
    const fs::path sky = generated();
    // --no-labels keeps text out of the cells, so the seam and background checks see only texels.
    // The cross is 4 x 3 cells.
    const Outcome crossed = run("cross --no-labels " + quoted(sky) + " " + quoted(dir / "cross.ppm"));
    ASSERT_EQ(crossed.status, 0) << crossed.err;
    const Rgb cross = readPpm(dir / "cross.ppm");
    ASSERT_EQ(cross.width, 4 * FACE);
    ASSERT_EQ(cross.height, 3 * FACE);

    int worst = 0;
    for (int32_t k = 0; k < FACE; ++k) {
        // Along the strip, including its wrap from the last cell back to the first.
        for (int32_t column = 0; column < 4; ++column) {
            // left is the last column of each strip cell and right the next one. For column 3, (3
            // * 512 + 511 + 1) % 2048 is 0, which wraps to the strip's first column.
            const int32_t left = column * FACE + FACE - 1;
            const int32_t right = (left + 1) % (4 * FACE);
            worst = std::max(worst, channelDifference(cross.at(left, FACE + k), cross.at(right, FACE + k)));
        }
        // Up over the strip's first cell, and down under it.
        worst = std::max(worst, channelDifference(cross.at(k, FACE - 1), cross.at(k, FACE)));
        worst = std::max(worst, channelDifference(cross.at(k, 2 * FACE - 1), cross.at(k, 2 * FACE)));
    }
    EXPECT_LE(worst, SEAM_TOLERANCE);

    // The six cells beside the top and bottom ones hold no face: all four corners of each must be
    // the background grey.
    for (const CellPosition empty : {CellPosition{1, 0}, {2, 0}, {3, 0}, {1, 2}, {2, 2}, {3, 2}})
        for (const CellPosition corner : {CellPosition{0, 0}, {FACE - 1, 0}, {0, FACE - 1}, {FACE - 1, FACE - 1}})
            EXPECT_EQ(cross.at(empty.column * FACE + corner.column, empty.row * FACE + corner.row), BACKGROUND);
}

TEST_F(Skyface, CrossPlacesAndTurnsEachFaceAsSeenFromInside)
{
    // Each face a flat colour with a white square in its file's top-left corner. Worked out by
    // hand from the cube table: the side faces stand upright in the strip; the top face's picture
    // is a quarter turn anticlockwise (its top-left at the cell's bottom-left), the bottom face's
    // a quarter turn clockwise (its top-left at the cell's top-right).
    const uint32_t colours[FACE_COUNT] = {0x2040C0, 0x806020, 0xC02020, 0x20C020, 0xC0C020, 0x20C0C0};
    // The faces are written straight into dir, and cross is then run on dir itself.
    for (int face = 0; face < FACE_COUNT; ++face)
        writeFileBytes((dir / SKY_FACES[face].fileName).string(),
                       encodeBmp(picture24(FACE, FACE, [&](int32_t x, int32_t y) {
                           return x < 64 && y < 64 ? 0xFFFFFFu : colours[face];
                       })));
    const Outcome crossed = run("cross --no-labels " + quoted(dir) + " " + quoted(dir / "cross.png"));
    ASSERT_EQ(crossed.status, 0) << crossed.err;
    const Rgb cross = readPng(dir / "cross.png");
    ASSERT_EQ(cross.width, 4 * FACE);

    struct Placement {
        SkyFace face;
        CellPosition cell;
        CellPosition marker;  // 0 near the cell's left or top, 1 near its right or bottom
    };
    // The strip runs back, right, front, left, with up above back and down below it. The marker
    // corner records where each file's top-left square should land.
    const Placement placements[] = {
        {FACE_BACK, {0, 1}, {0, 0}},  {FACE_RIGHT, {1, 1}, {0, 0}}, {FACE_FRONT, {2, 1}, {0, 0}},
        {FACE_LEFT, {3, 1}, {0, 0}},  {FACE_UP, {0, 0}, {0, 1}},    {FACE_DOWN, {0, 2}, {1, 0}},
    };
    for (const Placement& placement : placements) {
        SCOPED_TRACE(SKY_FACES[placement.face].name);
        const int32_t left = placement.cell.column * FACE;
        const int32_t top = placement.cell.row * FACE;
        // The cell's centre must be its face's flat colour, which shows the face was placed there.
        EXPECT_EQ(cross.at(left + FACE / 2, top + FACE / 2), colours[placement.face]);
        for (int32_t cornerX = 0; cornerX < 2; ++cornerX)
            for (int32_t cornerY = 0; cornerY < 2; ++cornerY) {
                const uint32_t expected = cornerX == placement.marker.column && cornerY == placement.marker.row
                                              ? 0xFFFFFFu
                                              : colours[placement.face];
                // Probes sit 10 texels in from each corner, at offset 10 or 501. 10 lies inside
                // the 64-texel marker, and 501 is well clear of it, so exactly one probe per cell
                // is white.
                EXPECT_EQ(cross.at(left + 10 + cornerX * (FACE - 21), top + 10 + cornerY * (FACE - 21)), expected)
                    << "corner " << cornerX << ", " << cornerY;
            }
    }
}

TEST_F(Skyface, CrossShowsMissingFacesAsMagentaAndScalesDown)
{
    const fs::path sky = generated();
    fs::remove(sky / "skyrt.bmp");
    // --scale 2 halves every cell to 256 texels, so the cross is 1024 x 768.
    const Outcome crossed = run("cross --scale 2 " + quoted(sky) + " " + quoted(dir / "cross.png"));
    // Written all the same, but the status says a face did not load whole.
    ASSERT_EQ(crossed.status, 1) << crossed.err;
    const Rgb cross = readPng(dir / "cross.png");
    ASSERT_EQ(cross.width, 2 * FACE);
    ASSERT_EQ(cross.height, 3 * FACE / 2);
    // The right face is the strip's second cell; away from its label it is plain magenta.
    EXPECT_EQ(cross.at(FACE / 2 + FACE / 4, FACE / 2 + FACE / 4), MAGENTA);
    EXPECT_EQ(cross.at(FACE - 1, FACE - 1), MAGENTA);
    EXPECT_NE(cross.at(FACE / 4, FACE / 2 + FACE / 4), MAGENTA);
}

}  // namespace
