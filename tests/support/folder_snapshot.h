#pragma once
// Every file below a folder with its bytes, and every folder, to tell that a command that failed
// left the folder exactly as it was.
#include "support/process.h"  // readText

#include <filesystem>
#include <map>
#include <string>

inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(folder))
        files[std::filesystem::relative(entry.path(), folder).string()] = entry.is_regular_file() ? readText(entry.path()) : "<folder>";
    return files;
}
