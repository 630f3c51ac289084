#include "convert/convert.h"

#include "convert/judge.h"
#include "convert/write_files.h"
#include "decoders/picture_read.h"
#include "layouts/cross.h"  // CROSS_BACKGROUND
#include "layouts/shapes.h"
#include "resampling/panorama_export.h"
#include "resampling/panorama_sampling.h"
#include "resampling/parallel.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A panorama's width: as asked, else as wide as faces of size x size show.
int32_t panoramaWidthOf(const Target& target, int32_t size)
{
    return target.panoramaWidth > 0 ? target.panoramaWidth : panoramaWidthFor(size);
}

// The files the target takes, each made from the faces (filled in later) when it is written, and
// what each holds.
std::vector<FileToWrite> targetFiles(const FacePictures& faces, const std::string& out, const Target& target,
                                     std::vector<WrittenFile>& written)
{
    std::vector<FileToWrite> files;
    switch (target.kind) {
    case TargetKind::ViewerFolder:
        for (int face = 0; face < FACE_COUNT; ++face) {
            const std::string path = (fs::path(out) / SKY_FACES[face].fileName).string();
            files.push_back({path, &faces[static_cast<size_t>(face)], {}});
            written.push_back({path, static_cast<SkyFace>(face), {}, 0, 0});
        }
        break;
    case TargetKind::EngineFolder: {
        const EngineFamily& family = target.family != nullptr ? *target.family : cubeMapFamily();
        const std::string extension = target.extension.empty() ? family.extension : target.extension;
        for (int32_t file = 0; file < FACE_COUNT; ++file) {
            // Each file is the reader's placement of it undone.
            const FacePlacement placement = enginePlacement(family, file);
            const Orientation back = inverse(placement.orientation);
            const std::string path = (fs::path(out) / (std::string(family.filePrefix) + family.files[file].words[0] + extension)).string();
            const Picture* picture = &faces[static_cast<size_t>(placement.face)];
            if (back == Orientation{})
                files.push_back({path, picture, {}});
            else
                files.push_back({path, nullptr, [picture, back] { return oriented(*picture, back); }});
            written.push_back({path, placement.face, back, 0, 0});
        }
        break;
    }
    case TargetKind::Cells: {
        const CellLayout* cells = target.cells;
        files.push_back({out, nullptr, [&faces, cells] { return unfoldCells(faces, *cells, CROSS_BACKGROUND); }});
        written.push_back({out, FACE_UP, {}, 0, 0});
        break;
    }
    case TargetKind::Equirect:
        files.push_back({out, nullptr, [&faces, &target] { return panoramaFromFaces(faces, panoramaWidthOf(target, faces[0].width)); }});
        written.push_back({out, FACE_UP, {}, 0, 0});
        break;
    }
    return files;
}

// The size of what each file holds, once the faces are size x size.
void sizeWritten(std::vector<WrittenFile>& written, const Target& target, int32_t size)
{
    for (WrittenFile& file : written) {
        file.width = file.height = size;
        if (target.kind == TargetKind::Cells) {
            file.width = target.cells->columns * size;
            file.height = target.cells->rows * size;
        } else if (target.kind == TargetKind::Equirect) {
            file.width = panoramaWidthOf(target, size);
            file.height = panoramaHeightFor(file.width);
        }
    }
}

bool folderTarget(const Target& target) { return target.kind == TargetKind::ViewerFolder || target.kind == TargetKind::EngineFolder; }

// Why out cannot take the target, or nothing: six files go into a folder (made if missing), a
// picture into a folder that must exist.
std::string outProblem(const std::string& out, const Target& target)
{
    std::error_code error;
    if (folderTarget(target))
        return fs::exists(out, error) && !fs::is_directory(out, error) ? out + ": not a folder" : "";
    const fs::path parent = fs::path(out).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, error))
        return out + ": the folder " + parent.string() + " does not exist";
    if (fs::is_directory(out, error))
        return out + ": a folder, and this layout writes one picture";
    return {};
}

// Files already where the target writes, which only --force replaces.
std::string takenProblem(const std::string& out, const Target& target, const std::vector<FileToWrite>& files)
{
    const std::vector<std::string> taken = takenPaths(files);
    if (taken.empty())
        return {};
    if (!folderTarget(target))
        return out + ": already there (--force replaces it)";
    std::string names;
    for (const std::string& path : taken)
        names += (names.empty() ? "" : " ") + fs::path(path).filename().string();
    return out + ": already holds " + names + " (--force replaces them)";
}

// Judges the seams of the faces, as check will judge them once written, and writes them. With
// --fit the faces change as the judgement asks before they are written; otherwise the seams are
// only reported, so they are judged while the faces are written, both reading the same pictures.
std::string judgeAndWrite(const std::string& folder, const SkyRead& sky, const ConvertRequest& request, ConvertResult& result,
                          const std::vector<FileToWrite>& files, const FacePictures& pictures)
{
    const auto judge = [&] {
        if (!sky.faceProblems.empty())
            return;  // magenta would read as seams: check says so itself
        result.seams = request.source.family != nullptr && sky.fromFolder
                           ? confirmed(pictures, *request.source.family, sky.files)
                           : judged(pictures);
    };
    std::vector<std::thread> judging = startHelpers(1, judge);
    if (judging.empty())  // no thread to be had
        judge();
    const std::string failed = writeAllOrNone(folder, files, request.target.settings);
    for (std::thread& thread : judging)
        thread.join();
    return failed;
}

}  // namespace

ConvertResult convertSky(const std::string& source, const std::string& out, const ConvertRequest& request)
{
    ConvertResult result;
    result.error = outProblem(out, request.target);
    if (!result.error.empty())
        return result;
    FacePictures pictures;
    std::vector<WrittenFile> written;
    const std::vector<FileToWrite> files = targetFiles(pictures, out, request.target, written);
    if (!request.force) {
        result.error = takenProblem(out, request.target, files);
        if (!result.error.empty())
            return result;
    }
    SkyRead sky = readSky(source, request.source);
    result.faceProblems = sky.faceProblems;
    if (!sky.error.empty()) {
        result.error = sky.error;
        return result;
    }
    const bool fitting = request.fit && !(request.source.family != nullptr && sky.fromFolder);
    if (fitting)
        result.seams = judgedAndFitted(sky.faces);
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        pictures[face] = std::move(sky.faces[face].picture);
        result.faces[face] = sky.faces[face].record;
    }
    const std::string folder = folderTarget(request.target) ? out : fs::path(out).parent_path().string();
    result.error = fitting ? writeAllOrNone(folder, files, request.target.settings)
                           : judgeAndWrite(folder, sky, request, result, files, pictures);
    if (!result.error.empty())
        return result;
    sizeWritten(written, request.target, pictures[0].width);
    result.written = std::move(written);
    if (sky.fromFolder)
        result.ignored = sky.files.match.ignored;
    result.exposureUnused = request.source.exposure != 0 &&
                            std::none_of(result.faces.begin(), result.faces.end(),
                                         [](const FaceRecord& face) { return (face.readNotes & NOTE_TONE_MAPPED) != 0; });
    return result;
}

PackResult convertPack(const std::string& folder, const std::string& out, const ConvertRequest& request)
{
    PackResult pack;
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    if (error) {
        pack.error = folder + ": cannot list the folder";
        return pack;
    }
    std::sort(names.begin(), names.end());
    // A folder's files go into a folder of the set's name, a picture under that name.
    const std::string pictureExtension = request.target.extension.empty() ? ".png" : request.target.extension;
    for (const std::string& name : setNames(names, request.source.family))
        pack.skies.push_back({name, (fs::path(out) / ((name.empty() ? "sky" : name) + (folderTarget(request.target) ? "" : pictureExtension))).string(), {}});
    if (pack.skies.empty()) {
        pack.error = folder + ": no sets of face files here";
        return pack;
    }
    fs::create_directories(out, error);
    if (error) {
        pack.error = out + ": cannot make the folder (" + error.message() + ")";
        return pack;
    }
    // Each sky reads its six files on the cores already; two at once keep both busy through the
    // parts of a conversion that run on one.
    std::atomic<size_t> next{0};
    runOnCores([&] {
        for (size_t at; (at = next++) < pack.skies.size();) {
            PackSky& sky = pack.skies[at];
            ConvertRequest one = request;
            one.source.layout = SourceLayout::Folder;
            one.source.prefix = sky.name;
            sky.result = convertSky(folder, sky.out, one);
        }
    });
    return pack;
}

ConvertRequest importRequest()
{
    ConvertRequest request;
    request.source.faceSize = FACE_SIZE;
    request.target.kind = TargetKind::ViewerFolder;
    return request;
}

ConvertRequest exportRequest()
{
    ConvertRequest request;
    request.source.layout = SourceLayout::Viewer;
    return request;
}
