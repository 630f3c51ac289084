// skyface import and export --family: each engine's six files made from the test sky by the
// mapping read from that engine's code and written here as a table of its own (which file lands on
// which of the viewer's faces, turned or mirrored how), not from the importer's geometry. The test
// sky marks direction and hand on every face (the gold line straight ahead at start, the rose line
// to the right, the sun ahead and high), so a face that lands turned, mirrored or on the wrong side
// cannot come back exact.
#include "cube/orientation.h"
#include "decoders/face_load.h"
#include "decoders/picture_read.h"
#include "picture/writers.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "test_sky/sky_paint.h"
#include "texture/face_image.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What turns the engine's file into the viewer's face: mirrored left to right first, then turned
// clockwise by quarter turns.
constexpr Orientation NONE{0, false};
constexpr Orientation QUARTER_CLOCKWISE{1, false};
constexpr Orientation HALF{2, false};
constexpr Orientation QUARTER_ANTICLOCKWISE{3, false};
constexpr Orientation MIRRORED{0, true};
constexpr Orientation MIRRORED_HALF{2, true};

struct FileOnFace {
    const char* fileName;
    SkyFace face;
    Orientation toFace;
};

struct FamilyCase {
    const char* family;
    std::array<FileOnFace, FACE_COUNT> files;
};

// Each engine with the face its camera sees first straight ahead.
const FamilyCase FAMILY_CASES[] = {
    {"quake",  // yaw 0 looks at rt
     {{{"sky_rt.tga", FACE_BACK, NONE},
       {"sky_ft.tga", FACE_RIGHT, NONE},
       {"sky_lf.tga", FACE_FRONT, NONE},
       {"sky_bk.tga", FACE_LEFT, NONE},
       {"sky_up.tga", FACE_UP, QUARTER_CLOCKWISE},
       {"sky_dn.tga", FACE_DOWN, QUARTER_ANTICLOCKWISE}}}},
    {"redeclipse",  // yaw 0 looks at ft
     {{{"sky_ft.png", FACE_BACK, NONE},
       {"sky_lf.png", FACE_RIGHT, NONE},
       {"sky_bk.png", FACE_FRONT, NONE},
       {"sky_rt.png", FACE_LEFT, NONE},
       {"sky_up.png", FACE_UP, HALF},
       {"sky_dn.png", FACE_DOWN, HALF}}}},
    {"sauerbraten",  // yaw 0 looks at bk, through a camera that mirrors the world
     {{{"sky_bk.png", FACE_BACK, MIRRORED},
       {"sky_lf.png", FACE_RIGHT, MIRRORED},
       {"sky_ft.png", FACE_FRONT, MIRRORED},
       {"sky_rt.png", FACE_LEFT, MIRRORED},
       {"sky_up.png", FACE_UP, MIRRORED_HALF},
       {"sky_dn.png", FACE_DOWN, MIRRORED_HALF}}}},
    {"irrlicht",  // the camera's first target is back
     {{{"sky_back.png", FACE_BACK, NONE},
       {"sky_left.png", FACE_RIGHT, NONE},
       {"sky_front.png", FACE_FRONT, NONE},
       {"sky_right.png", FACE_LEFT, NONE},
       {"sky_top.png", FACE_UP, NONE},
       {"sky_bottom.png", FACE_DOWN, NONE}}}},
    {"three",  // the camera looks down -z at nz
     {{{"nz.png", FACE_BACK, NONE},
       {"nx.png", FACE_RIGHT, NONE},
       {"pz.png", FACE_FRONT, NONE},
       {"px.png", FACE_LEFT, NONE},
       {"py.png", FACE_UP, QUARTER_ANTICLOCKWISE},
       {"ny.png", FACE_DOWN, QUARTER_CLOCKWISE}}}},
    {"babylon",  // the camera looks at pz
     {{{"sky_pz.png", FACE_BACK, NONE},
       {"sky_px.png", FACE_RIGHT, NONE},
       {"sky_nz.png", FACE_FRONT, NONE},
       {"sky_nx.png", FACE_LEFT, NONE},
       {"sky_py.png", FACE_UP, QUARTER_CLOCKWISE},
       {"sky_ny.png", FACE_DOWN, QUARTER_ANTICLOCKWISE}}}},
    {"ogre",  // the camera looks down -z at _fr
     {{{"sky_fr.png", FACE_BACK, NONE},
       {"sky_rt.png", FACE_RIGHT, NONE},
       {"sky_bk.png", FACE_FRONT, NONE},
       {"sky_lf.png", FACE_LEFT, NONE},
       {"sky_up.png", FACE_UP, QUARTER_CLOCKWISE},
       {"sky_dn.png", FACE_DOWN, QUARTER_ANTICLOCKWISE}}}},
};

std::array<Picture, FACE_COUNT> testSky()
{
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face)
        faces[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), FACE_SIZE);
    return faces;
}

// The engine's file: the viewer's face with the file-to-face turn undone.
Picture engineFile(const FileOnFace& file, const std::array<Picture, FACE_COUNT>& sky)
{
    return oriented(sky[static_cast<size_t>(file.face)], inverse(file.toFace));
}

class EngineFamilies : public ScratchFolderTest {
protected:
    Outcome run(const std::string& arguments) const { return runProgram(SKYFACE_PATH, arguments, dir); }

    // The six faces in folder as the viewer loads them.
    static std::array<Picture, FACE_COUNT> loaded(const fs::path& folder)
    {
        std::array<Picture, FACE_COUNT> faces;
        for (int face = 0; face < FACE_COUNT; ++face)
            faces[static_cast<size_t>(face)] = loadFace((folder / SKY_FACES[face].fileName).string()).picture;
        return faces;
    }

    // The engine's files of the test sky, as PNG whatever the engine reads (import reads any).
    fs::path writeEngineFiles(const FamilyCase& c, const std::string& name) const
    {
        const std::array<Picture, FACE_COUNT> sky = testSky();
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        for (const FileOnFace& file : c.files) {
            const std::string stem = fs::path(file.fileName).stem().string();
            EXPECT_TRUE(writePng(engineFile(file, sky), (folder / (stem + ".png")).string()));
        }
        return folder;
    }
};

TEST_F(EngineFamilies, EachEnginesFilesImportAsThatEngineShowsThem)
{
    const std::array<Picture, FACE_COUNT> sky = testSky();
    for (const FamilyCase& c : FAMILY_CASES) {
        SCOPED_TRACE(c.family);
        const fs::path source = writeEngineFiles(c, std::string("source-") + c.family);
        const fs::path out = dir / (std::string("out-") + c.family);
        const Outcome result = run("import " + quoted(source) + " " + quoted(out) + " --family " + c.family);
        ASSERT_EQ(result.status, 0) << result.err;
        // Laid as the family says, the faces join: the seams have nothing to say.
        EXPECT_EQ(result.err, "");
        const std::array<Picture, FACE_COUNT> faces = loaded(out);
        for (int face = 0; face < FACE_COUNT; ++face)
            EXPECT_TRUE(faces[static_cast<size_t>(face)].rgb == sky[static_cast<size_t>(face)].rgb) << SKY_FACES[face].name;
    }
}

TEST_F(EngineFamilies, ExportWritesTheEnginesFilesAndImportGivesTheFacesBack)
{
    const std::array<Picture, FACE_COUNT> sky = testSky();
    const fs::path viewerSky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(viewerSky)).status, 0);
    for (const FamilyCase& c : FAMILY_CASES) {
        SCOPED_TRACE(c.family);
        const fs::path files = dir / (std::string("files-") + c.family);
        const Outcome exported = run("export " + quoted(viewerSky) + " " + quoted(files) + " --family " + c.family);
        ASSERT_EQ(exported.status, 0) << exported.err;
        // Six lines for the files, then how the engine takes them.
        EXPECT_EQ(lines(exported.out).size(), size_t{FACE_COUNT + 1}) << exported.out;
        for (const FileOnFace& file : c.files) {
            const PictureRead read = readPicture((files / file.fileName).string());
            ASSERT_EQ(read.error, "") << file.fileName;
            EXPECT_TRUE(read.picture.rgb == engineFile(file, sky).rgb) << file.fileName;
        }
        const fs::path back = dir / (std::string("back-") + c.family);
        ASSERT_EQ(run("import " + quoted(files) + " " + quoted(back) + " --family " + c.family).status, 0);
        const std::array<Picture, FACE_COUNT> faces = loaded(back);
        for (int face = 0; face < FACE_COUNT; ++face)
            EXPECT_TRUE(faces[static_cast<size_t>(face)].rgb == sky[static_cast<size_t>(face)].rgb) << SKY_FACES[face].name;
    }
}

// Irrlicht's left file is drawn on the viewer's right; named for Quake, the same files lie apart.
TEST_F(EngineFamilies, FilesOfAnotherEngineAreImportedAsNamedWithAWarningNamingTheFamilyThatFits)
{
    const fs::path source = writeEngineFiles(FAMILY_CASES[3], "irrlicht-files");
    const Outcome result = run("import " + quoted(source) + " " + quoted(dir / "out") + " --family quake");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> warnings = lines(result.err);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0].rfind("seams: the files do not join as quake lays them; they join with ", 0), 0u) << result.err;
    EXPECT_NE(warnings[0].find("--family irrlicht"), std::string::npos) << result.err;
}

TEST_F(EngineFamilies, UsageErrors)
{
    const std::string sky = quoted((dir / "sky").string());
    struct Case {
        std::string arguments;
        std::string firstLine;
    };
    const Case cases[] = {
        {"import " + sky + " out --family unreal",
         "skyface import: --family takes quake, redeclipse, sauerbraten, irrlicht, three, babylon or ogre, not unreal"},
        {"import " + sky + " out --family quake --fit",
         "skyface import: --fit and --family do not go together: the family says how its files lie"},
        {"export " + sky + " out --family ogre --layout cross",
         "skyface export: --family writes the engine's six files: it takes no --layout"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.arguments;
        EXPECT_EQ(lines(outcome.err).at(0), c.firstLine);
    }
}

}  // namespace
