// The seam verdict on skies that look like real ones, as one table: each sky right and with a face
// turned, mirrored or two swapped, and each of those sharp, resampled, softened, halved and
// enlarged back, or saved as JPEG. Every row gives the same verdict, the same files too plain to
// judge and the same change whatever the rendering: the change that undoes the fault where it lies
// on faces with structure, and none on a sky too plain to tell.
#include "seams/seams.h"

#include "seam_skies.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t SIZE = 512;
constexpr int32_t SOURCE_SIZE = 768;  // painted larger for the resamplers to bring down

// Clouds with the front face a few levels brighter, as when each face was painted on its own.
Faces withFaintSeam(Faces faces)
{
    for (uint8_t& level : faces[FACE_FRONT].rgb)
        level = static_cast<uint8_t>(std::min(255, level + 4));
    return faces;
}

Faces painted(const std::string& kind, int32_t size)
{
    if (kind == "clouds")
        return paintSky(photographicSky, size);
    if (kind == "flat ground")
        return paintSky(flatGroundSky, size);
    if (kind == "gradient")
        return paintSky(heightGradient, size);
    if (kind == "stars")
        return paintSky(starfield, size);
    return withFaintSeam(paintSky(photographicSky, size));
}

// The renderings of a sky, by name; painted once per run.
const std::map<std::string, Faces>& renderings(const std::string& kind)
{
    static std::map<std::string, std::map<std::string, Faces>> made;
    auto found = made.find(kind);
    if (found != made.end())
        return found->second;
    const Faces sharp = painted(kind, SIZE);
    const Faces large = painted(kind, SOURCE_SIZE);
    std::map<std::string, Faces> ways = {
        {"sharp", sharp},
        {"nearest", resampledFaces(large, SIZE, Resampler::NEAREST)},
        {"bilinear", resampledFaces(large, SIZE, Resampler::BILINEAR)},
        {"area", resampledFaces(large, SIZE, Resampler::AREA)},
        {"halved and enlarged", resampledFaces(resampledFaces(sharp, SIZE / 2, Resampler::AREA), SIZE, Resampler::BILINEAR)},
        {"softened", softenedApart(sharp)},
        {"jpeg 85", jpegFaces(sharp, 85)},
    };
    return made.emplace(kind, std::move(ways)).first->second;
}

struct Fault {
    const char* name;
    void (*spoil)(Faces&);
    const char* undo;  // the change line that undoes it, up to its figures
};

const Fault RIGHT{"right", [](Faces&) {}, nullptr};
const Fault TURNED{"right face turned", [](Faces& f) { f[FACE_RIGHT] = turnedTimes(f[FACE_RIGHT], 1); },
                   "skyrt.bmp: turned a quarter turn clockwise; turning it back joins its edges"};
const Fault MIRRORED{"left face mirrored", [](Faces& f) { f[FACE_LEFT] = mirroredLeftToRight(f[FACE_LEFT]); },
                     "skylf.bmp: mirrored left to right; mirroring it back joins its edges"};
const Fault SWAPPED{"front and back swapped", [](Faces& f) { std::swap(f[FACE_FRONT], f[FACE_BACK]); },
                    "skyft.bmp and skybk.bmp: swapped; swapping them back joins their edges"};
const Fault GROUND_TURNED{"bottom turned", [](Faces& f) { f[FACE_DOWN] = turnedTimes(f[FACE_DOWN], 2); },
                          "skydn.bmp: turned a half turn; turning it back joins its edges"};

struct Row {
    const char* sky;
    Fault fault;
    SeamVerdict verdict;
    std::vector<SkyFace> plain;
    bool changed;  // the fault's change, and nothing else, is suggested
};

const std::vector<SkyFace> EVERY_FILE = {FACE_UP, FACE_DOWN, FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK};

const Row ROWS[] = {
    {"clouds", RIGHT, SeamVerdict::JOIN, {}, false},
    {"clouds", TURNED, SeamVerdict::CHANGE, {}, true},
    {"clouds", MIRRORED, SeamVerdict::CHANGE, {}, true},
    {"clouds", SWAPPED, SeamVerdict::CHANGE, {}, true},
    {"clouds", GROUND_TURNED, SeamVerdict::CHANGE, {}, true},
    // The ground is one colour: the bottom face is named and kept, the rest judged around it.
    {"flat ground", RIGHT, SeamVerdict::JOIN, {FACE_DOWN}, false},
    {"flat ground", TURNED, SeamVerdict::CHANGE, {FACE_DOWN}, true},
    {"flat ground", MIRRORED, SeamVerdict::CHANGE, {FACE_DOWN}, true},
    {"flat ground", SWAPPED, SeamVerdict::CHANGE, {FACE_DOWN}, true},
    {"flat ground", GROUND_TURNED, SeamVerdict::JOIN, {FACE_DOWN}, false},
    // Too plain everywhere: no change, whatever was done to the faces.
    {"gradient", RIGHT, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"gradient", TURNED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"gradient", MIRRORED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"gradient", SWAPPED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"gradient", GROUND_TURNED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"stars", RIGHT, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"stars", TURNED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"stars", MIRRORED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"stars", SWAPPED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    {"stars", GROUND_TURNED, SeamVerdict::CANNOT_TELL, EVERY_FILE, false},
    // The art's own seam shows as edges that do not join, and no change is asked for it.
    {"faint seam", RIGHT, SeamVerdict::APART, {}, false},
    {"faint seam", TURNED, SeamVerdict::CHANGE, {}, true},
    {"faint seam", MIRRORED, SeamVerdict::CHANGE, {}, true},
    {"faint seam", SWAPPED, SeamVerdict::CHANGE, {}, true},
    {"faint seam", GROUND_TURNED, SeamVerdict::CHANGE, {}, true},
};

// The change lines up to their figures.
std::vector<std::string> changeTexts(const SeamJudgement& judgement)
{
    std::vector<std::string> texts;
    for (const std::string& line : changeLines(judgement.changes))
        texts.push_back(line.substr(0, line.rfind(" (seams ")));
    return texts;
}

const char* verdictName(SeamVerdict verdict)
{
    switch (verdict) {
    case SeamVerdict::JOIN: return "join";
    case SeamVerdict::APART: return "apart";
    case SeamVerdict::CANNOT_TELL: return "cannot tell";
    case SeamVerdict::CHANGE: return "change";
    case SeamVerdict::NOT_MEASURED: return "not measured";
    }
    return "?";
}

TEST(SeamTable, OneVerdictAndOneChangePerSkyWhateverTheRendering)
{
    for (const Row& row : ROWS)
        for (const auto& [rendering, right] : renderings(row.sky)) {
            SCOPED_TRACE(std::string(row.sky) + ", " + row.fault.name + ", " + rendering);
            Faces faces = right;
            row.fault.spoil(faces);
            const SeamJudgement judgement = judgeSeams(faces);
            EXPECT_STREQ(verdictName(judgement.verdict), verdictName(row.verdict));
            EXPECT_EQ(judgement.plain, row.plain);
            const std::vector<std::string> expected = row.changed ? std::vector<std::string>{row.fault.undo} : std::vector<std::string>{};
            EXPECT_EQ(changeTexts(judgement), expected);
            if (row.changed) {
                const Faces put = arranged(faces, judgement.arrangement);
                for (size_t face = 0; face < FACE_COUNT; ++face)
                    EXPECT_TRUE(put[face].rgb == right[face].rgb) << SKY_FACES[face].fileName;
            } else {
                EXPECT_EQ(judgement.arrangement, Arrangement{});
            }
            // The art's own seam: only edges of the face painted apart are named.
            if (row.verdict == SeamVerdict::APART) {
                EXPECT_FALSE(judgement.apart.empty());
                for (const EdgeSeam& edge : judgement.apart)
                    EXPECT_TRUE(edge.faces[0] == FACE_FRONT || edge.faces[1] == FACE_FRONT);
            }
        }
}

}  // namespace
