// Seams along the cube's edges: skyface check run as a process on skies made here, each kind of
// misplaced face found and named, the arrangement it picks putting every face back, and no verdict
// where the pictures cannot tell. Every sky is coloured by direction, so it joins by construction.
#include "cube/cube_map.h"
#include "picture/picture.h"
#include "seams/seams.h"
#include "test_sky/sky_paint.h"

#include "support/process.h"
#include "support/scratch_folder.h"
#include "picture/writers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t FACE_SIZE_HERE = 512;

// skyface with these arguments (shell words); its output lands in scratch.
Outcome run(const fs::path& scratch, const std::string& arguments)
{
    return runProgram(SKYFACE_PATH, arguments, scratch);
}

// Value noise over space: a hashed lattice value at each whole point, smoothly blended between.
double lattice(int64_t x, int64_t y, int64_t z, uint64_t seed)
{
    uint64_t h = seed ^ (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full) ^
                 (static_cast<uint64_t>(z) * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53);
}

double valueNoise(const Vec3& p, uint64_t seed)
{
    const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const auto smooth = [](double u) { return u * u * (3 - 2 * u); };
    const double u = smooth(p.x - fx), v = smooth(p.y - fy), w = smooth(p.z - fz);
    const auto x = static_cast<int64_t>(fx), y = static_cast<int64_t>(fy), z = static_cast<int64_t>(fz);
    double sum = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const int dx = corner & 1, dy = corner >> 1 & 1, dz = corner >> 2 & 1;
        sum += (dx ? u : 1 - u) * (dy ? v : 1 - v) * (dz ? w : 1 - w) * lattice(x + dx, y + dy, z + dz, seed);
    }
    return sum;
}

// Octaves of value noise from frequency up, each half as strong: 0 to 1.
double fractal(const Vec3& p, double frequency, int octaves, uint64_t seed)
{
    double sum = 0, weight = 0, strength = 1;
    for (int octave = 0; octave < octaves; ++octave, frequency *= 2, strength /= 2) {
        sum += strength * valueNoise(frequency * p, seed + static_cast<uint64_t>(octave));
        weight += strength;
    }
    return sum / weight;
}

uint32_t rgb(double r, double g, double b)
{
    const auto channel = [](double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

using SkyByDirection = std::function<uint32_t(const Vec3& unit)>;

std::array<Picture, FACE_COUNT> paintSky(const SkyByDirection& colour, int32_t size)
{
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        Picture& picture = faces[static_cast<size_t>(face)] = makePicture(size, size, 0);
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                setPictureAt(picture, x, y,
                             colour(normalised(cubePoint(static_cast<SkyFace>(face), (x + 0.5) / size, 1 - (y + 0.5) / size))));
    }
    return faces;
}

// Clouds over a blue gradient, a glow round the sun, mottled ground under a rough horizon.
uint32_t photographicSky(const Vec3& d)
{
    const double elevation = std::asin(std::clamp(d.y, -1.0, 1.0));
    const double horizon = 0.08 * (fractal(d, 3, 4, 7) - 0.5);
    if (elevation < horizon) {
        const double soil = fractal(d, 6, 7, 11);
        const double grass = fractal(d, 2, 3, 13);
        return rgb(0.25 + 0.35 * soil, 0.28 + 0.25 * grass + 0.2 * soil, 0.12 + 0.15 * soil);
    }
    const double k = std::clamp(elevation / 1.5708, 0.0, 1.0);
    double r = 0.75 - 0.6 * k, g = 0.85 - 0.5 * k, b = 0.95 - 0.35 * k;
    const double sun = std::max(0.0, dot(d, normalised({0.4, 0.35, -0.85})));
    const double glow = 0.5 * std::pow(sun, 12);
    r += glow, g += 0.8 * glow, b += 0.5 * glow;
    const double cloud = std::clamp((fractal(d, 2.5, 7, 17) - 0.45) * 3, 0.0, 1.0);
    const double shade = 0.75 + 0.25 * fractal(d, 9, 4, 19);
    return rgb(r + (shade - r) * cloud, g + (shade - g) * cloud, b + (shade * 1.02 - b) * cloud);
}

// Rock: grain a few texels across over larger patches.
uint32_t busySky(const Vec3& d)
{
    const double grain = fractal(d, 180, 3, 23);
    const double patch = fractal(d, 8, 3, 29);
    const double v = 0.2 + 0.5 * grain + 0.3 * patch;
    return rgb(v, 0.9 * v, 0.75 * v);
}

// Black with scattered stars about a texel wide.
uint32_t starfield(const Vec3& d)
{
    const double n = valueNoise(400 * d, 31);
    const double star = std::clamp((n - 0.8) * 5, 0.0, 1.0);
    return rgb(star, star, 0.9 * star + 0.05);
}

uint32_t heightGradient(const Vec3& d) { return rgb(0.3 + 0.2 * d.y, 0.5 + 0.3 * d.y, 0.7 + 0.3 * d.y); }

uint32_t flatSky(const Vec3&) { return 0x4070A0; }


using Faces = std::array<Picture, FACE_COUNT>;

// Each face softened on its own, a 3 x 3 box clamped at its border, as a per-face resize or
// filter leaves it: the rows either side of an edge no longer see each other.
Faces softenedApart(const Faces& faces)
{
    Faces soft = faces;
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const Picture& in = faces[face];
        for (int32_t y = 0; y < in.height; ++y)
            for (int32_t x = 0; x < in.width; ++x) {
                uint32_t sum[3] = {}, count = 0;
                for (int32_t v = std::max(0, y - 1); v <= std::min(in.height - 1, y + 1); ++v)
                    for (int32_t u = std::max(0, x - 1); u <= std::min(in.width - 1, x + 1); ++u, ++count)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += pictureAt(in, u, v) >> (16 - 8 * c) & 0xFF;
                setPictureAt(soft[face], x, y, sum[0] / count << 16 | sum[1] / count << 8 | sum[2] / count);
            }
    }
    return soft;
}

// Skies are slow enough to paint that each is painted once per run.
const Faces& sky(const std::string& kind)
{
    static std::map<std::string, Faces> painted;
    auto found = painted.find(kind);
    if (found != painted.end())
        return found->second;
    Faces faces;
    if (kind == "photographic_softened") {
        faces = softenedApart(sky("photographic"));
    } else if (kind == "test") {
        for (int face = 0; face < FACE_COUNT; ++face)
            faces[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), FACE_SIZE_HERE);
    } else {
        const std::map<std::string, SkyByDirection> kinds = {
            {"photographic", photographicSky}, {"busy", busySky},  {"stars", starfield},
            {"gradient", heightGradient},      {"flat", flatSky},
        };
        faces = paintSky(kinds.at(kind), FACE_SIZE_HERE);
    }
    return painted.emplace(kind, std::move(faces)).first->second;
}

// What a careless export does to a face, written out here rather than borrowed from the tool.
Picture quarterTurnedClockwise(const Picture& picture)
{
    Picture turned = picture;
    const int32_t last = picture.width - 1;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            setPictureAt(turned, last - y, x, pictureAt(picture, x, y));
    return turned;
}

Picture mirroredLeftToRight(const Picture& picture)
{
    Picture mirrored = picture;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            setPictureAt(mirrored, picture.width - 1 - x, y, pictureAt(picture, x, y));
    return mirrored;
}

Picture turnedTimes(const Picture& picture, int times)
{
    Picture turned = picture;
    for (int i = 0; i < times; ++i)
        turned = quarterTurnedClockwise(turned);
    return turned;
}

struct Fault {
    const char* name;
    std::function<void(Faces&)> spoil;
    std::vector<std::string> lines;  // what check says, each up to its figures
    bool putBack = true;             // false: the pick joins as well but faces another way
};

const std::vector<Fault>& faults()
{
    static const std::vector<Fault> all = {
        {"top_quarter_turn", [](Faces& f) { f[FACE_UP] = turnedTimes(f[FACE_UP], 1); },
         {"skyup.bmp: turned a quarter turn clockwise; turning it back joins its edges"}},
        {"top_half_turn", [](Faces& f) { f[FACE_UP] = turnedTimes(f[FACE_UP], 2); },
         {"skyup.bmp: turned a half turn; turning it back joins its edges"}},
        {"bottom_quarter_turn", [](Faces& f) { f[FACE_DOWN] = turnedTimes(f[FACE_DOWN], 1); },
         {"skydn.bmp: turned a quarter turn clockwise; turning it back joins its edges"}},
        {"bottom_quarter_turn_back", [](Faces& f) { f[FACE_DOWN] = turnedTimes(f[FACE_DOWN], 3); },
         {"skydn.bmp: turned a quarter turn anticlockwise; turning it back joins its edges"}},
        {"bottom_half_turn", [](Faces& f) { f[FACE_DOWN] = turnedTimes(f[FACE_DOWN], 2); },
         {"skydn.bmp: turned a half turn; turning it back joins its edges"}},
        {"left_mirrored", [](Faces& f) { f[FACE_LEFT] = mirroredLeftToRight(f[FACE_LEFT]); },
         {"skylf.bmp: mirrored left to right; mirroring it back joins its edges"}},
        {"front_mirrored", [](Faces& f) { f[FACE_FRONT] = mirroredLeftToRight(f[FACE_FRONT]); },
         {"skyft.bmp: mirrored left to right; mirroring it back joins its edges"}},
        {"right_and_left_swapped", [](Faces& f) { std::swap(f[FACE_RIGHT], f[FACE_LEFT]); },
         {"skyrt.bmp and skylf.bmp: swapped; swapping them back joins their edges"}},
        {"front_and_back_swapped", [](Faces& f) { std::swap(f[FACE_FRONT], f[FACE_BACK]); },
         {"skyft.bmp and skybk.bmp: swapped; swapping them back joins their edges"}},
        {"all_sides_mirrored",
         [](Faces& f) {
             for (const SkyFace side : {FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK})
                 f[static_cast<size_t>(side)] = mirroredLeftToRight(f[static_cast<size_t>(side)]);
         },
         {"skyrt.bmp: mirrored left to right; mirroring it back", "skylf.bmp: mirrored left to right; mirroring it back",
          "skyft.bmp: mirrored left to right; mirroring it back",
          "skybk.bmp: mirrored left to right; mirroring it back joins its edges"}},
        {"side_quarter_turn", [](Faces& f) { f[FACE_RIGHT] = turnedTimes(f[FACE_RIGHT], 1); },
         {"skyrt.bmp: turned a quarter turn clockwise; turning it back joins its edges"}},
        {"three_sides_moved_round",
         [](Faces& f) {
             const Faces was = f;
             f[FACE_RIGHT] = was[FACE_FRONT];
             f[FACE_FRONT] = was[FACE_LEFT];
             f[FACE_LEFT] = was[FACE_RIGHT];
         },
         {"skyrt.bmp, skylf.bmp and skyft.bmp: moved round; skylf.bmp's picture belongs in skyrt.bmp, skyft.bmp's "
          "belongs in skylf.bmp and skyrt.bmp's belongs in skyft.bmp; moving them back joins their edges"}},
        // Seams cannot tell which way is ahead: two turns beat four moves.
        {"all_sides_moved_round_one_place",
         [](Faces& f) {
             const Faces was = f;
             f[FACE_RIGHT] = was[FACE_BACK];
             f[FACE_FRONT] = was[FACE_RIGHT];
             f[FACE_LEFT] = was[FACE_FRONT];
             f[FACE_BACK] = was[FACE_LEFT];
         },
         {"skyup.bmp: turned a quarter turn clockwise; turning it back",
          "skydn.bmp: turned a quarter turn anticlockwise; turning it back joins its edges"},
         false},
    };
    return all;
}

// "... (seams 8.4 -> 4.2)": the text before the figures, and the figures.
struct ChangeLine {
    std::string text;
    double before = -1;
    double after = -1;
};

ChangeLine splitFigures(const std::string& line)
{
    ChangeLine split;
    const size_t open = line.rfind(" (seams ");
    if (open == std::string::npos)
        return {line};
    split.text = line.substr(0, open);
    std::sscanf(line.c_str() + open, " (seams %lf -> %lf)", &split.before, &split.after);
    return split;
}

class Seams : public ScratchFolderTest {
protected:
    // Writes the faces as BMP files into dir/name and runs skyface check there.
    Outcome check(const Faces& faces, const std::string& name) const
    {
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        for (int face = 0; face < FACE_COUNT; ++face)
            EXPECT_TRUE(writeBmp24(faces[static_cast<size_t>(face)], (folder / SKY_FACES[face].fileName).string()));
        const Outcome checked = run(dir, "check " + quoted(folder.string()));
        EXPECT_EQ(checked.err, "");
        return checked;
    }

};

// The lines after the six face lines.
std::vector<std::string> linesAfterFaces(const Outcome& checked)
{
    std::vector<std::string> all = lines(checked.out);
    EXPECT_GE(all.size(), static_cast<size_t>(FACE_COUNT)) << checked.out;
    return all.size() < FACE_COUNT ? all : std::vector<std::string>(all.begin() + FACE_COUNT, all.end());
}

// The lines that name a change; the edges that do not join come before them, each a "seams:" line.
std::vector<std::string> changeLinesOf(const std::vector<std::string>& seamLines)
{
    std::vector<std::string> changes;
    bool changeSeen = false;
    for (const std::string& line : seamLines) {
        const bool edgeLine = line.rfind("seams: ", 0) == 0 && line.find(" do not join ") != std::string::npos;
        EXPECT_FALSE(edgeLine && changeSeen) << "an edge line after a change line: " << line;
        changeSeen = changeSeen || !edgeLine;
        if (!edgeLine)
            changes.push_back(line);
    }
    return changes;
}

// The records of a change: the edges that do not join as they are, in the table's order, then
// changes whose figures run on from the files as they are to the arrangement's.
void expectRecordsRunOn(const SeamJudgement& judgement, const Faces& faces)
{
    std::vector<const EdgeSeam*> apart;
    for (const EdgeSeam& edge : judgement.current.edges)
        if (!edge.joins)
            apart.push_back(&edge);
    ASSERT_EQ(judgement.apart.size(), apart.size());
    for (size_t i = 0; i < apart.size(); ++i) {
        const EdgeSeam& got = judgement.apart[i];
        for (size_t end = 0; end < 2; ++end) {
            EXPECT_EQ(got.faces[end], apart[i]->faces[end]);
            EXPECT_EQ(got.sides[end], apart[i]->sides[end]);
        }
        EXPECT_EQ(got.seam, apart[i]->seam);
        EXPECT_EQ(got.roughness, apart[i]->roughness);
        EXPECT_FALSE(got.joins);
    }
    ASSERT_FALSE(judgement.changes.empty());
    EXPECT_NEAR(judgement.changes.front().seamsBefore, judgement.current.seams, 1e-9);
    for (size_t i = 1; i < judgement.changes.size(); ++i)
        EXPECT_EQ(judgement.changes[i].seamsBefore, judgement.changes[i - 1].seamsAfter);
    EXPECT_NEAR(judgement.changes.back().seamsAfter, measureSeams(arranged(faces, judgement.arrangement)).seams, 1e-9);
}

TEST_F(Seams, TheCubeTableGivesTwelveEdgesUsingEverySideOfEveryFaceOnce)
{
    const SeamReport report = measureSeams(sky("test"));
    int uses[FACE_COUNT][4] = {};
    for (const EdgeSeam& edge : report.edges) {
        EXPECT_NE(edge.faces[0], edge.faces[1]);
        for (int i = 0; i < 2; ++i)
            ++uses[edge.faces[i]][edge.sides[i]];
    }
    for (int face = 0; face < FACE_COUNT; ++face)
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(uses[face][side], 1) << SKY_FACES[face].fileName << " side " << side;
}

TEST_F(Seams, CheckNamesEachMisplacedFaceAndExitsOne)
{
    for (const char* kind : {"test", "photographic"})
        for (const Fault& fault : faults()) {
            SCOPED_TRACE(std::string(kind) + " " + fault.name);
            Faces faces = sky(kind);
            fault.spoil(faces);
            const Outcome checked = check(faces, std::string(kind) + "_" + fault.name);
            EXPECT_EQ(checked.status, 1);
            const std::vector<std::string> all = linesAfterFaces(checked);
            const std::vector<std::string> got = changeLinesOf(all);
            ASSERT_EQ(got.size(), fault.lines.size()) << checked.out;
            double first = 0, last = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const ChangeLine line = splitFigures(got[i]);
                EXPECT_EQ(line.text, fault.lines[i]);
                first = i == 0 ? line.before : first;
                last = line.after;
            }
            // Clearly better: at least a third off.
            EXPECT_GT(last, 0);
            EXPECT_LE(last, first * 2 / 3) << checked.out;
        }
}

TEST_F(Seams, TheArrangementPickedPutsEveryFaceBack)
{
    for (const char* kind : {"test", "photographic", "busy", "photographic_softened"})
        for (const Fault& fault : faults()) {
            SCOPED_TRACE(std::string(kind) + " " + fault.name);
            Faces faces = sky(kind);
            fault.spoil(faces);
            const SeamJudgement judgement = judgeSeams(faces);
            EXPECT_EQ(judgement.verdict, SeamVerdict::CHANGE);
            expectRecordsRunOn(judgement, faces);
            const Faces put = arranged(faces, judgement.arrangement);
            if (!fault.putBack) {
                EXPECT_NEAR(measureSeams(put).seams, measureSeams(sky(kind)).seams, 0.01);
                continue;
            }
            for (int face = 0; face < FACE_COUNT; ++face)
                EXPECT_TRUE(put[static_cast<size_t>(face)].rgb == sky(kind)[static_cast<size_t>(face)].rgb)
                    << SKY_FACES[face].fileName;
        }
}

TEST_F(Seams, SkiesThatJoinGetNoSuggestion)
{
    for (const char* kind : {"test", "photographic", "busy", "photographic_softened"}) {
        SCOPED_TRACE(kind);
        const Outcome checked = check(sky(kind), kind);
        EXPECT_EQ(checked.status, 0);
        const std::vector<std::string> got = linesAfterFaces(checked);
        ASSERT_EQ(got.size(), 1u) << checked.out;
        EXPECT_EQ(got[0].rfind("seams: every edge joins (seams ", 0), 0u) << got[0];
        const SeamJudgement judgement = judgeSeams(sky(kind));
        EXPECT_EQ(judgement.verdict, SeamVerdict::JOIN);
        EXPECT_EQ(judgement.arrangement, Arrangement{});
    }
}

TEST_F(Seams, SkiesWithTooLittleStructureCannotTellEvenWhenAFaceIsWrong)
{
    struct Case {
        const char* kind;
        const char* fault;  // nullptr: as painted
    };
    for (const Case test : {Case{"flat", nullptr}, {"gradient", nullptr}, {"stars", nullptr}, {"flat", "top_quarter_turn"},
                            {"gradient", "right_and_left_swapped"}, {"stars", "bottom_half_turn"}, {"stars", "all_sides_mirrored"}}) {
        const std::string name = std::string(test.kind) + "_" + (test.fault != nullptr ? test.fault : "as_painted");
        SCOPED_TRACE(name);
        Faces faces = sky(test.kind);
        for (const Fault& fault : faults())
            if (test.fault != nullptr && fault.name == std::string(test.fault))
                fault.spoil(faces);
        const Outcome checked = check(faces, name);
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(linesAfterFaces(checked),
                  std::vector<std::string>{"seams: cannot tell how the faces lie: too little structure along their edges"});
    }
}

TEST_F(Seams, AFaceFromAnotherSkyShowsItsEdgesAndSuggestsNothing)
{
    Faces faces = sky("test");
    faces[FACE_FRONT] = sky("photographic")[FACE_FRONT];
    const Outcome checked = check(faces, "mixed");
    EXPECT_EQ(checked.status, 0);
    const std::vector<std::string> got = linesAfterFaces(checked);
    EXPECT_FALSE(got.empty());
    for (const std::string& line : got) {
        EXPECT_EQ(line.rfind("seams: ", 0), 0u) << line;
        EXPECT_NE(line.find("skyft.bmp"), std::string::npos) << line;
        EXPECT_NE(line.find(" edge do not join (seam "), std::string::npos) << line;
    }
}

// Each of the seven ways a square can be turned or mirrored, made texel by texel and named as the
// lines name it.
TEST_F(Seams, EveryTurnAndMirrorOfAFaceIsNamedAndUndone)
{
    // Where the texel at (x, y) of the spoilt face comes from: x, y, or counted from the far side.
    enum From { X, Y, LAST_X, LAST_Y };
    struct Case {
        const char* name;
        From sourceX, sourceY;
    };
    const Case cases[] = {
        {"turned a quarter turn clockwise", Y, LAST_X},
        {"turned a half turn", LAST_X, LAST_Y},
        {"turned a quarter turn anticlockwise", LAST_Y, X},
        {"mirrored left to right", LAST_X, Y},
        {"mirrored top to bottom", X, LAST_Y},
        {"mirrored across its top-left to bottom-right diagonal", Y, X},
        {"mirrored across its top-right to bottom-left diagonal", LAST_Y, LAST_X},
    };
    const Faces& right = sky("photographic");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Faces faces = right;
        Picture& top = faces[FACE_UP];
        for (int32_t y = 0; y < top.height; ++y)
            for (int32_t x = 0; x < top.width; ++x) {
                const int32_t last = top.width - 1;
                const int32_t from[4] = {x, y, last - x, last - y};
                setPictureAt(top, x, y, pictureAt(right[FACE_UP], from[test.sourceX], from[test.sourceY]));
            }
        const SeamJudgement judgement = judgeSeams(faces);
        ASSERT_EQ(judgement.changes.size(), 1u);
        const bool turned = std::string(test.name).rfind("turned", 0) == 0;
        EXPECT_EQ(judgement.changes[0].kind, turned ? ChangeKind::TURNED : ChangeKind::MIRRORED);
        EXPECT_EQ(judgement.changes[0].files, std::vector<SkyFace>{FACE_UP});
        EXPECT_EQ(orientationName(judgement.changes[0].found), test.name);
        const std::vector<std::string> changes = changeLinesOf(seamLines(judgement));
        ASSERT_EQ(changes.size(), 1u);
        const std::string undo = turned ? "turning" : "mirroring";
        EXPECT_EQ(splitFigures(changes[0]).text, "skyup.bmp: " + std::string(test.name) + "; " + undo + " it back joins its edges");
        EXPECT_TRUE(arranged(faces, judgement.arrangement)[FACE_UP].rgb == right[FACE_UP].rgb);
    }
}

TEST_F(Seams, PicturesThatAreNotSixSquaresOfOneSizeAreNotMeasured)
{
    const Faces& good = sky("flat");
    struct Case {
        const char* name;
        SkyFace face;
        Picture picture;
    };
    const Case cases[] = {
        {"smaller", FACE_LEFT, makePicture(256, 256, 0x4070A0)},
        {"not_square", FACE_UP, makePicture(512, 511, 0x4070A0)},
        {"empty", FACE_BACK, Picture{}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Faces faces = good;
        faces[static_cast<size_t>(test.face)] = test.picture;
        EXPECT_FALSE(measurable(faces));
        const SeamJudgement judgement = judgeSeams(faces);
        EXPECT_EQ(judgement.verdict, SeamVerdict::NOT_MEASURED);
        EXPECT_EQ(judgement.arrangement, Arrangement{});
        EXPECT_TRUE(judgement.apart.empty() && judgement.changes.empty() && judgement.unseen.empty());
        EXPECT_EQ(seamLines(judgement), std::vector<std::string>{"seams: not measured: the faces are not squares of one size"});
    }
    EXPECT_TRUE(measurable(good));
}

TEST_F(Seams, FacesThatDoNotLoadWholeAreNotMeasured)
{
    Faces faces = sky("test");
    faces[FACE_UP] = turnedTimes(faces[FACE_UP], 1);
    const fs::path folder = dir / "missing";
    fs::create_directories(folder);
    for (int face = 0; face < FACE_COUNT; ++face) {
        if (face != FACE_BACK) {
            ASSERT_TRUE(writeBmp24(faces[static_cast<size_t>(face)], (folder / SKY_FACES[face].fileName).string()));
        }
    }
    const Outcome checked = run(dir, "check " + quoted(folder.string()));
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(linesAfterFaces(checked), std::vector<std::string>{"seams: not measured until every face loads whole"});
}

}  // namespace
