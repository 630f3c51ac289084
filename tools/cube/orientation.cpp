#include "cube/orientation.h"

#include <cstddef>

namespace {

struct Point {
    int32_t x, y;
};

// Where output pixel p of a square of side last + 1 reads the source: each clockwise quarter turn
// reads the unturned picture at (y, last - x), the mirror at (last - x, y).
Point sourceOf(Point p, Orientation orientation, int32_t last)
{
    for (int32_t turn = 0; turn < (orientation.quarterTurns & 3); ++turn)
        p = {p.y, last - p.x};
    return {orientation.mirrored ? last - p.x : p.x, p.y};
}

}  // namespace

int32_t orientationIndex(Orientation orientation)
{
    return (orientation.quarterTurns & 3) + (orientation.mirrored ? 4 : 0);
}

Orientation orientationAt(int32_t index)
{
    return {index & 3, (index & 4) != 0};
}

PixelWalk pixelWalk(Orientation orientation)
{
    // Two probes on a 3 x 3 square settle the walk: the corner (0, 0) gives the flips, and the
    // step to (1, 0) moves along the source's rows unless the axes are swapped.
    constexpr int32_t LAST = 2;
    const Point origin = sourceOf({0, 0}, orientation, LAST);
    const Point step = sourceOf({1, 0}, orientation, LAST);
    return {step.y != origin.y, origin.x == LAST, origin.y == LAST};
}

Orientation orientationOf(PixelWalk walk)
{
    for (int32_t index = 0; index < ORIENTATIONS; ++index)
        if (pixelWalk(orientationAt(index)) == walk)
            return orientationAt(index);
    return {};  // unreachable: the eight walks are the eight orientations
}

Orientation inverse(Orientation orientation)
{
    // Every mirrored orientation is a reflection, its own inverse.
    return orientation.mirrored ? orientation : Orientation{(4 - orientation.quarterTurns) & 3, false};
}

Orientation composed(Orientation first, Orientation then)
{
    // Each is a turn after an optional mirror; a mirror reverses the sense of the turn made
    // before it, so then's mirror takes first's turn backwards.
    const int32_t turns = then.mirrored ? then.quarterTurns - first.quarterTurns : then.quarterTurns + first.quarterTurns;
    return {turns & 3, first.mirrored != then.mirrored};
}

Picture oriented(Picture source, Orientation orientation)
{
    const PixelWalk walk = pixelWalk(orientation);
    if (walk == PixelWalk{})
        return source;
    const int32_t width = walk.swapAxes ? source.height : source.width;
    const int32_t height = walk.swapAxes ? source.width : source.height;
    Picture out = makePicture(width, height, 0);
    // Each output row walks one source row (or column) with a fixed step, forwards or backwards.
    const std::ptrdiff_t pixelStep = 3;
    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(source.width) * 3;
    const std::ptrdiff_t alongX =
        walk.swapAxes ? (walk.flipY ? -rowStep : rowStep) : (walk.flipX ? -pixelStep : pixelStep);
    for (int32_t y = 0; y < height; ++y) {
        // The source of output (0, y).
        const int32_t a = walk.swapAxes ? (walk.flipX ? source.width - 1 - y : y) : (walk.flipX ? source.width - 1 : 0);
        const int32_t b = walk.swapAxes ? (walk.flipY ? source.height - 1 : 0) : (walk.flipY ? source.height - 1 - y : y);
        std::ptrdiff_t from = (static_cast<std::ptrdiff_t>(b) * source.width + a) * 3;
        uint8_t* to = out.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int32_t x = 0; x < width; ++x, to += 3, from += alongX) {
            to[0] = source.rgb[static_cast<size_t>(from)];
            to[1] = source.rgb[static_cast<size_t>(from) + 1];
            to[2] = source.rgb[static_cast<size_t>(from) + 2];
        }
    }
    return out;
}

std::string orientationName(Orientation orientation)
{
    static const char* const NAMES[ORIENTATIONS] = {
        "",
        "turned a quarter turn clockwise",
        "turned a half turn",
        "turned a quarter turn anticlockwise",
        "mirrored left to right",
        "mirrored across its top-right to bottom-left diagonal",
        "mirrored top to bottom",
        "mirrored across its top-left to bottom-right diagonal",
    };
    return NAMES[orientationIndex(orientation)];
}
