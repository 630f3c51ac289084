// skyface export: the six faces as the viewer loads them, in a layout other tools take.
#include "skyface/commands.h"
#include "skyface/convert_options.h"

int exportCommand(const CommandArguments& args)
{
    const CommandLine line = parseCommandLine(args, EXPORT_OPTIONS);
    if (!line.problem.empty())
        return usageError("export", line.problem);
    if (line.operands.size() != 2)
        return usageError("export", "takes DIR and OUT");
    ConvertRequest request = exportRequest();
    request.force = line.has("--force");
    std::string problem = readTargetOptions(line, request.target);
    int32_t size = 0;
    if (problem.empty())
        problem = readSizeOption(line, request.target, size);
    const bool onePicture = request.target.kind == TargetKind::Cells || request.target.kind == TargetKind::Equirect;
    if (problem.empty() && line.has("--format") && onePicture)
        problem = "--format is for folders of files; a picture's format is its name's";
    if (problem.empty())
        problem = outNameProblem(line.operands[1], request.target);
    if (!problem.empty())
        return usageError("export", problem);
    // A panorama's --size is its width; a face's, the faces'. The viewer's faces are its size.
    if (request.target.kind == TargetKind::Equirect)
        request.target.panoramaWidth = size > 0 ? size : DEFAULT_PANORAMA_WIDTH;
    else
        request.source.faceSize = size > 0 ? size : FACE_SIZE;
    return runConvert(line.operands[0], line.operands[1], request, false);
}
