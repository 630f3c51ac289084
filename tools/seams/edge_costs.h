#pragma once
// What every pairing of two file sides costs as a seam, either way round, found once per
// judgement from the rows along the sides: any arrangement's figure is then a sum of twelve
// look-ups. Internal to the seams room.
#include "seams/cube_edges.h"

#include <array>
#include <cstddef>

class EdgeCosts {
public:
    explicit EdgeCosts(const std::array<Picture, FACE_COUNT>& faces);

    // The seam along a cube edge when the arrangement puts these files and turns there. Inline:
    // the search's inner loop is made of it.
    double edgeSeam(const CubeEdge& edge, const SkyFace source[FACE_COUNT], const Orientation turn[FACE_COUNT]) const
    {
        size_t slot[2];
        bool backwards = edge.reversed;
        for (size_t i = 0; i < 2; ++i) {
            const Orientation orientation = turn[edge.faces[i]];
            slot[i] = static_cast<size_t>(source[edge.faces[i]] * SIDES + sourceSide(orientation, edge.sides[i]));
            backwards = backwards != orientation.mirrored;
        }
        return costs_[(slot[0] * SLOTS + slot[1]) * 2 + (backwards ? 1 : 0)];
    }

    // A file side's roughness is the same whichever way round it is read; an edge's is the mean
    // of its two sides'.
    double edgeRoughness(const CubeEdge& edge, const SkyFace source[FACE_COUNT], const Orientation turn[FACE_COUNT]) const
    {
        double sum = 0;
        for (size_t i = 0; i < 2; ++i)
            sum += roughness_[static_cast<size_t>(source[edge.faces[i]] * SIDES + sourceSide(turn[edge.faces[i]], edge.sides[i]))];
        return sum / 2;
    }

    // Every arrangement uses each file side once, so this is the roughness of any of them.
    double meanRoughness() const;

private:
    static constexpr size_t SLOTS = FACE_COUNT * SIDES;  // file sides, file by file

    std::array<double, SLOTS> roughness_{};
    std::array<double, SLOTS * SLOTS * 2> costs_{};  // by first slot, second slot, read backwards
};

// The edges' mean seam with the arrangement applied: the figure the lines print.
double arrangementFigure(const EdgeCosts& costs, const Arrangement& arrangement);
// Each edge's seam, roughness and whether it joins, with the arrangement applied.
SeamReport seamReport(const EdgeCosts& costs, const Arrangement& arrangement);
