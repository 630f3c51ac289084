/*
 * Turns parsed command-line options into the parts of a conversion request, then runs it and
 * reports what came of it. Each reader checks its options in turn and returns the first problem as
 * a message, or empty, filling only its own fields of the request. readSizeOption takes the target
 * because its bound depends on the target's kind and cell layout, so the commands call it after
 * readTargetOptions. runConvert converts one sky with convertSky, or a pack with convertPack when
 * all is set. It prints summaries to standard output and problems to standard error, and turns
 * them into the exit status.
 */
#include "skyface/convert_options.h"

#include "decoders/picture_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr double MOST_EXPOSURE = 64;  // EV either way; past it every HDR picture is black or white

// Accepted only when strtod consumes the whole text and gives a finite value within 64 EV either
// way: "2.5" passes; "2.5ev" stops at the 'e' and fails; "1e3" parses as 1000 and fails. Empty
// text also leaves end at the start, but it is refused outright. exposure is written even when the
// answer is false.
bool parseExposure(const std::string& text, double& exposure)
{
    char* end = nullptr;
    exposure = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(exposure) && std::abs(exposure) <= MOST_EXPOSURE;
}

// Sets family to the named entry, or to null, and builds the message listing every accepted name
// only when the lookup fails.
std::string familyProblem(const std::string& option, const std::string& name, const EngineFamily*& family)
{
    family = namedIn(ENGINE_FAMILIES, name);
    return family == nullptr ? option + " takes " + namesIn(ENGINE_FAMILIES) + ", not " + name : "";
}

// Lower-cased so ".PNG" and ".png" compare equal; a path without an extension gives an empty
// string.
std::string extensionOf(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

// The flag beside each name is true for the options read through values below, and false for those
// only tested with has.
const std::vector<OptionSpec> IMPORT_OPTIONS = {{"--force", false}, {"--fit", false},      {"--layout", true},
                                                {"--exposure", true}, {"--family", true}, {"--prefix", true}};
const std::vector<OptionSpec> EXPORT_OPTIONS = {{"--layout", true}, {"--size", true},    {"--family", true},
                                                {"--force", false}, {"--format", true}, {"--quality", true}};
const std::vector<OptionSpec> CONVERT_OPTIONS = {{"--layout", true},   {"--family", true}, {"--from", true},   {"--fit", false},
                                                 {"--size", true},     {"--force", false}, {"--exposure", true}, {"--prefix", true},
                                                 {"--quality", true},  {"--format", true}, {"--all", false}};

std::string readSourceOptions(const CommandLine& line, const char* familyOption, SourceRequest& source, bool& fit)
{
    // --fit is read first so that the family check below can refuse the pair.
    fit = line.has("--fit");
    if (line.has("--exposure") && !parseExposure(line.values.at("--exposure"), source.exposure))
        return "--exposure takes a number of EV between -64 and 64, not " + line.values.at("--exposure");
    if (line.has(familyOption)) {
        const std::string problem = familyProblem(familyOption, line.values.at(familyOption), source.family);
        if (!problem.empty())
            return problem;
        // The family says how its files lie; seams cannot say which hand a sky has.
        if (fit)
            return std::string("--fit and ") + familyOption + " do not go together: the family says how its files lie";
    }
    if (line.has("--prefix"))
        source.prefix = line.values.at("--prefix");
    return {};
}

// Either --family or --layout must be given. --family means an engine folder and refuses --layout.
// A --layout name is looked up among the target layout names and among the cell layouts. A target
// layout name sets the kind; a name found only as a cell layout means TargetKind::Cells. --format
// and --quality then refine whichever target was chosen.
std::string readTargetOptions(const CommandLine& line, Target& target)
{
    if (line.has("--family")) {
        if (line.has("--layout"))
            return "--family writes the engine's six files: it takes no --layout";
        target.kind = TargetKind::EngineFolder;
        const std::string problem = familyProblem("--family", line.values.at("--family"), target.family);
        if (!problem.empty())
            return problem;
    } else if (!line.has("--layout")) {
        return "needs --layout " + layoutChoices(TARGET_LAYOUT_NAMES[0].name, TARGET_LAYOUT_NAMES[1].name) + ", or --family NAME";
    } else {
        const std::string& name = line.values.at("--layout");
        const TargetLayoutName* named = namedIn(TARGET_LAYOUT_NAMES, name);
        // cells is set from the cell layouts even when a target layout name matched, so a name
        // known to both keeps both.
        target.cells = cellLayoutNamed(name);
        if (named == nullptr && target.cells == nullptr)
            return "--layout takes " + layoutChoices(TARGET_LAYOUT_NAMES[0].name, TARGET_LAYOUT_NAMES[1].name) + ", not " + name;
        target.kind = named != nullptr ? named->kind : TargetKind::Cells;
    }
    if (line.has("--format")) {
        // A missing leading dot is added, so "png" and ".png" both work. The check runs on the
        // made-up name "x" plus the extension, because formatWritten judges a path.
        std::string extension = line.values.at("--format");
        if (extension.empty() || extension[0] != '.')
            extension = "." + extension;
        if (formatWritten("x" + extension) == nullptr)
            return "--format takes " + writtenFormatsText() + ", not " + line.values.at("--format");
        // Stored lower-cased, so "--format PNG" and "--format .png" leave the same extension.
        target.extension = extensionOf("x" + extension);
    }
    if (line.has("--quality")) {
        int64_t quality = 0;
        // The range 1 to 100 keeps the narrowing to int32_t exact.
        if (!parseWholeNumber(line.values.at("--quality"), 1, 100, quality))
            return "--quality takes a whole number from 1 to 100, not " + line.values.at("--quality");
        target.settings.quality = static_cast<int32_t>(quality);
    }
    return {};
}

// Without --size, size is left as the caller set it. A panorama may be MAX_PICTURE_SIDE wide. A
// cell layout divides the limit by its larger side so the whole picture stays within it: a 4 x 3
// grid allows MAX_PICTURE_SIDE / 4 per face. Folders allow MAX_PICTURE_SIDE per face.
std::string readSizeOption(const CommandLine& line, const Target& target, int32_t& size)
{
    if (!line.has("--size"))
        return {};
    const int32_t most = target.kind == TargetKind::Equirect ? MAX_PICTURE_SIDE
                         : target.cells != nullptr          ? MAX_PICTURE_SIDE / std::max(target.cells->columns, target.cells->rows)
                                                            : MAX_PICTURE_SIDE;
    int64_t number = 0;
    // Every kind is first held to the general limit, so this message quotes MAX_PICTURE_SIDE. An
    // odd panorama width is refused next, and the tighter per-layout limit gets its own message
    // after that.
    if (!parseWholeNumber(line.values.at("--size"), 1, MAX_PICTURE_SIDE, number))
        return "--size takes a whole number from 1 to " + std::to_string(MAX_PICTURE_SIDE) + ", not " + line.values.at("--size");
    if (target.kind == TargetKind::Equirect && number % 2 != 0)
        return "--size of a panorama is its width and must be even, not " + std::to_string(number);
    if (number > most)
        return "--size of a face is at most " + std::to_string(most) + ", not " + std::to_string(number);
    size = static_cast<int32_t>(number);
    return {};
}

// Folder targets pass unchecked. For one-picture targets, out's own extension must name a written
// format, so a name with no extension, or with an unwritten one, is refused.
std::string outNameProblem(const std::string& out, const Target& target)
{
    if (target.kind == TargetKind::ViewerFolder || target.kind == TargetKind::EngineFolder)
        return {};
    if (formatWritten(out) == nullptr)
        return out + ": writes " + writtenFormatsText() + ", by the name's extension";
    return {};
}

// With all, a pack-level error prints only that error. Otherwise every line of the pack is
// printed, and the status is EXIT_PROBLEM if any one sky failed, even when the others succeeded.
// For one sky, face problems are printed before anything else, even when there is also an error.
// The status is EXIT_PROBLEM on an error or on any face problem.
int runConvert(const std::string& source, const std::string& out, const ConvertRequest& request, bool all)
{
    if (all) {
        const PackResult pack = convertPack(source, out, request);
        if (!pack.error.empty()) {
            std::fprintf(stderr, "skyface: %s\n", pack.error.c_str());
            return EXIT_PROBLEM;
        }
        for (const std::string& line : packLines(pack))
            std::printf("%s\n", line.c_str());
        const bool failed = std::any_of(pack.skies.begin(), pack.skies.end(), [](const PackSky& sky) { return !sky.result.error.empty(); });
        return failed ? EXIT_PROBLEM : EXIT_DONE;
    }
    const ConvertResult result = convertSky(source, out, request);
    for (const std::string& problem : result.faceProblems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    if (!result.error.empty()) {
        std::fprintf(stderr, "skyface: %s\n", result.error.c_str());
        return EXIT_PROBLEM;
    }
    const ConvertLines lines = convertLines(result, request.target);
    for (const std::string& line : lines.summary)
        std::printf("%s\n", line.c_str());
    // Flushed so the summary on standard output comes before the warnings on standard error when
    // both reach one terminal.
    std::fflush(stdout);
    for (const std::string& line : lines.warnings)
        std::fprintf(stderr, "%s\n", line.c_str());
    return result.faceProblems.empty() ? EXIT_DONE : EXIT_PROBLEM;
}
