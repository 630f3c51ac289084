// skyface: for people who make sky boxes. The viewer says nothing about its face files; this
// tool loads them the way the viewer does and says what the viewer will show, writes what it
// holds, unfolds the six faces into one picture, and generates a test sky.
#include "cross.h"
#include "export.h"
#include "face_load.h"
#include "import.h"
#include "seams.h"
#include "sky_paint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The statuses follow the usage's exit line. EXIT_CHANGE_SUGGESTED shares 1 with EXIT_NOT_WHOLE,
// so the status alone cannot tell a face that failed to load from a change check suggests; only
// the printed lines tell them apart.
constexpr int EXIT_WHOLE = 0;
constexpr int EXIT_NOT_WHOLE = 1;
constexpr int EXIT_CHANGE_SUGGESTED = 1;  // check: turning, mirroring or swapping files would join the edges
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "usage: skyface check [DIR]\n"
    "         one line per face in DIR (default .): what the viewer will show; then whether the faces\n"
    "         join along the cube's edges, and which turns, mirrors or swaps would make them join\n"
    "       skyface dump FILE OUT\n"
    "         the 512 x 512 face the viewer holds after loading FILE, into OUT (.png or .ppm)\n"
    "       skyface cross [--scale N] [--no-labels] DIR OUT\n"
    "         the six faces of DIR unfolded into a 4 x 3 cross as seen from inside, into OUT (.png or\n"
    "         .ppm); --scale 2, 4 or 8 makes it that many times smaller\n"
    "       skyface generate DIR\n"
    "         writes six 512 x 512 faces of a test sky into DIR\n"
    "       skyface import SOURCE OUTDIR [--layout folder|cross|equirect] [--force] [--exposure EV] [--fit]\n"
    "         six 512 x 512 faces into OUTDIR from a folder of six face files (skyup.bmp, sky_rt.png,\n"
    "         left.jpg, px.png, posx.hdr, ...), a 4:3 cross or a 2:1 panorama; --force replaces faces\n"
    "         already there, --exposure brightens (or darkens) HDR pictures before tone-mapping;\n"
    "         the seams are judged as check does: --fit turns, mirrors or swaps faces to make them join,\n"
    "         else check's seam lines are printed on standard error\n"
    "       skyface export DIR OUT --layout cubemap|cross|equirect [--size N]\n"
    "         the faces of DIR as px.png ... nz.png in folder OUT, one cross PNG, or one N x N/2\n"
    "         panorama PNG (N 4096 unless given; for cubemap and cross N is the face size, 512)\n"
    "       skyface help\n"
    "exit status: 0 every face loaded whole, 1 not (or a file could not be written, or check suggests\n"
    "         a change), 2 usage error\n";

// What is wrong on the first line, then the usage.
int usageError(const std::string& problem)
{
    // The problem and the whole usage both go to standard error, while help prints the same USAGE
    // to standard output.
    std::fprintf(stderr, "skyface: %s\n%s", problem.c_str(), USAGE);
    return EXIT_USAGE;
}

// The tool writes PNG and binary PPM only; another extension would name bytes it does not hold.
bool writableExtension(const std::string& path)
{
    // extension() keeps the leading dot and the comparison is case-sensitive, so "sky.PNG" or a
    // name with no extension is refused.
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension == ".png" || extension == ".ppm";
}

std::string pathIn(const std::string& dir, const char* fileName)
{
    return (std::filesystem::path(dir) / fileName).string();
}

bool isDirectory(const std::string& dir)
{
    // The error_code overload keeps a missing or unreadable path from throwing; any such failure
    // is reported as not a directory.
    std::error_code error;
    if (std::filesystem::is_directory(dir, error))
        return true;
    std::fprintf(stderr, "skyface: not a directory: %s\n", dir.c_str());
    return false;
}

int check(const std::string& dir)
{
    // A missing folder is a usage error (2), not a face problem (1).
    if (!isDirectory(dir))
        return EXIT_USAGE;
    // allWhole stays false once any face fails, but the loop still runs to the end so every face
    // gets its status line.
    bool allWhole = true;
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        FaceLoad load = loadFace(pathIn(dir, SKY_FACES[face].fileName));
        allWhole = allWhole && load.whole;
        std::printf("%s\n", statusLine(SKY_FACES[face].name, SKY_FACES[face].fileName, load.status).c_str());
        // The picture is moved in even from a failed load, so faces stays indexed by SkyFace.
        faces[static_cast<size_t>(face)] = std::move(load.picture);
    }
    // Magenta or a picture that covers the face only in its corner would read as seams, so edges
    // are measured only on whole faces.
    if (!allWhole) {
        std::printf("seams: not measured until every face loads whole\n");
        return EXIT_NOT_WHOLE;
    }
    const SeamJudgement seams = judgeSeams(faces);
    for (const std::string& line : seams.lines)
        std::printf("%s\n", line.c_str());
    // With every face whole, a CHANGE verdict gives status 1 and any other verdict gives 0.
    return seams.verdict == SeamVerdict::CHANGE ? EXIT_CHANGE_SUGGESTED : EXIT_WHOLE;
}

int dump(const std::string& file, const std::string& out)
{
    if (!writableExtension(out)) {
        std::fprintf(stderr, "skyface: %s: writes .png or .ppm only\n", out.c_str());
        return EXIT_USAGE;
    }
    // The output is written from whatever picture the load left, whole or not, so it shows what
    // the viewer holds.
    const FaceLoad load = loadFace(file);
    // A face file keeps its face's name; any other file is just a file.
    const std::string base = std::filesystem::path(file).filename().string();
    // Only the file's last name is compared, so a file in any folder named like a face file gets
    // that face's name; any other name prints "-".
    std::string faceName = "-";
    for (int face = 0; face < FACE_COUNT; ++face)
        if (base == SKY_FACES[face].fileName)
            faceName = SKY_FACES[face].name;
    std::fprintf(stderr, "%s\n", statusLine(faceName, file, load.status).c_str());
    // A write failure returns 1 before the load's wholeness is looked at.
    if (!writePngOrPpm(load.picture, out)) {
        std::fprintf(stderr, "skyface: cannot write %s\n", out.c_str());
        return EXIT_NOT_WHOLE;
    }
    return load.whole ? EXIT_WHOLE : EXIT_NOT_WHOLE;
}

int cross(const std::string& dir, const std::string& out, int32_t scale, bool labels)
{
    if (!isDirectory(dir))
        return EXIT_USAGE;
    // The folder is checked before OUT's extension, so a bad folder is the one reported when both
    // are wrong.
    if (!writableExtension(out)) {
        std::fprintf(stderr, "skyface: %s: writes .png or .ppm only\n", out.c_str());
        return EXIT_USAGE;
    }
    std::array<Picture, FACE_COUNT> faces;
    bool allWhole = true;
    for (int face = 0; face < FACE_COUNT; ++face) {
        FaceLoad load = loadFace(pathIn(dir, SKY_FACES[face].fileName));
        allWhole = allWhole && load.whole;
        faces[static_cast<size_t>(face)] = std::move(load.picture);
        // Labels are stamped on each face before unfolding, so they are shrunk along with the
        // cross by scale.
        if (labels)
            stampLabel(faces[static_cast<size_t>(face)], SKY_FACES[face].fileName);
    }
    if (!writePngOrPpm(downscaled(unfoldCross(faces), scale), out)) {
        std::fprintf(stderr, "skyface: cannot write %s\n", out.c_str());
        return EXIT_NOT_WHOLE;
    }
    // The cross is still written when a face failed to load whole, from the picture the load left,
    // but the status is then 1.
    return allWhole ? EXIT_WHOLE : EXIT_NOT_WHOLE;
}

int generate(const std::string& dir)
{
    std::error_code error;
    // An error creating the folder is not reported here; it shows up as the first face that cannot
    // be written. A folder already there is fine.
    std::filesystem::create_directories(dir, error);
    for (int face = 0; face < FACE_COUNT; ++face) {
        const std::string path = pathIn(dir, SKY_FACES[face].fileName);
        // The loop stops at the first face that cannot be written, leaving the faces before it in
        // place.
        if (!writeBmp24(paintFace(static_cast<SkyFace>(face), FACE_SIZE), path)) {
            std::fprintf(stderr, "skyface: cannot write %s\n", path.c_str());
            return EXIT_NOT_WHOLE;
        }
    }
    return EXIT_WHOLE;
}

// Parses the cross command's options; an empty result, or what is wrong.
std::string crossArguments(const std::vector<std::string>& args, int32_t& scale, bool& labels,
                           std::vector<std::string>& operands)
{
    // Options and operands may come in any order.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-labels") {
            labels = false;
        } else if (args[i] == "--scale") {
            // The ++i consumes the value so it is not read as an operand; --scale given last reads
            // as "" and fails the check below.
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            if (value != "1" && value != "2" && value != "4" && value != "8")
                return "--scale takes 1, 2, 4 or 8";
            // Only one-digit values get past the check, so the first character is the whole
            // number: "8" gives '8' - '0' = 8.
            scale = value[0] - '0';
        } else if (!args[i].empty() && args[i][0] == '-') {
            return "unknown option '" + args[i] + "'";
        } else {
            operands.push_back(args[i]);
        }
    }
    // An empty string means no problem; for example "--scale 2 sky out.png" leaves operands
    // {"sky", "out.png"} and returns "".
    return operands.size() == 2 ? "" : "cross takes a folder and an output file";
}

}  // namespace

int main(int argc, char** argv)
{
    // min(argc, 1) skips the program name, and with argc 0 the range stays empty instead of
    // starting past argv's end.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty())
        return usageError("no command");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(USAGE, stdout);
        return EXIT_WHOLE;
    }
    if (command == "check") {
        if (rest.size() > 1)
            return usageError("check takes at most one folder");
        // With no folder given, the current folder is checked.
        return check(rest.empty() ? "." : rest[0]);
    }
    if (command == "dump") {
        if (rest.size() != 2)
            return usageError("dump takes a face file and an output file");
        return dump(rest[0], rest[1]);
    }
    if (command == "generate") {
        if (rest.size() != 1)
            return usageError("generate takes one folder");
        return generate(rest[0]);
    }
    // import and export receive the remaining arguments and the usage text.
    if (command == "import")
        return importCommand(rest, USAGE);
    if (command == "export")
        return exportCommand(rest, USAGE);
    if (command == "cross") {
        int32_t scale = 1;
        bool labels = true;
        std::vector<std::string> operands;
        const std::string problem = crossArguments(rest, scale, labels, operands);
        if (!problem.empty())
            return usageError(problem);
        // Both operands exist here, since crossArguments returns "" only when there are exactly
        // two.
        return cross(operands[0], operands[1], scale, labels);
    }
    return usageError("unknown command '" + command + "'");
}
