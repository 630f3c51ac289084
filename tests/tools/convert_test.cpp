// skyface convert: the records' lines in one table; what convert, export and generate do with
// files already at the target; a write that fails part way; and a folder of several skies at once.
#include "convert/convert.h"
#include "decoders/picture_read.h"
#include "picture/writers.h"
#include "test_sky/sky_paint.h"

#include "support/bmp_writer.h"  // writeFileBytes
#include "support/folder_snapshot.h"
#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Sky = std::array<Picture, FACE_COUNT>;

class Convert : public ScratchFolderTest {
protected:
    Outcome run(const std::string& arguments, const std::string& prefix = "") { return runProgram(SKYFACE_PATH, arguments, dir, prefix); }
};

// Paints the six faces at the given side, in the order SKY_FACES lists them, so index i of the
// result is the face that SKY_FACES[i] names.
Sky generatedSky(int32_t size)
{
    Sky sky;
    for (int face = 0; face < FACE_COUNT; ++face)
        sky[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), size);
    return sky;
}

// What the formatter says of each kind of record: the one place the lines are held.
TEST(ConvertLines, EachRecordSaysWhatWasDoneInOneLine)
{
    // Builds a square record unless it is a panorama, whose height is half its width: 8192 gives
    // the "(8192 x 4096)" of the sampled line. Column 1 and row 2 are printed counted from one, as
    // "column 2 row 3".
    const auto record = [](FaceOrigin origin, Resize resize, int32_t before) {
        FaceRecord made;
        made.origin = origin;
        made.file = origin == FaceOrigin::Panorama ? "pano.jpg" : origin == FaceOrigin::Cell ? "cross.png" : "sky_rt.png";
        made.column = 1;
        made.row = 2;
        made.widthBefore = before;
        made.heightBefore = origin == FaceOrigin::Panorama ? before / 2 : before;
        made.resize = resize;
        made.size = 512;
        return made;
    };
    // Orientation holds quarter turns clockwise and a mirror flag: 1 is a quarter turn clockwise,
    // 3 a quarter turn anticlockwise.
    const Orientation clockwise{1, false};
    const Orientation anticlockwise{3, false};
    struct LineCase {
        const char* title;
        FaceRecord record;
        Orientation written;
        std::string line;
    };
    std::vector<LineCase> cases = {
        {"copied", record(FaceOrigin::File, Resize::None, 512), {}, "from sky_rt.png: copied"},
        {"a cell", record(FaceOrigin::Cell, Resize::None, 512), {}, "from cross.png column 2 row 3: copied"},
        {"reduced", record(FaceOrigin::File, Resize::Reduced, 2048), {}, "from sky_rt.png: reduced from 2048 x 2048"},
        {"enlarged on the cube", record(FaceOrigin::File, Resize::EnlargedOnCube, 256), {}, "from sky_rt.png: enlarged from 256 x 256"},
        {"sampled", record(FaceOrigin::Panorama, Resize::Sampled, 8192), {}, "from pano.jpg: sampled from the panorama (8192 x 4096)"},
    };
    // The lambda only makes square records, so the width is narrowed afterwards to show the
    // off-square size 510 x 512.
    LineCase squared{"off square", record(FaceOrigin::File, Resize::Squared, 512), {}, "from sky_rt.png: not square (510 x 512), resized"};
    squared.record.widthBefore = 510;
    cases.push_back(squared);
    // The expected line gives the turn, the resize, the decode scale (decodedAt 4 prints as 1/4),
    // the two read notes and the library's warning, in that order.
    LineCase decoded{"decoded small, noted", record(FaceOrigin::File, Resize::Reduced, 2048), {},
                     "from sky_rt.png: turned a quarter turn clockwise, reduced from 2048 x 2048, decoded at 1/4, 16 bits to 8, "
                     "alpha dropped, extraneous bytes before a marker"};
    decoded.record.placed = clockwise;
    decoded.record.decodedAt = 4;
    decoded.record.readNotes = NOTE_SIXTEEN_BITS | NOTE_ALPHA_DROPPED;
    decoded.record.readWarnings = {"extraneous bytes before a marker"};
    cases.push_back(decoded);
    // The file's placement, one quarter turn, plus the written three quarter turns makes four
    // quarter turns, a full turn, so nothing is said beyond copied.
    LineCase undone{"a file's turn and the target's undo each other", record(FaceOrigin::File, Resize::None, 512), anticlockwise,
                    "from sky_rt.png: copied"};
    undone.record.placed = clockwise;
    cases.push_back(undone);
    // One quarter turn plus one quarter turn reports as a single half turn.
    LineCase added{"a file's turn and the target's add up", record(FaceOrigin::File, Resize::None, 512), clockwise,
                   "from sky_rt.png: turned a half turn"};
    added.record.placed = clockwise;
    cases.push_back(added);
    // A fit turn is not merged with the written turn: each one gets its own clause, with the fit
    // first.
    LineCase fitted{"fitted, then written turned", record(FaceOrigin::File, Resize::None, 512), clockwise,
                    "from sky_rt.png: copied, then turned a half turn to fit, then turned a quarter turn clockwise"};
    fitted.record.fitted = true;
    fitted.record.fitTurn = {2, false};
    cases.push_back(fitted);
    LineCase sampledTurned{"sampled, written turned", record(FaceOrigin::Panorama, Resize::Sampled, 1024), anticlockwise,
                           "from pano.jpg: sampled from the panorama (1024 x 512, tone-mapped), then turned a quarter turn anticlockwise"};
    sampledTurned.record.readNotes = NOTE_TONE_MAPPED;
    cases.push_back(sampledTurned);
    for (const LineCase& c : cases)
        EXPECT_EQ(faceText(c.record, c.written), c.line) << c.title;
}

// export, convert and generate leave what is at their target alone unless --force, naming it;
// with --force they replace all of it.
TEST_F(Convert, NothingIsOverwrittenWithoutForce)
{
    const fs::path sky = dir / "sky";
    // The generated viewer sky is the source for every case below. Forcing the first case rewrites
    // it, before the later cases take their snapshots of it.
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    const fs::path targets = dir / "targets";  // apart from the files the runs leave in dir
    // Each target already holds three bytes, "old", so a run that refused or failed leaves them
    // readable as exactly that text.
    for (const char* engine : {"exported", "converted"}) {
        fs::create_directories(targets / engine);
        writeFileBytes((targets / engine / "pz.png").string(), {'o', 'l', 'd'});
    }
    for (const char* picture : {"exported.png", "converted.png"})
        writeFileBytes((targets / picture).string(), {'o', 'l', 'd'});
    struct TakenCase {
        std::string arguments;  // without --force
        std::string err;
    };
    // A taken folder is named together with the files found in it; a taken single picture gets
    // "already there" instead.
    const TakenCase cases[] = {
        {"generate " + quoted(sky), "skyface: " + sky.string() + ": already holds skyup.bmp skydn.bmp skyrt.bmp skylf.bmp skyft.bmp skybk.bmp (--force replaces them)\n"},
        {"export " + quoted(sky) + " " + quoted(targets / "exported") + " --family three",
         "skyface: " + (targets / "exported").string() + ": already holds pz.png (--force replaces them)\n"},
        {"convert " + quoted(sky) + " " + quoted(targets / "converted") + " --layout cubemap",
         "skyface: " + (targets / "converted").string() + ": already holds pz.png (--force replaces them)\n"},
        {"convert " + quoted(sky) + " " + quoted(targets / "converted.png") + " --layout cross",
         "skyface: " + (targets / "converted.png").string() + ": already there (--force replaces it)\n"},
        {"export " + quoted(sky) + " " + quoted(targets / "exported.png") + " --layout equirect --size 256",
         "skyface: " + (targets / "exported.png").string() + ": already there (--force replaces it)\n"},
    };
    // A refusal must exit with 1, print nothing on stdout and change neither the targets nor the
    // source. The forced run of the same arguments must then succeed.
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::map<std::string, std::string> before = snapshot(targets);
        const std::map<std::string, std::string> skyBefore = snapshot(sky);
        const Outcome refused = run(c.arguments);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, c.err);
        // Compared without printing: the pictures' bytes would drown the message.
        EXPECT_TRUE(snapshot(targets) == before);
        EXPECT_TRUE(snapshot(sky) == skyBefore);
        const Outcome forced = run(c.arguments + " --force");
        EXPECT_EQ(forced.status, 0) << forced.err;
    }
    for (const char* target : {"exported/pz.png", "converted/pz.png", "exported.png", "converted.png"})
        EXPECT_NE(readText(targets / target), "old") << target;
    // Nothing left behind but the targets: no temporaries, no old files kept aside.
    EXPECT_EQ(snapshot(targets).size(), size_t{2 + 2 * FACE_COUNT + 2});
}

// A write that fails part way leaves an engine's folder byte for byte as it was: a folder where a
// later file goes makes its rename fail after the files before it are in.
TEST_F(Convert, AWriteThatFailsPartWayLeavesTheTargetAsItWas)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    const fs::path out = dir / "out";
    // A folder with a file inside sits where pz.png must go, so renaming the new pz.png into place
    // cannot succeed. This happens after files earlier in the write are already in.
    fs::create_directories(out / "pz.png");
    writeFileBytes((out / "pz.png" / "inside.txt").string(), {'i'});
    // The old px.png must come back byte for byte once the write is undone.
    writeFileBytes((out / "px.png").string(), {'o', 'l', 'd'});
    const std::map<std::string, std::string> before = snapshot(out);
    // --force is given so that the failure comes from the rename and not from the target already
    // being there.
    const Outcome failed = run("convert " + quoted(sky) + " " + quoted(out) + " --layout cubemap --force");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find((out / "pz.png").string() + ": cannot rename into place ("), std::string::npos) << failed.err;
    EXPECT_TRUE(snapshot(out) == before);
}

// --all takes every set of a folder, each into a folder of its own name; one incomplete set fails
// alone, named in the summary, and the exit status says so.
TEST_F(Convert, AllConvertsEverySetAndNamesThoseThatFail)
{
    const fs::path pack = dir / "pack";
    fs::create_directories(pack);
    const Sky sky = generatedSky(64);
    for (const char* name : {"clouds", "dusk"})
        for (int face = 0; face < FACE_COUNT; ++face)
            ASSERT_TRUE(writePng(sky[static_cast<size_t>(face)],
                                 (pack / (std::string(name) + "_" + SKY_FACES[face].shortName + ".png")).string()));
    // Storm lacks the last face in SKY_FACES order, the one the summary names as storm_bk.
    for (int face = 0; face < FACE_COUNT - 1; ++face)
        ASSERT_TRUE(writePng(sky[static_cast<size_t>(face)], (pack / (std::string("storm_") + SKY_FACES[face].shortName + ".png")).string()));
    const Outcome result = run("convert " + quoted(pack) + " " + quoted(dir / "out") + " --all --layout cross");
    // Exit status 1 because one of the three sets failed, even though the other two were written.
    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<std::string> said = lines(result.out);
    ASSERT_EQ(said.size(), size_t{4}) << result.out;
    // A cross of 64-pixel faces is four faces wide and three high: 256 x 192.
    EXPECT_EQ(said[0], "clouds: " + (dir / "out" / "clouds.png").string() + " (1 file, 256 x 192)");
    EXPECT_EQ(said[1], "dusk: " + (dir / "out" / "dusk.png").string() + " (1 file, 256 x 192)");
    // rfind with position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(said[2].rfind("storm: failed: ", 0), 0u) << said[2];
    EXPECT_NE(said[2].find("missing storm_bk"), std::string::npos) << said[2];
    EXPECT_EQ(said[3], "2 of 3 skies converted; failed: storm");
    // A default request names no family, so each cross is read as a picture of cells.
    SourceRequest back;
    for (const char* name : {"clouds", "dusk"}) {
        const SkyRead read = readSky((dir / "out" / (std::string(name) + ".png")).string(), back);
        ASSERT_EQ(read.error, "") << name;
        for (int face = 0; face < FACE_COUNT; ++face)
            EXPECT_TRUE(read.faces[static_cast<size_t>(face)].picture.rgb == sky[static_cast<size_t>(face)].rgb) << name;
    }
    // A set that fails writes no output of its own.
    EXPECT_FALSE(fs::exists(dir / "out" / "storm.png"));
}

}  // namespace
