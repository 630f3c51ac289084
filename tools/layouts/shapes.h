#pragma once
// The shapes a sky box comes in as one picture: a cross of 4 x 3 square cells, and an
// equirectangular panorama twice as wide as it is high. Import tells them apart by these, and
// export and the cross draw them by these.
#include <algorithm>
#include <cstdint>

constexpr int32_t CROSS_COLUMNS = 4;
constexpr int32_t CROSS_ROWS = 3;

// 4:3, as a cross is, whether or not its cells come out whole pixels.
constexpr bool hasCrossProportions(int32_t width, int32_t height)
{
    return static_cast<int64_t>(width) * CROSS_ROWS == static_cast<int64_t>(height) * CROSS_COLUMNS;
}

// 4:3 and the width divisible by 4: a grid of whole square cells.
constexpr bool isCrossGrid(int32_t width, int32_t height)
{
    return width % CROSS_COLUMNS == 0 && hasCrossProportions(width, height);
}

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
