#include "layouts/cell_layouts.h"

#include "layouts/engine_families.h"

#include <algorithm>

namespace {

constexpr Vec3 negated(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

// Turning right from the start by a quarter turn k times looks along heading(k).
Vec3 heading(int32_t quarterTurns)
{
    const Vec3 ahead = vectorOf(AHEAD_AT_START);
    const Vec3 right = vectorOf(RIGHT_AT_START);
    const Vec3 headings[4] = {ahead, right, negated(ahead), negated(right)};
    return headings[quarterTurns & 3];
}

const Vec3 UP = vectorOf(WORLD_UP);
const Vec3 DOWN = negated(UP);

// The side faces in a strip turning right from the one ahead at start; above the first the view
// straight up (its top the way behind), below it the view straight down.
CellLayout cross()
{
    return {"cross", "a 4 x 3 cross", 4, 3,
            {{{0, 1, heading(0), heading(1), UP},
              {1, 1, heading(1), heading(2), UP},
              {2, 1, heading(2), heading(3), UP},
              {3, 1, heading(3), heading(0), UP},
              {0, 0, UP, heading(1), negated(heading(0))},
              {0, 2, DOWN, heading(1), heading(0)}}}};
}

// Left, ahead and right across the middle of the upper rows, the view up above ahead and down
// below it as the 4 x 3 cross draws them, and behind below down, a half turn round so that it
// joins the bottom of the view down.
CellLayout verticalCross()
{
    return {"vcross", "a 3 x 4 cross", 3, 4,
            {{{0, 1, heading(3), heading(0), UP},
              {1, 1, heading(0), heading(1), UP},
              {2, 1, heading(1), heading(2), UP},
              {1, 0, UP, heading(1), negated(heading(0))},
              {1, 2, DOWN, heading(1), heading(0)},
              {1, 3, heading(2), heading(1), DOWN}}}};
}

// The cube-map family's six files in their order, row by row, each cell as its file.
CellLayout cubeMapCells(const char* name, const char* what, int32_t columns, int32_t rows)
{
    CellLayout layout{name, what, columns, rows, {}};
    const EngineFamily& family = cubeMapFamily();
    for (int32_t file = 0; file < FACE_COUNT; ++file) {
        const EngineFile& geometry = family.files[file];
        layout.cells[static_cast<size_t>(file)] = {file % columns, file / columns, engineToViewer(family, geometry.centre),
                                                   engineToViewer(family, geometry.right), engineToViewer(family, geometry.up)};
    }
    return layout;
}

}  // namespace

const std::vector<CellLayout>& cellLayouts()
{
    static const std::vector<CellLayout> layouts = {
        cross(),
        verticalCross(),
        cubeMapCells("hstrip", "a strip of six across", 6, 1),
        cubeMapCells("vstrip", "a strip of six down", 1, 6),
        cubeMapCells("grid3x2", "a 3 x 2 grid", 3, 2),
        cubeMapCells("grid2x3", "a 2 x 3 grid", 2, 3),
    };
    return layouts;
}

const CellLayout& crossLayout() { return cellLayouts().front(); }

const CellLayout* cellLayoutNamed(const std::string& name)
{
    for (const CellLayout& layout : cellLayouts())
        if (layout.name == name)
            return &layout;
    return nullptr;
}

const CellLayout* cellLayoutShaped(int32_t width, int32_t height)
{
    for (const CellLayout& layout : cellLayouts())
        if (static_cast<int64_t>(width) * layout.rows == static_cast<int64_t>(height) * layout.columns)
            return &layout;
    return nullptr;
}

bool fitsCells(const CellLayout& layout, int32_t width, int32_t height)
{
    return width % layout.columns == 0 && static_cast<int64_t>(width) * layout.rows == static_cast<int64_t>(height) * layout.columns;
}

Picture unfoldCells(const std::array<Picture, FACE_COUNT>& faces, const CellLayout& layout, uint32_t background)
{
    const int32_t n = faces[0].width;
    Picture picture = makePicture(layout.columns * n, layout.rows * n, background);
    const size_t rowBytes = static_cast<size_t>(n) * 3;
    for (const PictureCell& cell : layout.cells) {
        // A cell's pixel (u, v) looks along forward + u * right + v * up, v upward: its rows run
        // down. Cell and face share one grid, so the cell is its face turned back, pixel for pixel.
        const FacePlacement placement = placePicture(cell.forward, cell.right, -1 * cell.up);
        const Picture cellPicture = oriented(faces[static_cast<size_t>(placement.face)], inverse(placement.orientation));
        for (int32_t y = 0; y < n; ++y)
            std::copy_n(cellPicture.rgb.data() + static_cast<size_t>(y) * rowBytes, rowBytes,
                        picture.rgb.data() + (static_cast<size_t>(cell.row * n + y) * static_cast<size_t>(picture.width) +
                                              static_cast<size_t>(cell.column * n)) * 3);
    }
    return picture;
}

std::string proportionsOf(const CellLayout& layout) { return std::to_string(layout.columns) + ":" + std::to_string(layout.rows); }
