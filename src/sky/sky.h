#pragma once
// The sky box: a cube of six textured squares around the eye, compiled once into a display list
// and drawn every frame with rotation only, behind everything else.
#include "sky/cube.h"

#include <cstdint>

// The face textures by SkyFace; 0 until the faces are loaded.
extern uint32_t faceTextures[FACE_COUNT];
// The compiled cube; 0 until buildSkyList has run.
extern uint32_t skyList;

// Compiles the cube with these six texture names into a new skyList, freeing the list it replaces;
// draws nothing. False, with skyList left as it was, when OpenGL can make no list.
bool buildSkyList(const uint32_t textureNames[FACE_COUNT]);
// Draws the cube around the eye turned by pitch about X, then yaw about Y, then roll about Z
// (degrees), whatever matrix the caller had; leaves the enable flags and the texture binding as
// they were, the colour white and the depth buffer cleared.
void drawSky(float pitch, float yaw, float roll);
