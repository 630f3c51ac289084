#include "seams/edge_costs.h"

#include "seams/rules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

// Where a side's texels lie at depth rows in from the border, read clockwise: the first one's
// byte and the step in bytes from each to the next.
struct SideWalk {
    size_t first;
    std::ptrdiff_t step;
};

SideWalk sideWalk(const Picture& picture, PictureSide side, int32_t depth)
{
    const auto at = [&picture](int32_t x, int32_t y) {
        return (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
    };
    const int32_t last = picture.width - 1;
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(picture.width) * 3;
    switch (side) {
    case SIDE_TOP: return {at(0, depth), 3};
    case SIDE_RIGHT: return {at(last - depth, 0), row};
    case SIDE_BOTTOM: return {at(last, last - depth), -3};
    case SIDE_LEFT: return {at(depth, last), -row};
    }
    return {0, 0};
}

// A side is judged in blocks: ALONG_BLOCKS along it, a couple of texels each on a face of a few
// hundred, and 1/DEEP_BLOCKS of the face deep. Blur, resampling and JPEG noise live within a
// texel or two of the border and average out over a block's depth, while what makes a seam (a
// horizon, a cloud, a line that stops) runs on for many blocks.
constexpr int32_t ALONG_BLOCKS = 256;
constexpr int32_t DEEP_BLOCKS = 64;

// A block's mean colour, channel by channel, in levels of 255.
struct Block {
    double channel[3] = {};
};

// The mean of the three channels' differences.
double blockDifference(const Block& a, const Block& b)
{
    return (std::abs(a.channel[0] - b.channel[0]) + std::abs(a.channel[1] - b.channel[1]) +
            std::abs(a.channel[2] - b.channel[2])) / 3;
}

Block mixed(const Block& a, const Block& b, double shareOfB)
{
    Block mix;
    for (size_t c = 0; c < 3; ++c)
        mix.channel[c] = (1 - shareOfB) * a.channel[c] + shareOfB * b.channel[c];
    return mix;
}

// How much of texel i (covering i to i + 1) lies between lo and hi.
double overlap(int32_t i, double lo, double hi)
{
    return std::max(0.0, std::min(i + 1.0, hi) - std::max(static_cast<double>(i), lo));
}

// The blocks along a side, read clockwise: the outer strip (a block's depth in from the border)
// and the inner one behind it. Blocks may cut texels, so that a side read backwards gives the
// same blocks in reverse order, whatever the face size.
struct SideBlocks {
    std::vector<Block> outer, inner;
    std::vector<double> change;     // outer to inner, block by block
    std::vector<double> reach;      // the largest change at the block or either neighbour
    std::vector<Block> shifted[2];  // the outer blocks a texel back and a texel on along the side
};

// The two strips, each summed over its depth texel by texel along the side, then over blocks.
void stripBlocks(const Picture& face, PictureSide side, int32_t blocks, double deep, SideBlocks& result)
{
    const int32_t size = face.width;
    const double wide = static_cast<double>(size) / blocks;
    const int32_t depth = std::min(size, static_cast<int32_t>(std::ceil(2 * deep)));
    std::vector<Block> strip[2] = {std::vector<Block>(static_cast<size_t>(size)), std::vector<Block>(static_cast<size_t>(size))};
    for (int32_t d = 0; d < depth; ++d) {
        const double weight[2] = {overlap(d, 0, deep), overlap(d, deep, 2 * deep)};
        const SideWalk walk = sideWalk(face, side, d);
        // Most rows lie in one strip only; the other's weight is 0 and would add nothing.
        for (size_t s = 0; s < 2; ++s) {
            if (weight[s] == 0)
                continue;
            const uint8_t* first = face.rgb.data() + walk.first;
            for (size_t i = 0; i < static_cast<size_t>(size); ++i) {
                const uint8_t* texel = first + static_cast<std::ptrdiff_t>(i) * walk.step;
                for (size_t c = 0; c < 3; ++c)
                    strip[s][i].channel[c] += weight[s] * texel[c];
            }
        }
    }
    std::vector<Block>* out[2] = {&result.outer, &result.inner};
    for (std::vector<Block>* blocksOut : out)
        blocksOut->assign(static_cast<size_t>(blocks), Block{});
    for (int32_t k = 0; k < blocks; ++k) {
        const double lo = k * wide, hi = (k + 1) * wide;
        for (int32_t i = static_cast<int32_t>(lo); i < std::min(size, static_cast<int32_t>(std::ceil(hi))); ++i) {
            const double weight = overlap(i, lo, hi) / (wide * deep);
            for (size_t s = 0; s < 2; ++s)
                for (size_t c = 0; c < 3; ++c)
                    (*out[s])[static_cast<size_t>(k)].channel[c] += weight * strip[s][static_cast<size_t>(i)].channel[c];
        }
    }
}

SideBlocks sideBlocks(const Picture& face, PictureSide side, int32_t blocks, double deep)
{
    SideBlocks result;
    stripBlocks(face, side, blocks, deep, result);
    const size_t n = result.outer.size();
    // A texel's shift: a sharp feature can land a texel apart either side of an edge when each
    // face was sampled on its own.
    const double share = std::min(1.0, blocks / static_cast<double>(face.width));
    for (size_t k = 0; k < n; ++k) {
        result.shifted[0].push_back(mixed(result.outer[k], result.outer[k == 0 ? k : k - 1], share));
        result.shifted[1].push_back(mixed(result.outer[k], result.outer[k + 1 == n ? k : k + 1], share));
        result.change.push_back(blockDifference(result.outer[k], result.inner[k]));
    }
    for (size_t k = 0; k < n; ++k)
        result.reach.push_back(std::max({result.change[k], result.change[k == 0 ? k : k - 1], result.change[k + 1 == n ? k : k + 1]}));
    return result;
}

// Block by block, how far the colour difference across the edge (the least of the block and the
// block a texel either way) exceeds the change from outer to inner strip in the two faces (the
// largest at the block or a neighbour, so that a feature crossing the edge at a slant is no seam);
// the root mean square of that. A right edge continues the pictures' own change from strip to
// strip; a wrong one jumps.
double seamCost(const SideBlocks& a, const SideBlocks& b, bool flip)
{
    double sum = 0;
    const size_t n = a.outer.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t j = flip ? n - 1 - k : k;
        const double inside = (a.reach[k] + b.reach[j]) / 2;
        // Either side shifted, so that the cost is the same whichever face comes first.
        const double across = std::min({blockDifference(a.outer[k], b.outer[j]), blockDifference(a.outer[k], b.shifted[0][j]),
                                         blockDifference(a.outer[k], b.shifted[1][j]), blockDifference(a.shifted[0][k], b.outer[j]),
                                         blockDifference(a.shifted[1][k], b.outer[j])});
        const double excess = std::max(0.0, across - inside);
        sum += excess * excess;
    }
    return n == 0 ? 0 : std::sqrt(sum / static_cast<double>(n));
}

}  // namespace

EdgeCosts::EdgeCosts(const std::array<Picture, FACE_COUNT>& faces)
{
    const int32_t size = faces[0].width;
    const int32_t blocks = std::min(size, ALONG_BLOCKS);
    const double deep = static_cast<double>(size) / std::min(size, DEEP_BLOCKS);
    std::array<SideBlocks, SLOTS> rows;
    for (int32_t file = 0; file < FACE_COUNT; ++file)
        for (int32_t side = 0; side < SIDES; ++side) {
            const size_t at = static_cast<size_t>(file * SIDES + side);
            rows[at] = sideBlocks(faces[static_cast<size_t>(file)], static_cast<PictureSide>(side), blocks, deep);
            double sum = 0;
            for (const double change : rows[at].change)
                sum += change;
            roughness_[at] = sum / blocks;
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
