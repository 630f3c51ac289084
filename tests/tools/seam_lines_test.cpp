// The seam lines as the formatter writes them from records made here, set against README's section
// on seams: the lines it shows whole must read exactly so, and each kind of change as it names it.
#include "seams/seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// README's section on seams: its examples as blocks of lines, and its prose with line breaks and
// indents folded to single spaces, where lines quoted in backticks can be found whole.
struct ReadmeSeams {
    std::vector<std::vector<std::string>> examples;
    std::string prose;
};

ReadmeSeams readmeSeams()
{
    std::ifstream file(README_PATH);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    const size_t start = text.find("### Seams: is each face the right way round?");
    const size_t end = text.find("\n## ", start);
    EXPECT_NE(start, std::string::npos) << README_PATH;
    ReadmeSeams section;
    std::istringstream lines(start == std::string::npos ? "" : text.substr(start, end - start));
    bool inExample = false;
    for (std::string line; std::getline(lines, line);) {
        const bool exampleLine = line.rfind("    ", 0) == 0;
        if (exampleLine && !inExample)
            section.examples.emplace_back();
        if (exampleLine)
            section.examples.back().push_back(line.substr(4));
        inExample = exampleLine;
        section.prose += " " + line.substr(std::min(line.find_first_not_of(' '), line.size()));
    }
    return section;
}

EdgeSeam apartEdge(SkyFace a, PictureSide sideA, SkyFace b, PictureSide sideB, double seam, double roughness)
{
    return EdgeSeam{{a, b}, {sideA, sideB}, seam, roughness, false};
}

SeamChange change(ChangeKind kind, std::vector<SkyFace> files, double before, double after)
{
    SeamChange made{};
    made.kind = kind;
    made.files = std::move(files);
    made.seamsBefore = before;
    made.seamsAfter = after;
    return made;
}

// The formatter alone, over records made here: every kind of line reads as README shows it.
TEST(SeamLines, ReadAsTheReadmeShowsThem)
{
    const ReadmeSeams readme = readmeSeams();
    ASSERT_EQ(readme.examples.size(), 3u);

    SeamJudgement joins{};
    joins.verdict = SeamVerdict::JOIN;
    joins.current.seams = 0.74;
    joins.current.roughness = 2.79;
    EXPECT_EQ(seamLines(joins), readme.examples[0]);
    EXPECT_TRUE(warningLines(joins).empty());

    SeamJudgement swapped{};
    swapped.verdict = SeamVerdict::CHANGE;
    swapped.apart = {apartEdge(FACE_UP, SIDE_BOTTOM, FACE_RIGHT, SIDE_TOP, 4.0, 3.0),
                     apartEdge(FACE_DOWN, SIDE_TOP, FACE_RIGHT, SIDE_BOTTOM, 3.9, 1.3),
                     apartEdge(FACE_RIGHT, SIDE_RIGHT, FACE_FRONT, SIDE_LEFT, 10.1, 4.0),
                     apartEdge(FACE_RIGHT, SIDE_LEFT, FACE_BACK, SIDE_RIGHT, 14.7, 3.7),
                     apartEdge(FACE_LEFT, SIDE_LEFT, FACE_FRONT, SIDE_RIGHT, 13.9, 3.9),
                     apartEdge(FACE_LEFT, SIDE_RIGHT, FACE_BACK, SIDE_LEFT, 9.4, 4.1)};
    swapped.changes = {change(ChangeKind::SWAPPED, {FACE_RIGHT, FACE_LEFT}, 5.5, 0.7)};
    EXPECT_EQ(seamLines(swapped), readme.examples[1]);
    EXPECT_EQ(warningLines(swapped), readme.examples[1]);

    // A plain file: named with the other edges' figures when they join, alone before the edge
    // lines when some do not.
    SeamJudgement plainGround{};
    plainGround.verdict = SeamVerdict::JOIN;
    plainGround.plain = {FACE_DOWN};
    plainGround.others = OtherEdges{8, 0.3, 1.8};
    EXPECT_EQ(seamLines(plainGround), readme.examples[2]);
    EXPECT_EQ(warningLines(plainGround), readme.examples[2]);
    SeamJudgement plainApart = plainGround;
    plainApart.verdict = SeamVerdict::APART;
    plainApart.apart = {apartEdge(FACE_DOWN, SIDE_TOP, FACE_RIGHT, SIDE_BOTTOM, 15.0, 0.4)};
    const std::vector<std::string> apartLines = seamLines(plainApart);
    ASSERT_EQ(apartLines.size(), 2u);
    EXPECT_EQ(apartLines[1], "seams: skydn.bmp top edge and skyrt.bmp bottom edge do not join (seam 15.0, roughness 0.4)");

    SeamJudgement cannotTell{};
    cannotTell.verdict = SeamVerdict::CANNOT_TELL;
    cannotTell.plain = {FACE_UP, FACE_DOWN, FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK};
    const std::vector<std::string> quoted = {apartLines[0], seamLines(cannotTell).at(0), notMeasuredUntilWholeLine()};
    for (const std::string& line : quoted)
        EXPECT_NE(readme.prose.find("`" + line + "`"), std::string::npos) << line;
    EXPECT_EQ(warningLines(cannotTell), seamLines(cannotTell));

    // Several plain files, and no other edge left to judge.
    SeamJudgement plainMany = plainGround;
    plainMany.plain = {FACE_UP, FACE_DOWN};
    plainMany.others = OtherEdges{4, 0.44, 2.0};
    EXPECT_EQ(seamLines(plainMany), std::vector<std::string>{"seams: skyup.bmp and skydn.bmp are too plain to tell how they "
                                                             "lie; the other 4 edges join (seams 0.4, roughness 2.0)"});
    plainMany.plain = {FACE_UP, FACE_DOWN, FACE_RIGHT, FACE_LEFT};
    plainMany.others = OtherEdges{};
    EXPECT_EQ(seamLines(plainMany), std::vector<std::string>{"seams: skyup.bmp, skydn.bmp, skyrt.bmp and skylf.bmp are too plain "
                                                             "to tell how they lie"});

    // The other kinds of change README names by what was done to the files.
    SeamChange turned = change(ChangeKind::TURNED, {FACE_UP}, 8.4, 4.2);
    turned.found = Orientation{1, false};
    SeamChange mirrored = change(ChangeKind::MIRRORED, {FACE_LEFT}, 4.2, 3);
    mirrored.found = Orientation{0, true};
    SeamChange movedRound = change(ChangeKind::MOVED_ROUND, {FACE_RIGHT, FACE_LEFT, FACE_FRONT}, 3, 0.8);
    movedRound.from = {FACE_LEFT, FACE_FRONT, FACE_RIGHT};
    EXPECT_EQ(changeLines({turned, mirrored, movedRound}),
              (std::vector<std::string>{
                  "skyup.bmp: turned a quarter turn clockwise; turning it back (seams 8.4 -> 4.2)",
                  "skylf.bmp: mirrored left to right; mirroring it back (seams 4.2 -> 3.0)",
                  "skyrt.bmp, skylf.bmp and skyft.bmp: moved round; skylf.bmp's picture belongs in skyrt.bmp, skyft.bmp's "
                  "belongs in skylf.bmp and skyrt.bmp's belongs in skyft.bmp; moving them back joins their edges (seams 3.0 -> 0.8)",
              }));
    for (const char* named : {"`turned a quarter turn clockwise`", "`mirrored left to right`", "`moved round`"})
        EXPECT_NE(readme.prose.find(named), std::string::npos) << named;

    // The not-measured verdict README does not show, and says nothing on import.
    SeamJudgement notMeasured{};
    notMeasured.verdict = SeamVerdict::NOT_MEASURED;
    EXPECT_EQ(seamLines(notMeasured), std::vector<std::string>{"seams: not measured: the faces are not squares of one size"});
    EXPECT_TRUE(warningLines(notMeasured).empty());
}

}  // namespace
