#pragma once
// The viewer's fixed parameters, in one place: the window, the projection, the mouse-look and the
// key that ends it. Written out, not derived from one another; tools, benchmarks and tests that
// must match the viewer take them from here.
#include <cstdint>

constexpr int32_t WINDOW_WIDTH = 1024;
constexpr int32_t WINDOW_HEIGHT = 768;
constexpr int32_t BITS_PER_PIXEL = 32;
// Where the cursor is held every frame; its offset from here is the frame's turn.
constexpr int32_t CENTRE_X = 512;
constexpr int32_t CENTRE_Y = 384;
constexpr double FIELD_OF_VIEW = 45.0;  // vertical, degrees
constexpr double ASPECT = 1.333333333333333;
constexpr double NEAR_PLANE = 0.1;
constexpr double FAR_PLANE = 1000.0;
constexpr int32_t DEGREES_PER_PIXEL = 1;
// The view starts one degree down, not level: the first frame has always shown it so, and
// screenshots and tests made against the viewer rely on that first picture.
constexpr int32_t START_PITCH = 1;
constexpr int32_t START_YAW = 0;
constexpr int32_t ESCAPE_SCAN_CODE = 1;  // PC keyboard numbering

// Written out above, yet bound to the window: a turn is the offset from the drawing area's middle,
// and a projection of another shape than the window's would stretch the sky.
static_assert(CENTRE_X == WINDOW_WIDTH / 2 && CENTRE_Y == WINDOW_HEIGHT / 2,
              "the cursor is held at the window's centre");
static_assert(ASPECT - static_cast<double>(WINDOW_WIDTH) / WINDOW_HEIGHT < 1e-12 &&
                  static_cast<double>(WINDOW_WIDTH) / WINDOW_HEIGHT - ASPECT < 1e-12,
              "the projection has the window's shape");
