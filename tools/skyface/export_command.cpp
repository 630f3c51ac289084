// skyface export: the six faces as the viewer loads them, in a layout other tools take.
#include "export/export.h"
#include "skyface/command_line.h"
#include "skyface/commands.h"

#include <cstdio>

int exportCommand(const CommandArguments& args)
{
    const CommandLine line = parseCommandLine(args, {{"--layout", true}, {"--size", true}});
    if (!line.problem.empty())
        return usageError("export", line.problem);
    int64_t size = 0;
    if (line.has("--size") && !parseWholeNumber(line.values.at("--size"), 1, MOST_PANORAMA_WIDTH, size))
        return usageError("export", "--size takes a whole number from 1 to " + std::to_string(MOST_PANORAMA_WIDTH) +
                                        ", not " + line.values.at("--size"));
    if (line.operands.size() != 2)
        return usageError("export", "takes DIR and OUT");
    if (!line.has("--layout"))
        return usageError("export", "needs --layout " + namesIn(EXPORT_LAYOUT_NAMES));
    const std::string& name = line.values.at("--layout");
    const ExportLayoutName* named = namedIn(EXPORT_LAYOUT_NAMES, name);
    if (named == nullptr)
        return usageError("export", "--layout takes " + namesIn(EXPORT_LAYOUT_NAMES) + ", not " + name);
    const ExportLayout layout = named->layout;
    if (layout == ExportLayout::Equirect && size % 2 != 0)
        return usageError("export", "--size of a panorama is its width and must be even, not " + std::to_string(size));
    if (layout != ExportLayout::Equirect && size > MOST_EXPORT_FACE_SIZE)
        return usageError("export", "--size of a face is at most " + std::to_string(MOST_EXPORT_FACE_SIZE) + ", not " +
                                        std::to_string(size));
    const ExportResult result = exportSky(line.operands[0], line.operands[1], layout, static_cast<int32_t>(size));
    for (const std::string& problem : result.faceProblems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    if (!result.error.empty()) {
        std::fprintf(stderr, "skyface: %s\n", result.error.c_str());
        return EXIT_PROBLEM;
    }
    for (const std::string& written : result.lines)
        std::printf("%s\n", written.c_str());
    return result.faceProblems.empty() ? EXIT_DONE : EXIT_PROBLEM;
}
