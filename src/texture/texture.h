#pragma once
// Face pictures to OpenGL textures. imageToTexture is the one place textures are made: it checks
// the size, converts every pixel (red and blue swapped, opaque, magenta keyed on request), picks
// format and filters from the flags and sets the wrap it is given; loadFaceTexture adds the BMP
// load and asks for the edge clamp.
#include "texture/face_image.h"

#include <cstdint>

struct ImageBuffer;

// The viewer uses TEX_MIPMAP alone; the other flags stay because the conversion's contract is a
// general one that defines each of them.
constexpr int32_t TEX_MASKED = 1;   // key colour 0xFF00FF becomes texel 0; four channels stored
constexpr int32_t TEX_MIPMAP = 2;   // full mipmap chain, mipmapping minification
constexpr int32_t TEX_NEAREST = 4;  // nearest magnification; nearest mipmap level
constexpr int32_t TEX_RGBA = 8;     // four channels stored, no keying

// OpenGL enumerants chosen by a flags word, as plain integers so callers need no GL header.
struct TextureFormat {
    int32_t internalFormat;
    int32_t minFilter;
    int32_t magFilter;
};
TextureFormat textureFormat(int32_t flags);

// One pixel read to one scratch texel: a word whose bytes in memory read R, G, B, A.
uint32_t texelFromPixel(uint32_t pixel, int32_t flags);

// A new texture, left bound to GL_TEXTURE_2D, from an image of either header form (the short form
// stays accepted though the viewer makes none: the conversion's contract takes it), with wrap (an
// OpenGL wrap mode such as GL_CLAMP_TO_EDGE) in both directions; 0 with no OpenGL call made when
// a side is below 64 or not a power of two.
uint32_t imageToTexture(const ImageBuffer* image, int32_t flags, int32_t wrap);

// Loads one face file (relative to the current directory) into a 512 x 512 magenta image at the
// screen's pixel size and makes a mipmapped, edge-clamped texture of it; returns what the load
// found, in skyface check's words. Stores 0 when no image could be made (no window open, or no
// memory).
FaceLoadReport loadFaceTexture(uint32_t& textureName, const char* fileName);
