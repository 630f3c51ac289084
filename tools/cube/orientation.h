#pragma once
// The eight ways a picture can be turned and mirrored onto a face, in one form for the seam
// search (which counts turns) and the importer (which walks pixels): mirrored left to right
// first, then turned clockwise by whole quarter turns.
#include "picture/picture.h"

#include <cstdint>
#include <string>

constexpr int32_t ORIENTATIONS = 8;

struct Orientation {
    int32_t quarterTurns = 0;  // clockwise, 0 to 3
    bool mirrored = false;     // left to right, before the turn
    bool operator==(const Orientation&) const = default;
};

// The same orientation as a pixel walk: output pixel (x, y) reads the source at (a, b), where
// (a, b) = swapAxes ? (y, x) : (x, y), then a = width - 1 - a when flipX and b = height - 1 - b
// when flipY (width and height the source's).
struct PixelWalk {
    bool swapAxes = false;
    bool flipX = false;
    bool flipY = false;
    bool operator==(const PixelWalk&) const = default;
};

// Orientations numbered 0 to 7: the four turns, then the four turns of the mirror image.
int32_t orientationIndex(Orientation orientation);
Orientation orientationAt(int32_t index);

PixelWalk pixelWalk(Orientation orientation);
Orientation orientationOf(PixelWalk walk);

// The orientation that undoes this one.
Orientation inverse(Orientation orientation);
// first, then then, as one orientation.
Orientation composed(Orientation first, Orientation then);

// The picture turned or mirrored; a square stays its size, pixel for pixel. Taken by value, so an
// unturned picture moved in comes straight back out.
Picture oriented(Picture source, Orientation orientation);

// "turned a quarter turn clockwise", "mirrored left to right", ...; empty for none.
std::string orientationName(Orientation orientation);
