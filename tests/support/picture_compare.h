#pragma once
// How far apart two pictures of one size are, for tests and benchmarks that hold a resampling to a
// yardstick.
#include "picture/picture.h"

#include <cstdlib>

// Levels of 255 by which two pictures of one size differ, over every channel of every texel.
inline double meanDifference(const Picture& a, const Picture& b)
{
    double total = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        total += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return a.rgb.empty() ? 0 : total / static_cast<double>(a.rgb.size());
}
