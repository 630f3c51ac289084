#pragma once
// Whether the six faces join along the cube's 12 edges, and which turns, mirrors and swaps of the
// files would make them join. Edges, sides and directions along them come from SKY_CUBE. Every
// measure is set against the pictures' own roughness, so a busy sky does not read as seams; the
// rules for what counts as joining, clearly better or impossible to tell live in seams.cpp alone.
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
    double seam;       // what the colour difference across the edge exceeds the roughness by, texel
                       // by texel, as a root mean square in levels of 255
    double roughness;  // mean colour difference between the first and second rows inside each face
    bool joins;
};

struct SeamReport {
    std::array<EdgeSeam, CUBE_EDGES> edges;
    double seams;      // the edges' mean seam: the figure the lines print
    double roughness;  // the edges' mean roughness
};

// JOIN every edge joins; APART some do not and no change would help; CANNOT_TELL too little
// structure; CHANGE turning, mirroring or swapping files joins clearly better; NOT_MEASURED the
// pictures are not six squares of one size.
enum class SeamVerdict { JOIN, APART, CANNOT_TELL, CHANGE, NOT_MEASURED };

struct SeamJudgement {
    SeamVerdict verdict;
    SeamReport current;       // the files as their names place them
    Arrangement arrangement;  // what the rules pick: the files as they are unless verdict is CHANGE
    double seamsAfter;        // the figure with the arrangement applied
    std::vector<std::string> lines;  // what check prints after the face lines
};

// The faces as the arrangement places them.
std::array<Picture, FACE_COUNT> arranged(const std::array<Picture, FACE_COUNT>& faces, const Arrangement& arrangement);

// Six squares of one size, 2 or more: what the measures below need, indexed by SkyFace.
bool measurable(const std::array<Picture, FACE_COUNT>& faces);
// Each edge's seam and roughness with the files as they are (an empty report if not measurable).
SeamReport measureSeams(const std::array<Picture, FACE_COUNT>& faces);
// Searches the top and bottom in each of 8 orientations and the four sides in every order and
// orientation; the verdict, the pick and the lines follow the rules in one place. An import that
// fits applies the arrangement and prints the lines.
SeamJudgement judgeSeams(const std::array<Picture, FACE_COUNT>& faces);
// The arrangement the rules pick: the files as they are unless a change joins clearly better.
Arrangement bestArrangement(const std::array<Picture, FACE_COUNT>& faces);
// The lines check prints: the edges join, the edges that do not, the changes that would make
// them join, or that seams cannot tell.
std::vector<std::string> suggestionLines(const std::array<Picture, FACE_COUNT>& faces);
