// skyface generate: the test sky's six faces, as the viewer names them.
#include "convert/write_files.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"
#include "test_sky/sky_paint.h"
#include "texture/face_image.h"

#include <cstdio>
#include <filesystem>

int generateCommand(const CommandArguments& args)
{
    const CommandLine line = parseCommandLine(args, {{"--force", false}});
    if (!line.problem.empty())
        return usageError("", line.problem);
    if (line.operands.size() != 1)
        return usageError("", "generate takes one folder");
    const std::string& dir = line.operands[0];
    // files holds pointers into faces, so faces must stay alive until the writes below are done.
    std::array<Picture, FACE_COUNT> faces;
    std::vector<FileToWrite> files;
    for (int face = 0; face < FACE_COUNT; ++face) {
        faces[static_cast<size_t>(face)] = paintFace(static_cast<SkyFace>(face), FACE_SIZE);
        files.push_back({(std::filesystem::path(dir) / SKY_FACES[face].fileName).string(), &faces[static_cast<size_t>(face)], {}});
    }
    // The faces of a sky imported here are not painted over unasked.
    std::string failed;
    // With --force no path counts as taken. Otherwise each face file already present is named in
    // one message, as "DIR: already holds a b (--force replaces them)", and nothing is written.
    // writeAllOrNone runs only when nothing is taken, and a non-empty return from it is the
    // failure message.
    const std::vector<std::string> taken = line.has("--force") ? std::vector<std::string>{} : takenPaths(files);
    for (const std::string& path : taken)
        failed += (failed.empty() ? dir + ": already holds " : " ") + std::filesystem::path(path).filename().string();
    if (!failed.empty())
        failed += " (--force replaces them)";
    else
        failed = writeAllOrNone(dir, files, {});
    if (!failed.empty()) {
        std::fprintf(stderr, "skyface: %s\n", failed.c_str());
        return EXIT_PROBLEM;
    }
    return EXIT_DONE;
}
