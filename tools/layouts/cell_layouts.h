#pragma once
// Sky boxes as one picture of six square cells: the 4 x 3 cross as `skyface cross` draws it, the
// vertical cross, and the strips and grids engines and converters write, which hold the faces of a
// cube-map texture in its order (+x, -x, +y, -y, +z, -z, row by row), each cell laid out as that
// face's cube-map file is. A cell is a view from the eye, so every layout is placed and unfolded
// the same way, turns included.
#include "cube/cube_map.h"
#include "picture/picture.h"

#include <array>
#include <string>
#include <vector>

// A cell's point (u, v), both in [-1, 1], u to the right and v up, looks along
// forward + u * right + v * up.
struct PictureCell {
    int32_t column;
    int32_t row;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};

struct CellLayout {
    std::string name;         // as --layout takes it: "cross", "vcross", "hstrip", ...
    std::string what;         // "a 4 x 3 cross", for lines that name the layout
    int32_t columns;
    int32_t rows;
    std::array<PictureCell, FACE_COUNT> cells;
};

// Every layout, the 4 x 3 cross first.
const std::vector<CellLayout>& cellLayouts();
const CellLayout& crossLayout();
// The layout --layout NAME names, or null.
const CellLayout* cellLayoutNamed(const std::string& name);
// The layout whose proportions width x height has, or null (cells may be fractions of a pixel).
const CellLayout* cellLayoutShaped(int32_t width, int32_t height);
// width x height in whole square cells of the layout.
bool fitsCells(const CellLayout& layout, int32_t width, int32_t height);
// "4:3": the layout's proportions, columns to rows.
std::string proportionsOf(const CellLayout& layout);

// faces: FACE_COUNT square pictures of one size n, indexed by SkyFace. The picture is columns n x
// rows n, cells outside the layout in background.
Picture unfoldCells(const std::array<Picture, FACE_COUNT>& faces, const CellLayout& layout, uint32_t background);
