#pragma once
// Plain RGB pictures for the face tool: made, read and set a pixel at a time, cut and reduced.
// Writing them is writers.h's.
#include "platform/fresh_memory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture's bytes are not zeroed when made: makePicture fills them, unfilledPicture's maker
// writes them all.
using PictureBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    PictureBytes rgb;  // red, green, blue per pixel, top row first, no padding
};

Picture makePicture(int32_t width, int32_t height, uint32_t fillRgb);
// For a maker that writes every byte before any is read, a decoder row by row: a panorama of
// many MiB is not first written over with black.
Picture unfilledPicture(int32_t width, int32_t height);
// Reserves room for size bytes about to be filled, mapped at once (in 2 MiB pages where the buffer
// spans them) rather than by a page fault at the first touch of every 4 KiB.
template <typename Allocator>
void reserveForFilling(std::vector<uint8_t, Allocator>& bytes, size_t size)
{
    bytes.reserve(size);
    mapForFilling(bytes.data(), size);
}
// Colours as 0xRRGGBB.
uint32_t pictureAt(const Picture& picture, int32_t x, int32_t y);
void setPictureAt(Picture& picture, int32_t x, int32_t y, uint32_t rgb);

// Each output pixel the average of a factor x factor block; factor divides both sides.
Picture downscaled(const Picture& picture, int32_t factor);

// The width x height part whose top-left pixel is (left, top); the part lies inside the picture.
Picture cropped(const Picture& picture, int32_t left, int32_t top, int32_t width, int32_t height);

// "512 x 512", as every line of the tool gives a size.
std::string sizeText(int32_t width, int32_t height);
