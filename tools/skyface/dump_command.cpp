// skyface dump: the face the viewer holds after loading one file, as a picture.
#include "decoders/face_load.h"
#include "decoders/picture_formats.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"
#include "sky/cube.h"

#include <cstdio>
#include <filesystem>

int dumpCommand(const CommandArguments& args)
{
    if (args.size() != 2)
        return usageError("", "dump takes a face file and an output file");
    const std::string& file = args[0];
    const std::string& out = args[1];
    if (!isPictureOutOperand(out))
        return EXIT_USAGE;
    const FaceLoad load = loadFace(file);
    // A face file keeps its face's name; any other file is just a file.
    const std::string base = std::filesystem::path(file).filename().string();
    std::string faceName = "-";
    for (const SkyFaceName& face : SKY_FACES)
        if (base == face.fileName)
            faceName = face.name;
    std::fprintf(stderr, "%s\n", statusLine(faceName, file, load.status).c_str());
    if (!writePicture(load.picture, out, {})) {
        std::fprintf(stderr, "skyface: cannot write %s\n", out.c_str());
        return EXIT_PROBLEM;
    }
    return load.whole ? EXIT_DONE : EXIT_PROBLEM;
}
