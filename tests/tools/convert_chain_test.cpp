// skyface convert's one path: the generated and the photographic-like sky carried through every
// engine's files and every picture of cells in turn, each read back at the sky's own size, pixel
// for pixel. Built twice: at 256 with the unit tests (and the sanitizers), and at 1024 and 2048
// as the large test, where painting and writing 2048 faces takes the time.
#include "convert/convert.h"
#include "layouts/cell_layouts.h"
#include "layouts/engine_families.h"
#include "picture/writers.h"
#include "test_sky/photographic_sky.h"
#include "test_sky/sky_paint.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Sky = std::array<Picture, FACE_COUNT>;

class ConvertChain : public ScratchFolderTest {};

Sky generatedSky(int32_t size)
{
    Sky sky;
    for (int face = 0; face < FACE_COUNT; ++face)
        sky[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), size);
    return sky;
}

// The viewer's names with another extension: a folder any family-less import takes as it is.
void writeNamedFolder(const Sky& sky, const fs::path& folder)
{
    fs::create_directories(folder);
    for (int face = 0; face < FACE_COUNT; ++face)
        ASSERT_TRUE(writeTga24(sky[static_cast<size_t>(face)], (folder / (std::string("sky") + SKY_FACES[face].shortName + ".tga")).string()));
}

// A step of the chain: an engine's files, the cube-map names or a picture of cells.
struct Step {
    std::string name;
    Target target;
    std::string out;  // below the scratch folder
};

std::vector<Step> everyTarget(const std::string& pictureExtension, const std::string& folderExtension)
{
    std::vector<Step> steps;
    for (const EngineFamily& family : ENGINE_FAMILIES) {
        Target target;
        target.kind = TargetKind::EngineFolder;
        target.family = &family;
        target.extension = folderExtension;
        steps.push_back({family.name, target, family.name});
    }
    Target cubeMap;
    cubeMap.kind = TargetKind::EngineFolder;
    cubeMap.extension = folderExtension;
    steps.push_back({"cubemap", cubeMap, "cubemap"});
    for (const CellLayout& layout : cellLayouts()) {
        Target target;
        target.kind = TargetKind::Cells;
        target.cells = &layout;
        steps.push_back({layout.name, target, layout.name + pictureExtension});
    }
    return steps;
}

// Each step reads what the one before it wrote and writes its own; whatever the chain, reading any
// of them gives the sky back exactly, at its own size.
TEST_F(ConvertChain, EveryEngineAndLayoutAndBackIsExactAtTheSkysOwnSize)
{
    struct SizeCase {
        int32_t size;
        const char* pictureExtension;
        const char* folderExtension;  // "" for each family's own
    };
    // Each family's own formats at 256; TGA above, where the chain would spend its time in zlib.
#if CHAIN_LARGE
    const SizeCase sizes[] = {{1024, ".tga", ".tga"}, {2048, ".tga", ".tga"}};
#else
    const SizeCase sizes[] = {{256, ".png", ""}};
#endif
    for (const SizeCase& size : sizes) {
        for (const char* skyName : {"generated", "photographic"}) {
            SCOPED_TRACE(std::string(skyName) + " at " + std::to_string(size.size));
            const Sky sky = std::string(skyName) == "generated" ? generatedSky(size.size) : photographicFaces(size.size);
            const fs::path source = dir / "source";
            writeNamedFolder(sky, source);
            std::string from = source.string();
            const EngineFamily* fromFamily = nullptr;
            for (const Step& step : everyTarget(size.pictureExtension, size.folderExtension)) {
                SCOPED_TRACE(step.name);
                ConvertRequest request;
                request.source.family = fromFamily;
                request.target = step.target;
                const std::string out = (dir / step.out).string();
                const ConvertResult result = convertSky(from, out, request);
                ASSERT_EQ(result.error, "");
                SourceRequest back;
                back.family = step.target.family;
                const SkyRead read = readSky(out, back);
                ASSERT_EQ(read.error, "");
                for (int face = 0; face < FACE_COUNT; ++face) {
                    const Picture& got = read.faces[static_cast<size_t>(face)].picture;
                    ASSERT_EQ(got.width, size.size) << SKY_FACES[face].name;
                    EXPECT_TRUE(got.rgb == sky[static_cast<size_t>(face)].rgb) << SKY_FACES[face].name;
                    EXPECT_EQ(read.faces[static_cast<size_t>(face)].record.resize, Resize::None) << SKY_FACES[face].name;
                }
                from = out;
                fromFamily = step.target.family;
            }
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
    }
}

}  // namespace
