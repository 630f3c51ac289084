#pragma once
// How engines lay their six sky files on the sky, each read from the engine's own code: the words
// the files' names end in, where each file's picture lies in the engine's world (its centre, the
// way its columns run and the way its top lies) and what the engine's camera sees first. A file
// goes onto the viewer's cube by taking the engine's first view onto the viewer's start view, so
// the viewer shows what the engine shows, mirrors included, with the engine's first view ahead.
#include "cube/placement.h"

#include <string>

constexpr int32_t ENGINE_FILE_WORDS = 3;

struct EngineFile {
    const char* words[ENGINE_FILE_WORDS];  // what the file's name may end in, the engine's own first; unused null
    Vec3 centre;                           // in the engine's axes
    Vec3 right;                            // the way its columns run, left to right
    Vec3 up;                               // the way its top row lies
};

// The engine's camera at its first view, in the engine's axes.
struct EngineView {
    Vec3 ahead;
    Vec3 right;
    Vec3 up;
};

struct EngineFamily {
    const char* name;     // as --family takes it
    const char* engines;  // which engines and versions
    const char* source;   // where in the engine's code the files, the geometry and the camera are read
    EngineFile files[FACE_COUNT];
    EngineView firstView;
    const char* filePrefix;  // what export puts before a file's word
    const char* extension;   // what export writes: the format the engine reads by default
    // How the engine takes the files written into the folder out: a material line, a call.
    std::string (*loadLine)(const std::string& out);
};

inline constexpr int32_t ENGINE_FAMILY_COUNT = 7;
extern const EngineFamily ENGINE_FAMILIES[ENGINE_FAMILY_COUNT];

// The family --family NAME names, or null.
const EngineFamily* engineFamilyNamed(const std::string& name);

// "quake, redeclipse, ...": every family's name, for usage and errors.
std::string engineFamilyNames();

// A direction in the engine's axes as the viewer sees it: the engine's first view taken onto the
// viewer's start view, ahead, right and up to theirs.
Vec3 engineToViewer(const EngineFamily& family, const Vec3& direction);

// Where the engine's file goes on the viewer's cube and how it turns onto it.
FacePlacement enginePlacement(const EngineFamily& family, int32_t file);

// The family of the cube-map names px ... nz when no engine is named: three.js's, which shows
// them as three.js, Babylon.js and Ogre all do, up to which face is ahead.
const EngineFamily& cubeMapFamily();
