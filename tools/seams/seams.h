#pragma once
// Whether the six faces join along the cube's 12 edges, and which turns, mirrors and swaps of the
// files would make them join. Edges, sides and directions along them come from SKY_CUBE. Every
// measure is taken in blocks a few texels wide, where resampling and encoding no longer show, and
// set against the pictures' own roughness, so a busy sky does not read as seams. The
// judgement is records; the lines a user reads are written from them by the formatter at the end.
#include "cube/orientation.h"
#include "picture/picture.h"
#include "sky/cube.h"

#include <array>
#include <string>
#include <vector>

constexpr int32_t CUBE_EDGES = 12;

// A picture side, clockwise from the top: rows and columns along it are read clockwise too.
enum PictureSide : int32_t { SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM, SIDE_LEFT };

// Where each face's picture comes from: the file (by its face) and how to turn that file's
// picture before it goes there. Indexed by SkyFace; the default keeps every file as it is.
struct Arrangement {
    std::array<SkyFace, FACE_COUNT> source = {FACE_UP, FACE_DOWN, FACE_RIGHT, FACE_LEFT, FACE_FRONT, FACE_BACK};
    std::array<Orientation, FACE_COUNT> orientation{};
    bool operator==(const Arrangement&) const = default;
};

struct EdgeSeam {
    SkyFace faces[2];
    PictureSide sides[2];
    double seam;       // what the colour difference across the edge exceeds the roughness by, block
                       // by block, as a root mean square in levels of 255
    double roughness;  // mean colour difference between the outer and inner strip of blocks inside
                       // each face
    bool joins;
};

struct SeamReport {
    std::array<EdgeSeam, CUBE_EDGES> edges;
    double seams;      // the edges' mean seam: the figure the lines print
    double roughness;  // the edges' mean roughness
};

// JOIN every edge joins; APART some do not and no change would help; CANNOT_TELL every file too
// plain to tell how it lies; CHANGE turning, mirroring or swapping files joins clearly better;
// NOT_MEASURED the pictures are not six squares of one size.
enum class SeamVerdict { JOIN, APART, CANNOT_TELL, CHANGE, NOT_MEASURED };

// What was done to the files, as the change that undoes it finds them.
enum class ChangeKind { TURNED, MIRRORED, SWAPPED, MOVED_ROUND };

// One change the arrangement makes, with the figure before it and after it.
struct SeamChange {
    ChangeKind kind;
    std::vector<SkyFace> files;  // the file turned or mirrored, the two swapped, or those moved round
    Orientation found;           // TURNED, MIRRORED: how the file's picture lies as it is
    std::vector<SkyFace> from;   // MOVED_ROUND: whose picture belongs in each of files, in turn
    double seamsBefore;
    double seamsAfter;
};

// The edges that touch none of the plain files, and their mean seam and roughness.
struct OtherEdges {
    int32_t count;
    double seams;
    double roughness;
};

struct SeamJudgement {
    SeamVerdict verdict;
    SeamReport current;                // the files as their names place them
    Arrangement arrangement;           // what the rules pick: the files as they are unless CHANGE
    std::vector<EdgeSeam> apart;       // APART, CHANGE: the edges that do not join, in table order
    std::vector<SeamChange> changes;   // CHANGE: turns file by file, then moves; the last one joins
    std::vector<SkyFace> plain;        // files too plain to tell how they lie, kept as named; all six
                                       // for CANNOT_TELL
    OtherEdges others;                 // JOIN prints these figures: every edge's when no file is plain
};

// The faces as the arrangement places them.
std::array<Picture, FACE_COUNT> arranged(const std::array<Picture, FACE_COUNT>& faces, const Arrangement& arrangement);

// Six squares of one size, 2 or more: what the measures below need, indexed by SkyFace.
bool measurable(const std::array<Picture, FACE_COUNT>& faces);
// Each edge's seam and roughness with the files as they are (an empty report if not measurable).
SeamReport measureSeams(const std::array<Picture, FACE_COUNT>& faces);
// Finds the files too plain to tell how they lie and keeps them as named; searches the others,
// the top and bottom in each of 8 orientations and the four sides in every order and
// orientation; the verdict, the pick and the records follow the rules in seams/rules.cpp. An
// import that fits applies the arrangement and prints the change lines.
SeamJudgement judgeSeams(const std::array<Picture, FACE_COUNT>& faces);

// The formatter, in seam_lines.cpp: every line the seams print is written there.
// What check prints after the face lines: the files too plain to judge, the edges that do not
// join and the changes that would make them join, or the verdict's one line.
std::vector<std::string> seamLines(const SeamJudgement& judgement);
// The same less the line saying every edge joins: what import warns of.
std::vector<std::string> warningLines(const SeamJudgement& judgement);
// One line per change, in order; the last says the faces then join.
std::vector<std::string> changeLines(const std::vector<SeamChange>& changes);
// What check prints instead of judging when some face does not load whole.
std::string notMeasuredUntilWholeLine();
