// Faces smaller than the viewer's, from a cross or a folder of cube-map files, enlarged together on
// the cube: skyface export at 256, import and check run as processes, on the generated sky and on
// a photographic-like one painted here. Faces that join at 256 must join at 512.
#include "decoders/face_load.h"
#include "picture/writers.h"
#include "seams/seams.h"
#include "test_sky/photographic_sky.h"

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class SmallFaces : public ScratchFolderTest {
protected:
    Outcome run(const std::string& arguments) { return runProgram(SKYFACE_PATH, arguments, dir); }
};

struct SmallCase {
    const char* sky;     // "generated" or "photographic"
    const char* layout;  // as export takes it
    const char* out;
    // The generated sky's up face is plain enough that at 256 a turn of it barely moves its seams,
    // so check cannot rule one out (nor can it on the 256 faces themselves): every edge joining is
    // then read from the seams' own figures.
    bool verdictJoins;
};

const SmallCase SMALL_CASES[] = {
    {"generated", "cross", "x.png", false},
    {"generated", "cubemap", "cubemap", false},
    {"photographic", "cross", "x.png", true},
    {"photographic", "cubemap", "cubemap", true},
};

TEST_F(SmallFaces, FacesThatJoinAt256JoinOnceEnlarged)
{
    for (const SmallCase& c : SMALL_CASES) {
        SCOPED_TRACE(std::string(c.sky) + " sky, " + c.layout);
        const fs::path sky = dir / c.sky;
        if (std::string(c.sky) == "generated") {
            ASSERT_EQ(run("generate --force " + quoted(sky.string())).status, 0);
        } else {
            fs::create_directories(sky);
            const std::array<Picture, FACE_COUNT> faces = photographicFaces(FACE_SIZE);
            for (int face = 0; face < FACE_COUNT; ++face)
                ASSERT_TRUE(writeBmp24(faces[static_cast<size_t>(face)], (sky / SKY_FACES[face].fileName).string()));
        }
        const fs::path small = dir / (std::string(c.sky) + "-" + c.out), out = dir / (std::string(c.sky) + "-" + c.layout + "-512");
        ASSERT_EQ(run("export " + quoted(sky.string()) + " " + quoted(small.string()) + " --layout " + c.layout + " --size 256").status, 0);
        const Outcome imported = run("import " + quoted(small.string()) + " " + quoted(out.string()));
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_NE(imported.out.find("enlarged from 256 x 256"), std::string::npos) << imported.out;

        const Outcome checked = run("check " + quoted(out.string()));
        EXPECT_EQ(checked.out.find("do not join"), std::string::npos) << checked.out;
        if (c.verdictJoins) {
            EXPECT_NE(checked.out.find("seams: every edge joins"), std::string::npos) << checked.out;
        }
        std::array<Picture, FACE_COUNT> faces;
        for (int face = 0; face < FACE_COUNT; ++face)
            faces[static_cast<size_t>(face)] = loadFace((out / SKY_FACES[face].fileName).string()).picture;
        for (const EdgeSeam& edge : measureSeams(faces).edges)
            EXPECT_TRUE(edge.joins) << SKY_FACES[edge.faces[0]].name << " and " << SKY_FACES[edge.faces[1]].name << ": seam " << edge.seam
                                    << ", roughness " << edge.roughness;
    }
}

}  // namespace
