#include "convert/write_files.h"

#include "resampling/parallel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One file's way into place, and how far it got, so that a failure anywhere can undo it.
// All three names are in the output folder itself, so every rename stays on one file system.
struct WayIn {
    fs::path target;
    fs::path temporary;  // the new file, written first, under a name that keeps the extension
    fs::path backup;     // the old file, moved aside while the new one goes in
    bool written = false;    // something may be at temporary
    bool keptAside = false;  // the old file is at backup
    bool placed = false;     // the new file is at target
};

struct Writing {
    fs::path folder;
    fs::path madeFrom;  // the outermost folder made for the files, or empty when it was there
    std::vector<WayIn> files;
};

std::string because(const std::error_code& error) { return " (" + error.message() + ")"; }

// The folder and any missing above it, remembering the outermost made so undo takes them away.
std::string makeFolder(Writing& writing)
{
    std::error_code error;
    for (fs::path folder = writing.folder; !folder.empty() && !fs::exists(folder, error); folder = folder.parent_path()) {
        writing.madeFrom = folder;
        if (folder == folder.parent_path())
            break;
    }
    if (!writing.madeFrom.empty() && !fs::create_directories(writing.folder, error))
        return writing.folder.string() + ": cannot make the folder" + (error ? because(error) : "");
    return {};
}

// Every file written under its temporary name, on the cores; the first failure in order.
std::string writeTemporaries(Writing& writing, const std::vector<FileToWrite>& files, const WriteSettings& settings)
{
    std::vector<std::string> errors(files.size());
    std::atomic<size_t> next{0};
    runOnCores([&] {
        for (size_t at; (at = next++) < files.size();) {
            WayIn& file = writing.files[at];
            file.written = true;
            errno = 0;
            const FileToWrite& what = files[at];
            Picture made;
            const Picture& picture = what.picture != nullptr ? *what.picture : (made = what.make());
            const std::string refused = writeRefusal(picture, what.path);
            if (!refused.empty()) {
                errors[at] = what.path + ": " + refused;
                continue;
            }
            if (!writePicture(picture, file.temporary.string(), settings)) {
                // The writer says only that it failed; the system's reason is in errno, when it set one.
                const std::error_code error(errno, std::generic_category());
                errors[at] = file.temporary.string() + ": cannot write" + (error ? because(error) : "");
            }
        }
    });
    for (const std::string& failed : errors)
        if (!failed.empty())
            return failed;
    return {};
}

// Each new file over its name, the old file there first moved aside. A folder in the way stays:
// renaming a file over it fails, which is the reason given.
std::string placeFiles(Writing& writing)
{
    for (WayIn& file : writing.files) {
        std::error_code error;
        const fs::file_type there = fs::symlink_status(file.target, error).type();
        if (there != fs::file_type::not_found && there != fs::file_type::directory) {
            fs::rename(file.target, file.backup, error);
            if (error)
                return file.target.string() + ": cannot move the old file aside" + because(error);
            file.keptAside = true;
        }
        fs::rename(file.temporary, file.target, error);
        if (error)
            return file.target.string() + ": cannot rename into place" + because(error);
        file.written = false;
        file.placed = true;
    }
    return {};
}

// Puts every old file back and takes away all that writing added, the folders it made included.
// An old file that cannot go back stays under its backup name, and the line returned says where.
std::string undo(const Writing& writing)
{
    std::string kept;
    std::error_code error;
    for (const WayIn& file : writing.files) {
        if (file.keptAside) {
            fs::rename(file.backup, file.target, error);  // over the new file, if it got there
            if (error)
                kept += "; the old " + file.target.filename().string() + " is left as " + file.backup.string() + because(error);
        } else if (file.placed) {
            fs::remove(file.target, error);
        }
        if (file.written)
            fs::remove(file.temporary, error);
    }
    if (!writing.madeFrom.empty())
        for (fs::path folder = writing.folder;; folder = folder.parent_path()) {
            fs::remove(folder, error);  // only ever an empty folder
            if (folder == writing.madeFrom || folder == folder.parent_path())
                break;
        }
    return kept;
}

}  // namespace

std::vector<std::string> takenPaths(const std::vector<FileToWrite>& files)
{
    std::vector<std::string> taken;
    for (const FileToWrite& file : files) {
        std::error_code error;
        if (fs::symlink_status(file.path, error).type() != fs::file_type::not_found)
            taken.push_back(file.path);
    }
    return taken;
}

std::string writeAllOrNone(const std::string& folder, const std::vector<FileToWrite>& files, const WriteSettings& settings)
{
    Writing writing;
    writing.folder = folder.empty() ? fs::path(".") : fs::path(folder);
    const std::string process = std::to_string(getpid());
    for (const FileToWrite& file : files) {
        const fs::path target = file.path;
        const fs::path stem = target.stem();
        const fs::path extension = target.extension();
        WayIn& way = writing.files.emplace_back();
        way.target = target;
        way.temporary = target.parent_path() / ("." + stem.string() + ".new-" + process + extension.string());
        way.backup = target.parent_path() / ("." + target.filename().string() + ".old-" + process);
    }
    std::string failed = makeFolder(writing);
    if (failed.empty())
        failed = writeTemporaries(writing, files, settings);
    if (failed.empty())
        failed = placeFiles(writing);
    if (!failed.empty())
        return failed + undo(writing);
    std::error_code error;
    for (const WayIn& file : writing.files)
        if (file.keptAside)
            fs::remove(file.backup, error);
    return {};
}
