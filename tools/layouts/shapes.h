#pragma once
// The shape of an equirectangular panorama: twice as wide as it is high. The shapes of pictures
// of six cells (crosses, strips, grids) are their layouts' own, in cell_layouts.h.
#include <algorithm>
#include <cstdint>

// 2:1, as an equirectangular panorama is: a turn across, half a turn from top to bottom.
constexpr bool isPanoramaShape(int32_t width, int32_t height)
{
    return width == 2 * static_cast<int64_t>(height);
}

// The height of a panorama width columns wide: half the width, at least one row.
constexpr int32_t panoramaHeightFor(int32_t width)
{
    return std::max(1, width / 2);
}
