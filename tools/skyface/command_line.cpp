/*
 * Builds the usage text from the tables and constants it reads (the face size, the default
 * panorama width, the cross scales, the cell layouts, the written formats and the engine
 * families), so the text follows them. It also holds the argument loop and the operand checks the
 * commands share. A command passes its option table to parseCommandLine and reads operands and
 * values from the result. It checks numbers with parseWholeNumber and operands with
 * isFolderOperand or isPictureOutOperand, and on a wrong command line returns usageError, which
 * prints usageText again.
 */
#include "skyface/command_line.h"

#include "convert/convert.h"
#include "decoders/picture_formats.h"
#include "layouts/cell_layouts.h"
#include "layouts/cross.h"
#include "layouts/engine_families.h"
#include "sky/cube.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace {

// The scales that make the cross smaller: every one but full size.
std::string scalesText()
{
    // Scale 1 is skipped since it is full size: were CROSS_SCALES {1, 2, 4, 8}, the text would be
    // "2, 4 or 8".
    std::vector<std::string> scales;
    for (const int32_t scale : CROSS_SCALES)
        if (scale > 1)
            scales.push_back(std::to_string(scale));
    return choicesText(scales);
}

}  // namespace

std::string usageText()
{
    // A FACE_SIZE of 512 gives "512 x 512".
    const std::string face = std::to_string(FACE_SIZE) + " x " + std::to_string(FACE_SIZE);
    const std::string panorama = std::to_string(DEFAULT_PANORAMA_WIDTH);
    // The text is rebuilt on each call from layoutChoices, engineFamilyNames and
    // writtenFormatsText, so a new layout, family or format shows up without editing it.
    return "usage: skyface check [DIR]\n"
           "         one line per face in DIR (default .): what the viewer will show; then whether the faces\n"
           "         join along the cube's edges, and which turns, mirrors or swaps would make them join\n"
           "       skyface dump FILE OUT\n"
           "         the " + face + " face the viewer holds after loading FILE, into OUT (.png or .ppm)\n"
           "       skyface cross [--scale N] [--no-labels] DIR OUT\n"
           "         the six faces of DIR unfolded into a 4 x 3 cross as seen from inside, into OUT (.png or\n"
           "         .ppm); --scale " + scalesText() + " makes it that many times smaller\n"
           "       skyface generate DIR\n"
           "         writes six " + face + " faces of a test sky into DIR\n"
           "       skyface import SOURCE OUTDIR [--layout " + layoutChoices("folder", "equirect") + "]\n"
           "                      [--force] [--exposure EV] [--fit | --family NAME] [--prefix NAME]\n"
           "         six " + face + " faces into OUTDIR from a folder of six face files (skyup.bmp, sky_rt.png,\n"
           "         left.jpg, px.png, posx.hdr, ...), a picture of six cells or a 2:1 panorama; --force replaces\n"
           "         faces already there, --exposure brightens (or darkens) HDR and EXR pictures before\n"
           "         tone-mapping; the seams are judged as check does: --fit turns, mirrors or swaps faces to make\n"
           "         them join, else check's seam lines are printed on standard error; --family takes a folder of\n"
           "         the engine's files and lays them as that engine shows them; --prefix picks one set of several\n"
           "       skyface export DIR OUT (--layout " + layoutChoices("cubemap", "equirect") + " | --family NAME)\n"
           "                      [--size N] [--force] [--format EXT] [--quality Q]\n"
           "         the faces of DIR as px.png ... nz.png in folder OUT, one picture of cells, one N x N/2 panorama\n"
           "         (N " + panorama + " unless given; else N is the face size, " + std::to_string(FACE_SIZE) + "),\n"
           "         or the six files the engine NAME loads, in folder OUT\n"
           "       skyface convert SOURCE OUT (--layout L | --family NAME) [--from NAME | --fit] [--size N] [--force]\n"
           "                      [--exposure EV] [--prefix NAME | --all] [--format EXT] [--quality Q]\n"
           "         any sky box import reads into what export writes, at the source's own face size (a quarter\n"
           "         of a panorama's width) unless --size; --from names the engine of SOURCE's files; --all\n"
           "         converts every set of the folder SOURCE, each into OUT/NAME\n"
           "       formats written: " + writtenFormatsText() + ", by OUT's extension (a folder's files: the\n"
           "         family's own, or --format); --quality for JPEG (default 90) and WebP (lossless unless given)\n"
           "       nothing is overwritten without --force, and then all of it or none\n"
           "       families: " + engineFamilyNames() + "\n"
           "       skyface help\n"
           "exit status: 0 every face loaded whole, 1 not (or a file could not be written, or check suggests\n"
           "         a change), 2 usage error\n";
}

std::string choicesText(const std::vector<std::string>& choices)
{
    std::string text;
    for (size_t i = 0; i < choices.size(); ++i)
        text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    return text;
}

std::string layoutChoices(const std::string& first, const std::string& last)
{
    // The order is first, then each cell layout in table order, then last.
    std::vector<std::string> names = {first};
    for (const CellLayout& layout : cellLayouts())
        names.push_back(layout.name);
    names.push_back(last);
    return choicesText(names);
}

int usageError(const std::string& command, const std::string& problem)
{
    // An empty command gives "skyface: problem", and "import" gives "skyface import: problem".
    const std::string who = command.empty() ? "skyface" : "skyface " + command;
    std::fprintf(stderr, "%s: %s\n%s", who.c_str(), problem.c_str(), usageText().c_str());
    return EXIT_USAGE;
}

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& options)
{
    CommandLine line;
    // The loop stops at the first problem and leaves later arguments unread, so operands and
    // values are incomplete whenever problem is set.
    for (size_t i = 0; i < args.size() && line.problem.empty(); ++i) {
        const std::string& arg = args[i];
        // The empty string and a lone "-" count as operands, since an option needs a dash and at
        // least one more character; "-1" given where an operand is expected is an unknown option.
        if (arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        const OptionSpec* spec = nullptr;
        // Only exact names match, so "--scale=2" is an unknown option.
        for (const OptionSpec& option : options)
            if (arg == option.name)
                spec = &option;
        if (spec == nullptr)
            line.problem = "unknown option " + arg;
        else if (!spec->takesValue)
            line.values[arg] = "";
        else if (i + 1 == args.size())
            line.problem = arg + " needs a value";
        else
            line.values[arg] = args[++i];
    }
    return line;
}

bool parseWholeNumber(const std::string& text, int64_t least, int64_t most, int64_t& number)
{
    char* end = nullptr;
    // errno is cleared so an ERANGE left by an earlier call does not read as overflow here.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The text fails when empty, when anything follows the digits ("40x"), on overflow or when
    // outside least to most. Leading spaces and a sign are accepted by strtoll; "4096" with 1 to
    // 8192 gives 4096.
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || parsed < least || parsed > most)
        return false;
    // number is left unchanged on failure.
    number = parsed;
    return true;
}

bool isFolderOperand(const std::string& dir)
{
    std::error_code error;
    if (std::filesystem::is_directory(dir, error))
        return true;
    std::fprintf(stderr, "skyface: not a directory: %s\n", dir.c_str());
    return false;
}

bool isPictureOutOperand(const std::string& path)
{
    // formatWritten returns null for a name whose extension no writer takes, and that is what is
    // refused here.
    if (formatWritten(path) != nullptr)
        return true;
    std::fprintf(stderr, "skyface: %s: writes %s, by the name's extension\n", path.c_str(), writtenFormatsText().c_str());
    return false;
}
