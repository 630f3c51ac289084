#pragma once
// The OpenGL context for tests that draw or make textures: the test program's main opens the
// viewer's 1024 x 768 window once, before the first test, and fails every test if it cannot.
// Link gl_test_window.cpp instead of gtest_main.
#include "main/view_parameters.h"

#include <cstdint>

constexpr int32_t GL_TEST_WIDTH = WINDOW_WIDTH;
constexpr int32_t GL_TEST_HEIGHT = WINDOW_HEIGHT;

// The viewer's projection with an identity
// model-view matrix, which is left the current matrix.
void setViewerProjection();
