#pragma once
// Running a built program as a process, the way a user or a script would: shell words in, exit
// status and both output streams back, each stream kept in a file of the test's own scratch folder.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

struct Outcome {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// text as one shell word.
inline std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// The whole file, empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string one; std::getline(in, one);)
        result.push_back(one);
    return result;
}

// program with these arguments (shell words, so they may redirect or set variables before it with
// prefix), its streams kept in scratch; started in workingDir when one is given.
inline Outcome runProgram(const std::string& program, const std::string& arguments, const std::filesystem::path& scratch,
                          const std::filesystem::path& workingDir = {}, const std::string& prefix = "")
{
    const std::filesystem::path out = scratch / "stdout.txt";
    const std::filesystem::path err = scratch / "stderr.txt";
    const std::string cd = workingDir.empty() ? "" : "cd " + quoted(workingDir.string()) + " && ";
    const std::string command =
        cd + prefix + quoted(program) + " " + arguments + " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int raw = std::system(command.c_str());
    Outcome result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readText(out);
    result.err = readText(err);
    return result;
}
