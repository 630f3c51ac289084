// skyface import: a sky box made elsewhere into the viewer's six faces.
#include "import/import.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double MOST_EXPOSURE = 64;  // EV either way; past it every HDR picture is black or white

bool parseExposure(const std::string& text, double& exposure)
{
    char* end = nullptr;
    exposure = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(exposure) && std::abs(exposure) <= MOST_EXPOSURE;
}



}  // namespace

int importCommand(const CommandArguments& args)
{
    const CommandLine line =
        parseCommandLine(args, {{"--force", false}, {"--fit", false}, {"--layout", true}, {"--exposure", true}, {"--family", true},
                                 {"--prefix", true}});
    if (!line.problem.empty())
        return usageError("import", line.problem);
    ImportOptions options;
    options.force = line.has("--force");
    options.fit = line.has("--fit");
    if (line.has("--exposure") && !parseExposure(line.values.at("--exposure"), options.exposure))
        return usageError("import", "--exposure takes a number of EV between -64 and 64, not " + line.values.at("--exposure"));
    if (line.has("--layout")) {
        const std::string& name = line.values.at("--layout");
        const ImportLayoutName* named = namedIn(IMPORT_LAYOUT_NAMES, name);
        options.cells = cellLayoutNamed(name);
        if (named == nullptr && options.cells == nullptr)
            return usageError("import", "--layout takes " + layoutChoices(IMPORT_LAYOUT_NAMES[0].name, IMPORT_LAYOUT_NAMES[1].name) + ", not " + name);
        options.layout = named != nullptr ? named->layout : ImportLayout::Cells;
    }
    if (line.has("--family")) {
        options.family = namedIn(ENGINE_FAMILIES, line.values.at("--family"));
        if (options.family == nullptr)
            return usageError("import", "--family takes " + namesIn(ENGINE_FAMILIES) + ", not " + line.values.at("--family"));
        // The family says how its files lie; seams cannot say which hand a sky has.
        if (options.fit)
            return usageError("import", "--fit and --family do not go together: the family says how its files lie");
    }
    if (line.has("--prefix"))
        options.prefix = line.values.at("--prefix");
    if (line.operands.size() != 2)
        return usageError("import", "takes SOURCE and OUTDIR");
    const ImportResult result = importSky(line.operands[0], line.operands[1], options);
    if (!result.error.empty()) {
        std::fprintf(stderr, "skyface: %s\n", result.error.c_str());
        return EXIT_PROBLEM;
    }
    for (const std::string& summary : result.lines)
        std::printf("%s\n", summary.c_str());
    for (const std::string& note : result.notes)
        std::printf("%s\n", note.c_str());
    // What --fit did is the import's result; what the seams warn of goes where warnings go.
    for (const std::string& fitted : result.fittedLines)
        std::printf("%s\n", fitted.c_str());
    for (const std::string& warning : result.warnings)
        std::fprintf(stderr, "skyface: %s\n", warning.c_str());
    for (const std::string& seam : result.seamLines)
        std::fprintf(stderr, "%s\n", seam.c_str());
    return EXIT_DONE;
}
