#pragma once
// What import, export and convert share: the options that say what a sky box is and what to
// write, read into one conversion request, and the run that prints what came of it.
#include "convert/convert.h"
#include "skyface/command_line.h"

#include <vector>

// The options of all three, each command taking those of the table it names.
extern const std::vector<OptionSpec> IMPORT_OPTIONS;
extern const std::vector<OptionSpec> EXPORT_OPTIONS;
extern const std::vector<OptionSpec> CONVERT_OPTIONS;

// Each reads its options from line into request; the problem, or empty.
// familyOption names the engine of the source's files: import's --family; convert's --from, as its
// --family is the target's. With --fit, --exposure and --prefix.
std::string readSourceOptions(const CommandLine& line, const char* familyOption, SourceRequest& source, bool& fit);
std::string readTargetOptions(const CommandLine& line, Target& target);  // --layout, --family, --format, --quality
std::string readSizeOption(const CommandLine& line, const Target& target, int32_t& size);  // --size

// Why out cannot be written as the target says (a picture under a name whose format is not
// written), or empty: said before any work.
std::string outNameProblem(const std::string& out, const Target& target);

// Converts and prints what came of it: the summary on standard output, warnings and the seams on
// standard error; returns the exit status (faceProblems print first and make it EXIT_PROBLEM).
int runConvert(const std::string& source, const std::string& out, const ConvertRequest& request, bool all);
