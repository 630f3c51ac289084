#pragma once
// Writing a target's files all or none: each written under a temporary name beside its target
// (the files encoded on the cores), then renamed into place, the file there first moved aside;
// on any failure every old file goes back and all that was added is taken away again, folders
// made for it included. Internal to the convert room.
#include "decoders/picture_formats.h"

#include <functional>
#include <string>
#include <vector>

struct FileToWrite {
    std::string path;                // its format by its extension
    const Picture* picture;          // written as it is; or, when null,
    std::function<Picture()> make;   // made on the thread that writes it, so pictures made for
                                     // writing (turned, unfolded) live one a core at a time
};

// Which of the paths are already taken, by a file or anything else.
std::vector<std::string> takenPaths(const std::vector<FileToWrite>& files);

// Writes them all, in folder (made if missing, with any folders missing above it); the one line
// saying which file failed and why, or nothing.
std::string writeAllOrNone(const std::string& folder, const std::vector<FileToWrite>& files, const WriteSettings& settings);
