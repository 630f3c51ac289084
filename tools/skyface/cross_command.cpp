// skyface cross: the six faces unfolded into one picture, labelled unless asked not to.
#include "decoders/face_load.h"
#include "decoders/picture_formats.h"
#include "layouts/cell_layouts.h"
#include "layouts/cross.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"
#include "sky/cube.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace {

// Lists every entry of CROSS_SCALES as the accepted choices.
std::string scaleProblem()
{
    std::vector<std::string> scales;
    for (const int32_t scale : CROSS_SCALES)
        scales.push_back(std::to_string(scale));
    return "--scale takes " + choicesText(scales);
}

}  // namespace

int crossCommand(const CommandArguments& args)
{
    const CommandLine line = parseCommandLine(args, {{"--no-labels", false}, {"--scale", true}});
    if (!line.problem.empty())
        return usageError("", line.problem);
    int64_t scale = 1;
    // The value must parse within 1 and the last CROSS_SCALES entry, and must also be one of the
    // entries, so numbers between the listed scales are refused. The range check takes the last
    // entry as its top.
    if (line.has("--scale") &&
        (!parseWholeNumber(line.values.at("--scale"), 1, CROSS_SCALES[std::size(CROSS_SCALES) - 1], scale) ||
         std::find(std::begin(CROSS_SCALES), std::end(CROSS_SCALES), scale) == std::end(CROSS_SCALES)))
        return usageError("", scaleProblem());
    if (line.operands.size() != 2)
        return usageError("", "cross takes a folder and an output file");
    const std::string& dir = line.operands[0];
    const std::string& out = line.operands[1];
    // A bad folder or output operand ends with EXIT_USAGE before any face is loaded.
    if (!isFolderOperand(dir) || !isPictureOutOperand(out))
        return EXIT_USAGE;
    std::array<Picture, FACE_COUNT> faces;
    bool allWhole = true;
    // Every face is loaded and placed, even one that is not whole, so the cross is still written.
    // allWhole remembers any that was not whole and turns the status into EXIT_PROBLEM. Unless
    // --no-labels is given, each face is stamped with its file name before unfolding.
    for (int face = 0; face < FACE_COUNT; ++face) {
        FaceLoad load = loadFace((std::filesystem::path(dir) / SKY_FACES[face].fileName).string());
        allWhole = allWhole && load.whole;
        faces[static_cast<size_t>(face)] = std::move(load.picture);
        if (!line.has("--no-labels"))
            stampLabel(faces[static_cast<size_t>(face)], SKY_FACES[face].fileName);
    }
    // The faces are unfolded onto CROSS_BACKGROUND in the cross layout, then shrunk by the chosen
    // scale, which is 1 without --scale.
    if (!writePicture(downscaled(unfoldCells(faces, crossLayout(), CROSS_BACKGROUND), static_cast<int32_t>(scale)), out, {})) {
        std::fprintf(stderr, "skyface: cannot write %s\n", out.c_str());
        return EXIT_PROBLEM;
    }
    return allWhole ? EXIT_DONE : EXIT_PROBLEM;
}
