#include "seams/cube_edges.h"

#include <cstdlib>

namespace {

// The picture side through two corners given as texture coordinates.
PictureSide sideThrough(const SkyVertex& a, const SkyVertex& b)
{
    if (a.t == 1 && b.t == 1)
        return SIDE_TOP;
    if (a.s == 1 && b.s == 1)
        return SIDE_RIGHT;
    if (a.t == 0 && b.t == 0)
        return SIDE_BOTTOM;
    return SIDE_LEFT;
}

// True when the corner is where a clockwise reading of the side starts.
bool startsSide(PictureSide side, const SkyVertex& corner)
{
    switch (side) {
    case SIDE_TOP: return corner.s == 0;
    case SIDE_RIGHT: return corner.t == 1;
    case SIDE_BOTTOM: return corner.s == 1;
    case SIDE_LEFT: return corner.t == 0;
    }
    return false;
}

std::array<CubeEdge, CUBE_EDGES> findEdges()
{
    std::array<CubeEdge, CUBE_EDGES> edges{};
    size_t found = 0;
    for (int a = 0; a < FACE_COUNT; ++a)
        for (int b = a + 1; b < FACE_COUNT; ++b) {
            // Corners of a and b at the same position, as (corner of a, corner of b) pairs.
            const SkyVertex* shared[2][2] = {};
            int count = 0;
            for (const SkyVertex& va : SKY_CUBE[a])
                for (const SkyVertex& vb : SKY_CUBE[b])
                    if (va.x == vb.x && va.y == vb.y && va.z == vb.z && count < 2) {
                        shared[count][0] = &va;
                        shared[count][1] = &vb;
                        ++count;
                    }
            if (count != 2)
                continue;
            if (found == edges.size())
                std::abort();  // a cube has twelve edges; more means a broken table
            CubeEdge& edge = edges[found++];
            edge.faces[0] = static_cast<SkyFace>(a);
            edge.faces[1] = static_cast<SkyFace>(b);
            edge.sides[0] = sideThrough(*shared[0][0], *shared[1][0]);
            edge.sides[1] = sideThrough(*shared[0][1], *shared[1][1]);
            edge.reversed = startsSide(edge.sides[0], *shared[0][0]) != startsSide(edge.sides[1], *shared[0][1]);
        }
    if (found != edges.size())
        std::abort();
    return edges;
}

}  // namespace

const std::array<CubeEdge, CUBE_EDGES>& cubeEdges()
{
    static const std::array<CubeEdge, CUBE_EDGES> edges = findEdges();
    return edges;
}
