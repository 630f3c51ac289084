// skyface import: a sky box made elsewhere into the viewer's six faces.
#include "skyface/commands.h"
#include "skyface/convert_options.h"

// The request starts from importRequest(), and the source's --family and --layout are read onto
// it. A --layout name is tried as a source layout name and as a cell layout. A source layout name
// wins; a name found only as a cell layout means SourceLayout::Cells. Option problems are reported
// before the operand count is checked, the other way round from convert.
int importCommand(const CommandArguments& args)
{
    const CommandLine line = parseCommandLine(args, IMPORT_OPTIONS);
    if (!line.problem.empty())
        return usageError("import", line.problem);
    ConvertRequest request = importRequest();
    request.force = line.has("--force");
    std::string problem = readSourceOptions(line, "--family", request.source, request.fit);
    if (problem.empty() && line.has("--layout")) {
        const std::string& name = line.values.at("--layout");
        const SourceLayoutName* named = namedIn(SOURCE_LAYOUT_NAMES, name);
        request.source.cells = cellLayoutNamed(name);
        if (named == nullptr && request.source.cells == nullptr)
            problem = "--layout takes " + layoutChoices(SOURCE_LAYOUT_NAMES[0].name, SOURCE_LAYOUT_NAMES[1].name) + ", not " + name;
        else
            request.source.layout = named != nullptr ? named->layout : SourceLayout::Cells;
    }
    if (!problem.empty())
        return usageError("import", problem);
    if (line.operands.size() != 2)
        return usageError("import", "takes SOURCE and OUTDIR");
    return runConvert(line.operands[0], line.operands[1], request, false);
}
