// Seams along the cube's edges: skyface check run as a process on skies made here, each kind of
// misplaced face found and named, the arrangement it picks putting every face back, and no verdict
// where the pictures cannot tell. Every sky is coloured by direction, so it joins by construction.
#include "cube/cube_map.h"
#include "picture/picture.h"
#include "seams/seams.h"
#include "test_sky/sky_paint.h"

#include "seam_skies.h"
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

// Every sky here is painted at this size. The not-measured cases depart from it on purpose: 256 is
// smaller, and 512 by 511 is not square.
constexpr int32_t FACE_SIZE_HERE = 512;

// skyface with these arguments (shell words); its output lands in scratch.
Outcome run(const fs::path& scratch, const std::string& arguments)
{
    return runProgram(SKYFACE_PATH, arguments, scratch);
}

// Skies are slow enough to paint that each is painted once per run.
const Faces& sky(const std::string& kind)
{
    // Cached across every test in the run. References handed out stay valid when later kinds are
    // added, because std::map never moves its nodes on insertion. The recursive call for the
    // softened kind relies on this.
    static std::map<std::string, Faces> painted;
    auto found = painted.find(kind);
    if (found != painted.end())
        return found->second;
    Faces faces;
    // Paints or reuses the photographic sky first, then softens each face on its own. The rows on
    // either side of an edge then no longer see each other, while the sky still joins by
    // construction.
    if (kind == "photographic_softened") {
        faces = softenedApart(sky("photographic"));
    } else if (kind == "test") {
        // The test sky comes from paintFace, one face at a time, rather than from a
        // colour-by-direction function.
        for (int face = 0; face < FACE_COUNT; ++face)
            faces[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), FACE_SIZE_HERE);
    } else {
        // An unknown kind makes at() throw std::out_of_range rather than painting anything.
        const std::map<std::string, SkyByDirection> kinds = {
            {"photographic", photographicSky}, {"busy", busySky},  {"stars", starfield},
            {"gradient", heightGradient},      {"flat", flatSky},    {"flat_ground", flatGroundSky},
        };
        faces = paintSky(kinds.at(kind), FACE_SIZE_HERE);
    }
    // The find above failed, so emplace always inserts here. The reference returned points at the
    // stored copy, not at the local faces.
    return painted.emplace(kind, std::move(faces)).first->second;
}

struct Fault {
    const char* name;
    std::function<void(Faces&)> spoil;
    // Compared in order against the change lines check prints, after splitFigures has cut off each
    // line's figures.
    std::vector<std::string> lines;  // what check says, each up to its figures
    // When false, the arrangement is not compared texel by texel. Its seam total is compared with
    // the unspoilt sky's, within 0.01.
    bool putBack = true;             // false: the pick joins as well but faces another way
};

const std::vector<Fault>& faults()
{
    // Built once on the first call. Each spoil changes only the faces its name gives.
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
        {"right_mirrored", [](Faces& f) { f[FACE_RIGHT] = mirroredLeftToRight(f[FACE_RIGHT]); },
         {"skyrt.bmp: mirrored left to right; mirroring it back joins its edges"}},
        {"front_mirrored", [](Faces& f) { f[FACE_FRONT] = mirroredLeftToRight(f[FACE_FRONT]); },
         {"skyft.bmp: mirrored left to right; mirroring it back joins its edges"}},
        {"right_and_left_swapped", [](Faces& f) { std::swap(f[FACE_RIGHT], f[FACE_LEFT]); },
         {"skyrt.bmp and skylf.bmp: swapped; swapping them back joins their edges"}},
        {"front_and_back_swapped", [](Faces& f) { std::swap(f[FACE_FRONT], f[FACE_BACK]); },
         {"skyft.bmp and skybk.bmp: swapped; swapping them back joins their edges"}},
        {"all_sides_mirrored",
         [](Faces& f) {
             // All four sides mirrored are expected as four separate lines. Only the last of them
             // ends with "joins its edges"; the earlier ones stop at "mirroring it back".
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
             // The copy is needed because the three assignments form a cycle. Without it,
             // f[FACE_LEFT] would read f[FACE_RIGHT] after that face already held the front's
             // picture.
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
             // Right takes back's picture, front takes right's, left takes front's and back takes
             // left's. The expected answer instead turns the top clockwise and the bottom
             // anticlockwise, so putBack is false.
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
    // Left at -1 when the line has no figures or they fail to parse.
    double before = -1;
    double after = -1;
};

ChangeLine splitFigures(const std::string& line)
{
    ChangeLine split;
    const size_t open = line.rfind(" (seams ");
    // Aggregate initialisation keeps the -1 defaults, so a line without " (seams " comes back
    // whole, with no figures.
    if (open == std::string::npos)
        return {line};
    split.text = line.substr(0, open);
    // Parsing starts at the leading space of " (seams ". For example, "x (seams 8.4 -> 4.2)" gives
    // text "x", before 8.4 and after 4.2.
    std::sscanf(line.c_str() + open, " (seams %lf -> %lf)", &split.before, &split.after);
    return split;
}

class Seams : public ScratchFolderTest {
protected:
    // Writes the faces as BMP files into dir/name and runs skyface check there.
    Outcome check(const Faces& faces, const std::string& name) const
    {
        // Each sky and fault gets its own subfolder under dir, so the six file names never collide
        // between cases.
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        for (int face = 0; face < FACE_COUNT; ++face)
            EXPECT_TRUE(writeBmp24(faces[static_cast<size_t>(face)], (folder / SKY_FACES[face].fileName).string()));
        // The process runs from dir. The folder path is quoted because arguments are shell words.
        const Outcome checked = run(dir, "check " + quoted(folder.string()));
        // Check is expected to write nothing to standard error for any sky written this way.
        EXPECT_EQ(checked.err, "");
        return checked;
    }

};

// The lines after the six face lines.
std::vector<std::string> linesAfterFaces(const Outcome& checked)
{
    // The first FACE_COUNT lines are taken to be one per face. With fewer lines, everything is
    // returned and the EXPECT_GE above fails.
    std::vector<std::string> all = lines(checked.out);
    EXPECT_GE(all.size(), static_cast<size_t>(FACE_COUNT)) << checked.out;
    return all.size() < FACE_COUNT ? all : std::vector<std::string>(all.begin() + FACE_COUNT, all.end());
}

// The lines that name a change; the edges that do not join come before them, each a "seams:" line.
std::vector<std::string> changeLinesOf(const std::vector<std::string>& seamLines)
{
    // An edge line starts with "seams: " and contains " do not join ". Every other line counts as
    // a change, including other "seams:" lines such as a plain-file line.
    std::vector<std::string> changes;
    bool changeSeen = false;
    for (const std::string& line : seamLines) {
        const bool edgeLine = line.rfind("seams: ", 0) == 0 && line.find(" do not join ") != std::string::npos;
        EXPECT_FALSE(edgeLine && changeSeen) << "an edge line after a change line: " << line;
        // Once any non-edge line is seen, every later edge line fails the expectation above.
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
    // The edges that do not join, collected from the report in table order. judgement.apart must
    // match them one by one, field by field.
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
    // The first change starts from the current total within 1e-9. Each later one starts exactly
    // where the one before ended.
    EXPECT_NEAR(judgement.changes.front().seamsBefore, judgement.current.seams, 1e-9);
    for (size_t i = 1; i < judgement.changes.size(); ++i)
        EXPECT_EQ(judgement.changes[i].seamsBefore, judgement.changes[i - 1].seamsAfter);
    // The last change must end at the seam total measured afresh on the faces once the arrangement
    // is applied.
    EXPECT_NEAR(judgement.changes.back().seamsAfter, measureSeams(arranged(faces, judgement.arrangement)).seams, 1e-9);
}

TEST_F(Seams, TheCubeTableGivesTwelveEdgesUsingEverySideOfEveryFaceOnce)
{
    const SeamReport report = measureSeams(sky("test"));
    // Counts each end of each edge by face and side. There are 6 faces × 4 sides = 24 slots. Every
    // slot being used exactly once means 24 ends, so twelve edges with no side shared.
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
            // Status 1 marks a suggested change; the sky tests that give no suggestion expect 0.
            EXPECT_EQ(checked.status, 1);
            const std::vector<std::string> all = linesAfterFaces(checked);
            const std::vector<std::string> got = changeLinesOf(all);
            ASSERT_EQ(got.size(), fault.lines.size()) << checked.out;
            double first = 0, last = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const ChangeLine line = splitFigures(got[i]);
                EXPECT_EQ(line.text, fault.lines[i]);
                // first keeps only the first line's before figure, and last keeps the final line's
                // after figure. A run of changes is therefore judged from start to end; for
                // example, 8.4 down to 4.2 is a drop of 4.2.
                first = i == 0 ? line.before : first;
                last = line.after;
            }
            // Clearly better: lower by more than the measure's noise.
            EXPECT_GT(last, 0);
            EXPECT_GE(first - last, 0.3) << checked.out;
        }
}

TEST_F(Seams, TheArrangementPickedPutsEveryFaceBack)
{
    for (const char* kind : {"test", "photographic", "busy", "photographic_softened"})
        for (const Fault& fault : faults()) {
            SCOPED_TRACE(std::string(kind) + " " + fault.name);
            Faces faces = sky(kind);
            fault.spoil(faces);
            // Judged in process rather than through skyface, so the full judgement record can be
            // inspected.
            const SeamJudgement judgement = judgeSeams(faces);
            EXPECT_EQ(judgement.verdict, SeamVerdict::CHANGE);
            expectRecordsRunOn(judgement, faces);
            const Faces put = arranged(faces, judgement.arrangement);
            if (!fault.putBack) {
                // The turns chosen leave the faces pointing another way, so only the seam totals
                // can be compared.
                EXPECT_NEAR(measureSeams(put).seams, measureSeams(sky(kind)).seams, 0.01);
                continue;
            }
            // The rgb buffers are compared whole, so every texel of every face must be back as
            // painted.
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
        // Exactly one line follows the face lines, its figures left unchecked. No arrangement is
        // picked.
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
    // Both unspoilt and spoilt plain skies must give the same single cannot-tell line and exit 0.
    for (const Case test : {Case{"flat", nullptr}, {"gradient", nullptr}, {"stars", nullptr}, {"flat", "top_quarter_turn"},
                            {"gradient", "right_and_left_swapped"}, {"stars", "bottom_half_turn"}, {"stars", "all_sides_mirrored"}}) {
        const std::string name = std::string(test.kind) + "_" + (test.fault != nullptr ? test.fault : "as_painted");
        SCOPED_TRACE(name);
        Faces faces = sky(test.kind);
        // Applies the fault whose name matches. A name that matches no fault leaves the faces as
        // painted without failing.
        for (const Fault& fault : faults())
            if (test.fault != nullptr && fault.name == std::string(test.fault))
                fault.spoil(faces);
        const Outcome checked = check(faces, name);
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(linesAfterFaces(checked),
                  std::vector<std::string>{"seams: cannot tell how the faces lie: too little structure along their edges"});
    }
}

// The test sky's left face is all but the same mirrored (its hills and lines run alike from
// either end): its other changes show, so it is judged, but the mirror alone is never suggested.
TEST_F(Seams, AFaceWithOneSymmetryIsJudgedButItsUnseenChangeIsNotSuggested)
{
    Faces faces = sky("test");
    faces[FACE_LEFT] = mirroredLeftToRight(faces[FACE_LEFT]);
    const SeamJudgement mirrored = judgeSeams(faces);
    // Mirroring this face is not visible in its seams, so the sky joins, with no face named plain
    // and no arrangement.
    EXPECT_EQ(mirrored.verdict, SeamVerdict::JOIN);
    EXPECT_TRUE(mirrored.plain.empty());
    EXPECT_EQ(mirrored.arrangement, Arrangement{});

    faces = sky("test");
    // The same face given a quarter turn is found, which shows the face is judged rather than set
    // aside.
    faces[FACE_LEFT] = turnedTimes(faces[FACE_LEFT], 1);
    const SeamJudgement turned = judgeSeams(faces);
    ASSERT_EQ(turned.changes.size(), 1u);
    EXPECT_EQ(splitFigures(changeLinesOf(seamLines(turned))[0]).text,
              "skylf.bmp: turned a quarter turn clockwise; turning it back joins its edges");
}

// Import judges the faces it writes as check will: the lines that warn go to standard error with
// or without --fit, and are check's own on the folder written; what --fit changed goes to
// standard output. The sky has a flat ground, so one line always warns of it.
TEST_F(Seams, ImportWarnsAsCheckDoesAndFitSaysWhatItChanged)
{
    // The bottom face is one flat colour, and front and back are swapped, so both a plain line and
    // a swap line are expected.
    Faces faces = sky("flat_ground");
    std::swap(faces[FACE_FRONT], faces[FACE_BACK]);
    const fs::path source = dir / "source";
    fs::create_directories(source);
    for (int face = 0; face < FACE_COUNT; ++face)
        ASSERT_TRUE(writeBmp24(faces[static_cast<size_t>(face)], (source / SKY_FACES[face].fileName).string()));
    const std::string plainLine = "seams: skydn.bmp is too plain to tell how it lies";
    const std::string swapLine = "skyft.bmp and skybk.bmp: swapped; swapping them back joins their edges";

    const Outcome kept = run(dir, "import " + quoted(source.string()) + " " + quoted((dir / "kept").string()));
    EXPECT_EQ(kept.status, 0) << kept.err;
    // Without --fit, standard output holds only the face lines and every warning goes to standard
    // error.
    EXPECT_EQ(lines(kept.out).size(), static_cast<size_t>(FACE_COUNT)) << kept.out;
    const std::vector<std::string> warned = lines(kept.err);
    ASSERT_GE(warned.size(), 2u) << kept.err;
    EXPECT_EQ(warned.front(), plainLine);
    EXPECT_EQ(splitFigures(warned.back()).text, swapLine);
    // Check on the written folder still reports the swap, so the faces were written as given, and
    // its lines equal import's warnings.
    EXPECT_EQ(warned, linesAfterFaces(run(dir, "check " + quoted((dir / "kept").string()))));

    const Outcome fitted = run(dir, "import --fit " + quoted(source.string()) + " " + quoted((dir / "fitted").string()));
    EXPECT_EQ(fitted.status, 0) << fitted.err;
    const std::vector<std::string> said = lines(fitted.out);
    // With --fit, one extra output line, the swap line prefixed with "fitted: ", follows the face
    // lines.
    ASSERT_EQ(said.size(), static_cast<size_t>(FACE_COUNT + 1)) << fitted.out;
    EXPECT_EQ(splitFigures(said.back()).text, "fitted: " + swapLine);
    const std::vector<std::string> checked = linesAfterFaces(run(dir, "check " + quoted((dir / "fitted").string())));
    EXPECT_EQ(lines(fitted.err), checked);
    ASSERT_EQ(checked.size(), 1u);
    // After the swap is undone, only the plain line remains. The bottom face has 4 of the 12
    // edges, so 12 − 4 = 8 other edges join.
    EXPECT_EQ(checked[0].rfind(plainLine + "; the other 8 edges join (seams ", 0), 0u) << checked[0];
}

TEST_F(Seams, AFaceFromAnotherSkyShowsItsEdgesAndSuggestsNothing)
{
    // A front face from another sky cannot be fixed by any turn, mirror or move. Each line must be
    // an edge line naming skyft.bmp, and the exit status stays 0.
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
                // Indexed by From. With last = 511 and a quarter turn clockwise, texel (0, 0)
                // takes source (y, last − x) = (0, 511): the bottom-left corner moves to the
                // top-left.
                const int32_t from[4] = {x, y, last - x, last - y};
                // The source is read from the unspoilt right[FACE_UP], because top is overwritten
                // in place as the loop runs.
                setPictureAt(top, x, y, pictureAt(right[FACE_UP], from[test.sourceX], from[test.sourceY]));
            }
        const SeamJudgement judgement = judgeSeams(faces);
        ASSERT_EQ(judgement.changes.size(), 1u);
        // The kind is chosen by name: the three names starting "turned" expect TURNED, and the
        // four mirrors expect MIRRORED.
        const bool turned = std::string(test.name).rfind("turned", 0) == 0;
        EXPECT_EQ(judgement.changes[0].kind, turned ? ChangeKind::TURNED : ChangeKind::MIRRORED);
        EXPECT_EQ(judgement.changes[0].files, std::vector<SkyFace>{FACE_UP});
        // orientationName of the found orientation must give the case's own name, word for word.
        EXPECT_EQ(orientationName(judgement.changes[0].found), test.name);
        const std::vector<std::string> changes = changeLinesOf(seamLines(judgement));
        ASSERT_EQ(changes.size(), 1u);
        const std::string undo = turned ? "turning" : "mirroring";
        EXPECT_EQ(splitFigures(changes[0]).text, "skyup.bmp: " + std::string(test.name) + "; " + undo + " it back joins its edges");
        // Only the top face is compared, as it is the only one spoilt.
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
    // Each replacement keeps flatSky's colour, so only size or emptiness makes the set
    // unmeasurable.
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
        // A not-measured judgement names no edges, changes or plain files.
        EXPECT_TRUE(judgement.apart.empty() && judgement.changes.empty() && judgement.plain.empty());
        EXPECT_EQ(seamLines(judgement), std::vector<std::string>{"seams: not measured: the faces are not squares of one size"});
    }
    // The unspoilt set is measurable, so each failure above comes from the one replaced face.
    EXPECT_TRUE(measurable(good));
}

TEST_F(Seams, FacesThatDoNotLoadWholeAreNotMeasured)
{
    Faces faces = sky("test");
    // The top is turned, yet with one face absent no change is suggested: the single line says
    // only that measuring waits. The exit status is still 1.
    faces[FACE_UP] = turnedTimes(faces[FACE_UP], 1);
    const fs::path folder = dir / "missing";
    fs::create_directories(folder);
    for (int face = 0; face < FACE_COUNT; ++face) {
        // The back face is never written, so the folder holds five of the six files.
        if (face != FACE_BACK) {
            ASSERT_TRUE(writeBmp24(faces[static_cast<size_t>(face)], (folder / SKY_FACES[face].fileName).string()));
        }
    }
    const Outcome checked = run(dir, "check " + quoted(folder.string()));
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(linesAfterFaces(checked), std::vector<std::string>{"seams: not measured until every face loads whole"});
}

}  // namespace
