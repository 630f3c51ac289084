/*
 * Writes the viewer's six faces from a folder as one panorama, one 4 x 3 cross or six cube-map
 * files, and turns skyface export's arguments into that call. exportCommand checks every option
 * before exportSky runs. exportSky loads all six faces first, keeping those that did not load
 * whole, then writes the chosen layout, and stops only when a file cannot be written.
 */
#include "export.h"

#include "cross.h"
#include "face_load.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Exit statuses of exportCommand: done; failed, when a face did not load whole or a file was not
// written; usage error.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// A cross of 4 x 8192 columns is the largest picture the importer reads back.
constexpr int32_t MOST_FACE_SIZE = 8192;
// 32768 is 4 x 8192, so a panorama may be as wide as the widest cross. Every --size is held to it
// before the layout is known.
constexpr int32_t MOST_PANORAMA_WIDTH = 32768;

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// Prints what went wrong, then the usage text as given with no newline added after it, and returns
// the usage exit status.
int usageError(const std::string& what, const char* usage)
{
    std::fprintf(stderr, "skyface export: %s\n%s", what.c_str(), usage);
    return EXIT_USAGE;
}

}  // namespace

ExportResult exportSky(const std::string& dir, const std::string& out, ExportLayout layout, int32_t size)
{
    ExportResult result;
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        result.error = dir + ": not a folder";
        return result;
    }
    // A face that did not load whole is noted but kept, so the export goes on with it as the
    // viewer would show it.
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        FaceLoad load = loadFace((fs::path(dir) / SKY_FACES[face].fileName).string());
        if (!load.whole)
            result.faceProblems.push_back(statusLine(SKY_FACES[face].name, SKY_FACES[face].fileName, load.status));
        faces[static_cast<size_t>(face)] = std::move(load.picture);
    }
    if (layout == ExportLayout::Equirect) {
        const int32_t width = size > 0 ? size : DEFAULT_PANORAMA_WIDTH;
        if (!writePng(panoramaFromFaces(faces, width), out)) {
            result.error = out + ": cannot write";
            return result;
        }
        // The panorama is reported as half as tall as it is wide, e.g. 4096 x 2048.
        result.lines.push_back(out + "  panorama " + sizeText(width, width / 2));
        return result;
    }
    // The cross and the cube map both first resize every face to one side: size when given, else
    // FACE_SIZE.
    const int32_t faceSize = size > 0 ? size : FACE_SIZE;
    for (Picture& face : faces)
        face = resized(face, faceSize, faceSize);
    if (layout == ExportLayout::Cross) {
        if (!writePng(unfoldCross(faces), out)) {
            result.error = out + ": cannot write";
            return result;
        }
        result.lines.push_back(out + "  cross " + sizeText(CROSS_COLUMNS * faceSize, CROSS_ROWS * faceSize));
        return result;
    }
    fs::create_directories(out, error);
    // Each cube-map file takes the face the importer would place it on, turned by the inverse
    // orientation, so importing the six files gives the faces back.
    for (const CubeMapFace& cubeFace : CUBE_MAP_FACES) {
        // The importer's placement of this file, undone.
        const FacePlacement placement = placePicture(cubeFace.major, cubeFace.sAxis, cubeFace.tAxis);
        const Orientation back = inverse(placement.orientation);
        const std::string path = (fs::path(out) / (std::string(cubeFace.shortName) + ".png")).string();
        if (!writePng(oriented(faces[static_cast<size_t>(placement.face)], back), path)) {
            result.error = path + ": cannot write";
            return result;
        }
        std::string line = path + "  from " + SKY_FACES[placement.face].fileName;
        const std::string turn = orientationName(back);
        result.lines.push_back(line + (turn.empty() ? "" : ", " + turn));
    }
    return result;
}

int exportCommand(const std::vector<std::string>& args, const char* usage)
{
    std::vector<std::string> operands;
    std::string layoutName;
    int32_t size = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--layout" || arg == "--size") {
            if (i + 1 == args.size())
                return usageError(arg + " needs a value", usage);
            const std::string& value = args[++i];
            if (arg == "--layout") {
                layoutName = value;
                continue;
            }
            char* end = nullptr;
            const long parsed = std::strtol(value.c_str(), &end, 10);
            // The whole value must be read as a number in range: "12x" stops strtol at "x" and is
            // refused, as are "0" and "40000".
            if (value.empty() || end != value.c_str() + value.size() || parsed < 1 || parsed > MOST_PANORAMA_WIDTH)
                return usageError("--size takes a whole number from 1 to 32768, not " + value, usage);
            size = static_cast<int32_t>(parsed);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg, usage);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 2)
        return usageError("takes DIR and OUT", usage);
    if (layoutName != "cubemap" && layoutName != "cross" && layoutName != "equirect")
        return usageError(layoutName.empty() ? "needs --layout cubemap, cross or equirect" : "--layout takes cubemap, cross or equirect, not " + layoutName, usage);
    const ExportLayout layout = layoutName == "cubemap" ? ExportLayout::CubeMap : layoutName == "cross" ? ExportLayout::Cross : ExportLayout::Equirect;
    // An unset --size stays 0, which is even and so passes; exportSky then uses the default width.
    if (layout == ExportLayout::Equirect && size % 2 != 0)
        return usageError("--size of a panorama is its width and must be even, not " + std::to_string(size), usage);
    if (layout != ExportLayout::Equirect && size > MOST_FACE_SIZE)
        return usageError("--size of a face is at most 8192, not " + std::to_string(size), usage);
    // Face problems go to standard error even when a write then fails; the lines of written files
    // go to standard output only when nothing failed to write.
    const ExportResult result = exportSky(operands[0], operands[1], layout, size);
    for (const std::string& line : result.faceProblems)
        std::fprintf(stderr, "%s\n", line.c_str());
    if (!result.error.empty()) {
        std::fprintf(stderr, "skyface: %s\n", result.error.c_str());
        return EXIT_FAILED;
    }
    for (const std::string& line : result.lines)
        std::printf("%s\n", line.c_str());
    // The files were written, but a face that did not load whole still makes the exit status 1.
    return result.faceProblems.empty() ? EXIT_DONE : EXIT_FAILED;
}
