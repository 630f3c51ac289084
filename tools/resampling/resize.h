#pragma once
// Resizing a picture: area reduction where it shrinks, bilinear enlargement where it grows, each
// axis on its own; whole blocks reduce by integer sums.
#include "picture/picture.h"

// The source at width x height, each axis on its own: a smaller axis by area (each output pixel
// the mean over the source span it covers, partial pixels by their share), a larger one by
// bilinear interpolation, an equal one unchanged.
Picture resized(const Picture& source, int32_t width, int32_t height);
