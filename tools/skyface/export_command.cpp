// skyface export: the six faces as the viewer loads them, in a layout other tools take.
#include "export/export.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"

#include <algorithm>
#include <cstdio>

int exportCommand(const CommandArguments& args)
{
    const CommandLine line = parseCommandLine(args, {{"--layout", true}, {"--size", true}, {"--family", true}});
    if (!line.problem.empty())
        return usageError("export", line.problem);
    int64_t size = 0;
    if (line.has("--size") && !parseWholeNumber(line.values.at("--size"), 1, MOST_PANORAMA_WIDTH, size))
        return usageError("export", "--size takes a whole number from 1 to " + std::to_string(MOST_PANORAMA_WIDTH) +
                                        ", not " + line.values.at("--size"));
    if (line.operands.size() != 2)
        return usageError("export", "takes DIR and OUT");
    ExportRequest request;
    if (line.has("--family")) {
        if (line.has("--layout"))
            return usageError("export", "--family writes the engine's six files: it takes no --layout");
        request.family = namedIn(ENGINE_FAMILIES, line.values.at("--family"));
        if (request.family == nullptr)
            return usageError("export", "--family takes " + namesIn(ENGINE_FAMILIES) + ", not " + line.values.at("--family"));
    } else if (!line.has("--layout")) {
        return usageError("export", "needs --layout " + layoutChoices(EXPORT_LAYOUT_NAMES[0].name, EXPORT_LAYOUT_NAMES[1].name) + ", or --family NAME");
    } else {
        const std::string& name = line.values.at("--layout");
        const ExportLayoutName* named = namedIn(EXPORT_LAYOUT_NAMES, name);
        request.cells = cellLayoutNamed(name);
        if (named == nullptr && request.cells == nullptr)
            return usageError("export", "--layout takes " + layoutChoices(EXPORT_LAYOUT_NAMES[0].name, EXPORT_LAYOUT_NAMES[1].name) + ", not " + name);
        request.layout = named != nullptr ? named->layout : ExportLayout::Cells;
    }
    const ExportLayout layout = request.layout;
    if (layout == ExportLayout::Equirect && size % 2 != 0)
        return usageError("export", "--size of a panorama is its width and must be even, not " + std::to_string(size));
    // The picture of cells, or a face of the cube map, at most MAX_PICTURE_SIDE on a side.
    const int64_t cellsAcross = request.cells != nullptr ? std::max(request.cells->columns, request.cells->rows) : 1;
    const int64_t mostFaceSize = MAX_PICTURE_SIDE / cellsAcross;
    if (layout != ExportLayout::Equirect && size > mostFaceSize)
        return usageError("export", "--size of a face is at most " + std::to_string(mostFaceSize) + ", not " + std::to_string(size));
    request.size = static_cast<int32_t>(size);
    const ExportResult result = exportSky(line.operands[0], line.operands[1], request);
    for (const std::string& problem : result.faceProblems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    if (!result.error.empty()) {
        std::fprintf(stderr, "skyface: %s\n", result.error.c_str());
        return EXIT_PROBLEM;
    }
    for (const std::string& written : result.lines)
        std::printf("%s\n", written.c_str());
    if (!result.loadLine.empty())
        std::printf("%s\n", result.loadLine.c_str());
    return result.faceProblems.empty() ? EXIT_DONE : EXIT_PROBLEM;
}
