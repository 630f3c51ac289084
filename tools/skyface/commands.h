#pragma once
// skyface's commands, each given the arguments after its name and returning the exit status
// (command_line.h). One file each.
#include <string>
#include <vector>

using CommandArguments = std::vector<std::string>;

int checkCommand(const CommandArguments& args);
int dumpCommand(const CommandArguments& args);
int crossCommand(const CommandArguments& args);
int generateCommand(const CommandArguments& args);
int importCommand(const CommandArguments& args);
int exportCommand(const CommandArguments& args);
int convertCommand(const CommandArguments& args);
