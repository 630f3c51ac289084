// skyface generate: the test sky's six faces, as the viewer names them.
#include "picture/writers.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"
#include "test_sky/sky_paint.h"
#include "texture/face_image.h"

#include <cstdio>
#include <filesystem>

int generateCommand(const CommandArguments& args)
{
    if (args.size() != 1)
        return usageError("", "generate takes one folder");
    const std::string& dir = args[0];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    for (int face = 0; face < FACE_COUNT; ++face) {
        const std::string path = (std::filesystem::path(dir) / SKY_FACES[face].fileName).string();
        if (!writeBmp24(paintFace(static_cast<SkyFace>(face), FACE_SIZE), path)) {
            std::fprintf(stderr, "skyface: cannot write %s\n", path.c_str());
            return EXIT_PROBLEM;
        }
    }
    return EXIT_DONE;
}
