#pragma once
// The cube's twelve edges as the face table gives them: each a pair of faces sharing two corners,
// with the corners' positions and where they lie in each face's picture. Tests that look along the
// edges for seams start here.
#include "sky/cube.h"

#include <array>
#include <vector>

struct CubeEdge {
    SkyFace faces[2];
    std::array<double, 3> ends[2];  // the shared corners' positions
    double faceEnds[2][2][2];       // [side][end]: (s, t) of that corner in the side's face
};

inline std::vector<CubeEdge> cubeEdges()
{
    const auto same = [](const SkyVertex& a, const SkyVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    std::vector<CubeEdge> edges;
    for (int32_t a = 0; a < FACE_COUNT; ++a) {
        for (int32_t b = a + 1; b < FACE_COUNT; ++b) {
            CubeEdge edge{{static_cast<SkyFace>(a), static_cast<SkyFace>(b)}, {}, {}};
            int32_t shared = 0;
            for (const SkyVertex& va : SKY_CUBE[a]) {
                for (const SkyVertex& vb : SKY_CUBE[b]) {
                    if (!same(va, vb) || shared == 2)
                        continue;
                    edge.ends[shared] = {va.x, va.y, va.z};
                    edge.faceEnds[0][shared][0] = va.s;
                    edge.faceEnds[0][shared][1] = va.t;
                    edge.faceEnds[1][shared][0] = vb.s;
                    edge.faceEnds[1][shared][1] = vb.t;
                    ++shared;
                }
            }
            if (shared == 2)
                edges.push_back(edge);
        }
    }
    return edges;
}
