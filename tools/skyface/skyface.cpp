// skyface: for people who make sky boxes. The viewer says nothing about its face files; this
// tool loads them the way the viewer does and says what the viewer will show, writes what it
// holds, unfolds the six faces into one picture, generates a test sky, and brings sky boxes made
// elsewhere in and out.
#include "skyface/command_line.h"
#include "skyface/commands.h"

#include "platform/fresh_memory.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Command {
    const char* name;
    int (*run)(const CommandArguments& args);
};

constexpr Command COMMANDS[] = {
    {"check", checkCommand},   {"dump", dumpCommand},     {"cross", crossCommand},
    {"generate", generateCommand}, {"import", importCommand}, {"export", exportCommand},
    {"convert", convertCommand},
};

}  // namespace

int main(int argc, char** argv)
{
    keepHeapInLargePages();
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty())
        return usageError("", "no command");
    const std::string& name = args[0];
    if (name == "-h" || name == "--help" || name == "help") {
        std::fputs(usageText().c_str(), stdout);
        return EXIT_DONE;
    }
    for (const Command& command : COMMANDS)
        if (name == command.name)
            return command.run(CommandArguments(args.begin() + 1, args.end()));
    return usageError("", "unknown command '" + name + "'");
}
