// skyface check: what the viewer will show of each face, then whether the faces join.
#include "decoders/face_load.h"
#include "seams/seams.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"
#include "sky/cube.h"

#include <cstdio>
#include <filesystem>

int checkCommand(const CommandArguments& args)
{
    if (args.size() > 1)
        return usageError("", "check takes at most one folder");
    const std::string dir = args.empty() ? "." : args[0];
    if (!isFolderOperand(dir))
        return EXIT_USAGE;
    bool allWhole = true;
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        FaceLoad load = loadFace((std::filesystem::path(dir) / SKY_FACES[face].fileName).string());
        allWhole = allWhole && load.whole;
        std::printf("%s\n", statusLine(SKY_FACES[face].name, SKY_FACES[face].fileName, load.status).c_str());
        faces[static_cast<size_t>(face)] = std::move(load.picture);
    }
    // Magenta or a picture that covers the face only in its corner would read as seams, so edges
    // are measured only on whole faces.
    if (!allWhole) {
        std::printf("%s\n", notMeasuredUntilWholeLine().c_str());
        return EXIT_PROBLEM;
    }
    const SeamJudgement seams = judgeSeams(faces);
    for (const std::string& line : seamLines(seams))
        std::printf("%s\n", line.c_str());
    return seams.verdict == SeamVerdict::CHANGE ? EXIT_PROBLEM : EXIT_DONE;
}
