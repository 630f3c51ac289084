/*
 * Holds the table of engine families, each with its six files' name words, where each file's
 * picture lies in the engine's axes, the camera's first view, and the export prefix, extension and
 * load-line function. Lookups by name and the joined list of names walk the table in order.
 * engineToViewer re-expresses an engine direction in the viewer's start axes, and enginePlacement
 * runs a file's centre, right and up through it to place that file on the viewer's cube.
 * cubeMapFamily hands out the three.js row.
 */
#include "layouts/engine_families.h"

#include <cstring>

namespace {

// The six unit axes in an engine's own coordinates; the table below spells every centre, column
// direction, top and first view with them.
constexpr Vec3 PX{1, 0, 0};
constexpr Vec3 NX{-1, 0, 0};
constexpr Vec3 PY{0, 1, 0};
constexpr Vec3 NY{0, -1, 0};
constexpr Vec3 PZ{0, 0, 1};
constexpr Vec3 NZ{0, 0, -1};

// Quake 2 and 3 take no load call, so the line only says where the files go and which key or
// shader parameter names them.
std::string quakeLine(const std::string& out)
{
    return "quake: put " + out + "'s files in env/; Quake 2 shows them with the worldspawn key sky \"sky_\", "
           "Quake 3 with skyParms env/sky - - in a sky shader";
}

std::string cubeLine(const std::string& out) { return "skybox \"" + out + "/sky\""; }

// The files are listed in addSkyBoxSceneNode's argument order, each as out/sky_WORD.png to match
// this family's prefix and extension; for out "clouds" the first argument is
// driver->getTexture("clouds/sky_top.png").
std::string irrlichtLine(const std::string& out)
{
    std::string line = "smgr->addSkyBoxSceneNode(";
    const char* order[] = {"top", "bottom", "left", "right", "front", "back"};
    // word == order[0] compares pointers, so only the first entry goes without a leading ", ".
    for (const char* word : order)
        line += std::string(word == order[0] ? "" : ", ") + "driver->getTexture(\"" + out + "/sky_" + word + ".png\")";
    return line + ");";
}

std::string threeLine(const std::string& out)
{
    // The array keeps px, nx, py, ny, pz, nz, the order the three family's files are listed in the
    // table.
    return "scene.background = new THREE.CubeTextureLoader().setPath(\"" + out +
           "/\").load([\"px.png\", \"nx.png\", \"py.png\", \"ny.png\", \"pz.png\", \"nz.png\"]);";
}

std::string babylonLine(const std::string& out)
{
    // Babylon appends each suffix to out/sky, so "clouds" yields clouds/sky_px.png, matching the
    // family's sky_ prefix.
    return "new BABYLON.CubeTexture(\"" + out +
           "/sky\", scene, [\"_px.png\", \"_py.png\", \"_pz.png\", \"_nx.png\", \"_ny.png\", \"_nz.png\"]) as a "
           "skybox material's reflectionTexture, coordinatesMode SKYBOX_MODE";
}

std::string ogreLine(const std::string& out)
{
    return "texture_unit { cubic_texture sky.png combinedUVW } in a material, with " + out + " a resource location";
}

}  // namespace

// Each row's files, view and mapping as read in the engine's code; README's table of families
// cites the same places.
const EngineFamily ENGINE_FAMILIES[ENGINE_FAMILY_COUNT] = {
    {"quake", "Quake 2 and 3, Source",
     "Quake-2 ref_gl/gl_warp.c R_SetSky, MakeSkyVec (st_to_vec), gl_rmain.c R_SetupGL; Quake-III-Arena "
     "tr_sky.c; source-engine gl_warp.cpp",
     {{{"rt", "right", nullptr}, PX, NY, PZ},
      {{"bk", "back", nullptr}, PY, PX, PZ},
      {{"lf", "left", nullptr}, NX, PY, PZ},
      {{"ft", "front", nullptr}, NY, NX, PZ},
      {{"up", "top", nullptr}, PZ, NY, NX},
      {{"dn", "down", "bottom"}, NZ, NY, PX}},
     {PX, NY, PZ}, "sky_", ".tga", quakeLine},
    {"redeclipse", "Red Eclipse since 2017 and other engines of the same code",
     "redeclipse/base src/engine/texture.cpp cubemapsides, rendersky.cpp drawenvbox, rendergl.cpp viewmatrix",
     {{{"lf", "left", nullptr}, NX, NY, PZ},
      {{"rt", "right", nullptr}, PX, PY, PZ},
      {{"bk", "back", nullptr}, NY, PX, PZ},
      {{"ft", "front", nullptr}, PY, NX, PZ},
      {{"dn", "down", "bottom"}, NZ, PY, PX},
      {{"up", "top", nullptr}, PZ, PY, NX}},
     {PY, NX, PZ}, "sky_", ".png", cubeLine},
    {"sauerbraten", "Sauerbraten, and Red Eclipse before 2017",
     "sauerbraten src/engine/texture.cpp cubemapsides, rendersky.cpp drawenvbox, rendergl.cpp viewmatrix",
     {{{"lf", "left", nullptr}, NX, PY, PZ},
      {{"rt", "right", nullptr}, PX, NY, PZ},
      {{"ft", "front", nullptr}, NY, NX, PZ},
      {{"bk", "back", nullptr}, PY, PX, PZ},
      {{"dn", "down", "bottom"}, NZ, NY, PX},
      {{"up", "top", nullptr}, PZ, NY, NX}},
     {PY, NX, PZ}, "sky_", ".png", cubeLine},
    {"irrlicht", "Irrlicht's addSkyBoxSceneNode(top, bottom, left, right, front, back)",
     "irrlicht source/Irrlicht/CSkyBoxSceneNode.cpp, ISceneManager.h (camera target 0,0,100), "
     "CCameraSceneNode.cpp",
     {{{"top", "up", nullptr}, PY, NZ, NX},
      {{"bottom", "dn", "down"}, NY, NZ, PX},
      {{"left", "lf", nullptr}, PX, NZ, PY},
      {{"right", "rt", nullptr}, NX, PZ, PY},
      {{"front", "ft", nullptr}, NZ, NX, PY},
      {{"back", "bk", nullptr}, PZ, PX, PY}},
     {PZ, PX, PY}, "sky_", ".png", irrlichtLine},
    {"three", "three.js CubeTextureLoader as scene.background",
     "three.js src/loaders/CubeTextureLoader.js, WebGLTextures.js uploadCubeTexture, backgroundCube.glsl.js "
     "(flipEnvMap)",
     {{{"px", "posx", nullptr}, NX, NZ, PY},
      {{"nx", "negx", nullptr}, PX, PZ, PY},
      {{"py", "posy", nullptr}, PY, NX, NZ},
      {{"ny", "negy", nullptr}, NY, NX, PZ},
      {{"pz", "posz", nullptr}, PZ, NX, PY},
      {{"nz", "negz", nullptr}, NZ, PX, PY}},
     {NZ, PX, PY}, "", ".png", threeLine},
    {"babylon", "Babylon.js CubeTexture in a skybox, left-handed scene",
     "Babylon.js cubeTexture.ts, engine.cubeTexture.ts createCubeTexture, the skybox shader's "
     "REFLECTIONMAP_SKYBOX, targetCamera.ts",
     {{{"px", "posx", nullptr}, PX, NZ, PY},
      {{"nx", "negx", nullptr}, NX, PZ, PY},
      {{"py", "posy", nullptr}, PY, PX, NZ},
      {{"ny", "negy", nullptr}, NY, PX, PZ},
      {{"pz", "posz", nullptr}, PZ, PX, PY},
      {{"nz", "negz", nullptr}, NZ, NX, PY}},
     {PZ, PX, PY}, "sky_", ".png", babylonLine},
    {"ogre", "Ogre's cubic sky box",
     "ogre OgreMain/src/OgreSkyRenderer.cpp SkyBoxRenderer::create, OgreTexture.cpp CUBEMAP_SUFFIXES, "
     "OgreCamera.cpp",
     {{{"rt", "px", nullptr}, PX, PZ, PY},
      {{"lf", "nx", nullptr}, NX, NZ, PY},
      {{"up", "py", nullptr}, PY, PX, PZ},
      {{"dn", "ny", nullptr}, NY, PX, NZ},
      {{"fr", "pz", nullptr}, NZ, PX, PY},
      {{"bk", "nz", nullptr}, PZ, NX, PY}},
     {NZ, PX, PY}, "sky_", ".png", ogreLine},
};

// The comparison is exact and case-sensitive. The pointer is into the static table, so it stays
// valid for the whole program.
const EngineFamily* engineFamilyNamed(const std::string& name)
{
    for (const EngineFamily& family : ENGINE_FAMILIES)
        if (name == family.name)
            return &family;
    return nullptr;
}

// Names come in table order: "quake, redeclipse, sauerbraten, irrlicht, three, babylon, ogre".
std::string engineFamilyNames()
{
    std::string names;
    for (const EngineFamily& family : ENGINE_FAMILIES)
        names += (names.empty() ? "" : ", ") + std::string(family.name);
    return names;
}

// Each firstView is three distinct unit axes, so the dot products are the direction's components
// along the engine's ahead, right and up. Rebuilding from those components with the viewer's axes
// turns or mirrors the engine's first view onto the viewer's start. For example, in the quake
// family (ahead PX, right NY, up PZ), PY gives right-component -1, so it comes out as the viewer's
// left.
Vec3 engineToViewer(const EngineFamily& family, const Vec3& direction)
{
    const EngineView& view = family.firstView;
    return dot(direction, view.ahead) * vectorOf(AHEAD_AT_START) + dot(direction, view.right) * vectorOf(RIGHT_AT_START) +
           dot(direction, view.up) * vectorOf(WORLD_UP);
}

// file must be a slot from 0 to FACE_COUNT - 1; it indexes family.files directly.
FacePlacement enginePlacement(const EngineFamily& family, int32_t file)
{
    const EngineFile& engineFile = family.files[file];
    // The file's up is negated before it goes to placePicture, which therefore gets the direction
    // pointing away from the picture's top.
    return placePicture(engineToViewer(family, engineFile.centre), engineToViewer(family, engineFile.right),
                        -1 * engineToViewer(family, engineFile.up));
}

// "three" is a row of the table, so the lookup cannot return null here.
const EngineFamily& cubeMapFamily() { return *engineFamilyNamed("three"); }
