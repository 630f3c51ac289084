#pragma once
// What every skyface command shares: its exit statuses, the one-line usage error and the loop
// over its arguments, so each command states only its own options and what its operands are.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr int EXIT_DONE = 0;     // the command did what it was asked and every face loaded whole
constexpr int EXIT_PROBLEM = 1;  // a face that does not load whole, a file not written, a change suggested
constexpr int EXIT_USAGE = 2;    // the command line is wrong: one line on what, then the usage

// The whole usage, as `skyface help` prints it.
std::string usageText();

// "skyface COMMAND: problem" on standard error, then the usage; returns EXIT_USAGE.
int usageError(const std::string& command, const std::string& problem);

// An option a command takes: a flag, or one that takes the next argument as its value.
struct OptionSpec {
    const char* name;  // "--fit"
    bool takesValue;
};

struct CommandLine {
    std::vector<std::string> operands;          // in order
    std::map<std::string, std::string> values;  // options given, by name; "" for a flag
    std::string problem;                        // empty when the arguments fit the options
    bool has(const std::string& option) const { return values.count(option) != 0; }
};

// Sorts args into options of the table and operands: an unknown option or a missing value is a
// problem; an option given twice keeps its last value.
CommandLine parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& options);

// "a, b or c": the choices an option takes, for usage and errors.
std::string choicesText(const std::vector<std::string>& choices);

// The entry of a table of named choices (records with a name) that name names, or null; and the
// choices as choicesText writes them.
template <typename Named, size_t count>
const Named* namedIn(const Named (&table)[count], const std::string& name)
{
    for (const Named& entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}
template <typename Named, size_t count>
std::string namesIn(const Named (&table)[count])
{
    std::vector<std::string> names;
    for (const Named& entry : table)
        names.push_back(entry.name);
    return choicesText(names);
}

// The --layout choices: first, then every picture of cells, then last ("cubemap, cross, ... or
// equirect").
std::string layoutChoices(const std::string& first, const std::string& last);

// A whole number from least to most written in decimal, or false.
bool parseWholeNumber(const std::string& text, int64_t least, int64_t most, int64_t& number);

// Operand checks shared by the commands that read the six faces of a folder or write a picture;
// each says what is wrong on standard error.
bool isFolderOperand(const std::string& dir);
// A picture is written in the format its extension names; another would name bytes it does not hold.
bool isPictureOutOperand(const std::string& path);
