#pragma once
// The little arithmetic every resampling loop shares: where a pixel's bytes are, and a float
// level back to a byte. Inline, as the hot loops take them at every pixel. Internal to the
// resampling room.
#include <algorithm>
#include <cstddef>
#include <cstdint>

inline constexpr double PI = 3.14159265358979323846;

// The first of pixel (x, y)'s three bytes in a picture width pixels wide.
inline size_t byteIndex(int32_t width, int32_t x, int32_t y)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
}

// A level in [0, 255] rounded to the nearest byte, held at the ends.
inline uint8_t rounded(float value)
{
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}
