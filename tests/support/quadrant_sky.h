#pragma once
// The quadrant test sky: each face's picture in four flat quadrants whose colours no other quadrant
// of any face has, so that any pixel of a frame tells which face was drawn there and which way up.
// The OpenGL tests and the end-to-end tests both show it.
#include "sky/cube.h"

#include <array>
#include <cstdint>
#include <vector>

using Rgb = std::array<int32_t, 3>;

// Quadrant 0 is the picture's top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
constexpr int32_t QUADRANTS = 4;

// Three levels per channel, far apart, so that even a blurred sample cannot pass for another
// colour; magenta, what a missing face shows, is left out.
inline Rgb quadrantColour(int32_t face, int32_t quadrant)
{
    static const std::vector<Rgb> palette = [] {
        constexpr int32_t LEVELS[3] = {0x10, 0x80, 0xF0};
        std::vector<Rgb> colours;
        for (int32_t r : LEVELS)
            for (int32_t g : LEVELS)
                for (int32_t b : LEVELS)
                    if (!(r == 0xF0 && g == 0x10 && b == 0xF0))
                        colours.push_back({r, g, b});
        return colours;
    }();
    return palette[static_cast<size_t>(face * QUADRANTS + quadrant)];
}

// The quadrant of texture coordinate (s, t): s = 0 is the picture's left edge, t = 1 its top.
inline int32_t quadrantAt(double s, double t) { return (t > 0.5 ? 0 : 2) + (s < 0.5 ? 0 : 1); }

// The quadrant of pixel (x, y), y from the top, of a size x size picture.
inline int32_t quadrantOfPixel(int32_t x, int32_t y, int32_t size) { return (y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1); }

inline uint32_t rgbWord(const Rgb& colour)
{
    return static_cast<uint32_t>(colour[0] << 16 | colour[1] << 8 | colour[2]);
}
