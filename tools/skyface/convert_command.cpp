// skyface convert: any sky box to any engine's files, layout or format, at its own resolution.
#include "skyface/commands.h"
#include "skyface/convert_options.h"

#include <filesystem>

// Checks run in a fixed order and stop at the first problem. Syntax and operand count come first,
// then source options, then target options. --size comes after the target, since its bound depends
// on the target. The --all/--prefix and --format clashes follow, and the output name comes last.
// Only after every check passes are the sizes placed and the conversion run.
int convertCommand(const CommandArguments& args)
{
    const CommandLine line = parseCommandLine(args, CONVERT_OPTIONS);
    if (!line.problem.empty())
        return usageError("convert", line.problem);
    if (line.operands.size() != 2)
        return usageError("convert", "takes SOURCE and OUT");
    ConvertRequest request;
    request.force = line.has("--force");
    std::string problem = readSourceOptions(line, "--from", request.source, request.fit);
    if (problem.empty())
        problem = readTargetOptions(line, request.target);
    // size stays 0 when --size is absent, and that 0 is what gets stored below; unlike export,
    // convert puts no default in its place.
    int32_t size = 0;
    if (problem.empty())
        problem = readSizeOption(line, request.target, size);
    const bool all = line.has("--all");
    if (problem.empty() && all && line.has("--prefix"))
        problem = "--all takes every set; --prefix takes one";
    const bool onePicture = request.target.kind == TargetKind::Cells || request.target.kind == TargetKind::Equirect;
    if (problem.empty() && line.has("--format") && onePicture && !all)
        problem = "--format is for folders of files; a picture's format is its name's";
    // Under --all the out name is never checked against the written formats, and --format is let
    // through even for one-picture targets.
    if (problem.empty() && !all)
        problem = outNameProblem(line.operands[1], request.target);
    if (!problem.empty())
        return usageError("convert", problem);
    // A panorama's --size is its width, and its faces keep the source's own size.
    if (request.target.kind == TargetKind::Equirect)
        request.target.panoramaWidth = size;
    else
        request.source.faceSize = size;
    return runConvert(line.operands[0], line.operands[1], request, all);
}
