#include "seams/edge_costs.h"

#include "seams/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Texel k of a side, read clockwise, depth rows in from the border.
uint32_t sideTexel(const Picture& picture, PictureSide side, int32_t k, int32_t depth)
{
    const int32_t last = picture.width - 1;
    switch (side) {
    case SIDE_TOP: return pictureAt(picture, k, depth);
    case SIDE_RIGHT: return pictureAt(picture, last - depth, k);
    case SIDE_BOTTOM: return pictureAt(picture, last - k, last - depth);
    case SIDE_LEFT: return pictureAt(picture, depth, last - k);
    }
    return 0;
}

// The mean of the three channels' differences, written out channel by channel: the compiler kept
// the loop over them a loop, and seams_bench measured the costs a fifth slower for it.
double texelDifference(uint32_t a, uint32_t b)
{
    const auto channel = [a, b](int shift) {
        return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    };
    return (channel(0) + channel(8) + channel(16)) / 3.0;
}

struct SideRows {
    std::vector<uint32_t> outer;  // the texels along the side
    std::vector<double> inside;   // each one's difference from the texel a row further in
};

SideRows sideRows(const Picture& face, PictureSide side)
{
    SideRows rows;
    for (int32_t k = 0; k < face.width; ++k) {
        rows.outer.push_back(sideTexel(face, side, k, 0));
        rows.inside.push_back(texelDifference(rows.outer.back(), sideTexel(face, side, k, 1)));
    }
    return rows;
}

// Texel by texel, how far the colour difference across the edge exceeds the difference between
// the first and second rows inside the two faces; the root mean square of that. A line running
// along the edge differs from the next row in and is no seam; a line that stops at the edge is,
// however thin.
double seamCost(const SideRows& a, const SideRows& b, bool flip)
{
    double sum = 0;
    const size_t n = a.outer.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t j = flip ? n - 1 - k : k;
        const double excess = std::max(0.0, texelDifference(a.outer[k], b.outer[j]) - (a.inside[k] + b.inside[j]) / 2);
        sum += excess * excess;
    }
    return n == 0 ? 0 : std::sqrt(sum / static_cast<double>(n));
}

}  // namespace

EdgeCosts::EdgeCosts(const std::array<Picture, FACE_COUNT>& faces)
{
    const int32_t size = faces[0].width;
    std::array<SideRows, SLOTS> rows;
    for (int32_t file = 0; file < FACE_COUNT; ++file)
        for (int32_t side = 0; side < SIDES; ++side) {
            const size_t at = static_cast<size_t>(file * SIDES + side);
            rows[at] = sideRows(faces[static_cast<size_t>(file)], static_cast<PictureSide>(side));
            double sum = 0;
            for (const double inside : rows[at].inside)
                sum += inside;
            roughness_[at] = sum / size;
        }
    for (size_t a = 0; a < SLOTS; ++a)
        for (size_t b = a; b < SLOTS; ++b)
            for (size_t flip = 0; flip < 2; ++flip) {
                const double cost = seamCost(rows[a], rows[b], flip == 1);
                costs_[(a * SLOTS + b) * 2 + flip] = cost;
                costs_[(b * SLOTS + a) * 2 + flip] = cost;
            }
}

double EdgeCosts::meanRoughness() const
{
    double sum = 0;
    for (const double r : roughness_)
        sum += r;
    return sum / static_cast<double>(roughness_.size());
}

double arrangementFigure(const EdgeCosts& costs, const Arrangement& arrangement)
{
    double sum = 0;
    for (const CubeEdge& edge : cubeEdges())
        sum += costs.edgeSeam(edge, arrangement.source.data(), arrangement.orientation.data());
    return sum / CUBE_EDGES;
}

SeamReport seamReport(const EdgeCosts& costs, const Arrangement& arrangement)
{
    SeamReport result{};
    for (size_t i = 0; i < CUBE_EDGES; ++i) {
        const CubeEdge& edge = cubeEdges()[i];
        EdgeSeam& seam = result.edges[i];
        seam.faces[0] = edge.faces[0];
        seam.faces[1] = edge.faces[1];
        seam.sides[0] = edge.sides[0];
        seam.sides[1] = edge.sides[1];
        seam.seam = costs.edgeSeam(edge, arrangement.source.data(), arrangement.orientation.data());
        seam.roughness = costs.edgeRoughness(edge, arrangement.source.data(), arrangement.orientation.data());
        seam.joins = seamJoins(seam.seam, seam.roughness);
        result.seams += seam.seam / CUBE_EDGES;
        result.roughness += seam.roughness / CUBE_EDGES;
    }
    return result;
}
