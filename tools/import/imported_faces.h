#pragma once
// The importer's faces on their way to the output folder: each picture with where it came from and
// what was done to it, for the summary line, and the steps that make and write them, a file each.
// Each step returns the one line saying why it failed, or nothing. Shared by the import room only.
#include "cube/orientation.h"
#include "decoders/picture_read.h"
#include "import/import.h"
#include "picture/picture.h"
#include "resampling/panorama_sampling.h"
#include "sky/cube.h"
#include "texture/face_image.h"

#include <array>
#include <optional>
#include <functional>
#include <string>
#include <vector>

struct ImportedFace {
    Picture picture;
    std::string source;       // the file, cross cell or panorama it came from
    std::string done;         // what was done to it
    bool toneMapped = false;  // its picture held radiance, brought to 8 bits at the exposure asked
};

using Faces = std::array<ImportedFace, FACE_COUNT>;
// The faces' pictures alone, by SkyFace: what is judged and written.
using FacePictures = std::array<Picture, FACE_COUNT>;

// folder.cpp: the six files of the folder's one naming family (the engine's, when options name
// one), read and placed on the cores; the folder's file names and the match, for the seams.
struct FolderFiles {
    std::vector<std::string> names;
    std::optional<std::string> prefix;  // the set asked for, if any
    FamilyMatch match;
};
std::string importFolder(const std::string& folder, const ImportOptions& options, Faces& faces, FolderFiles& files);

// single_picture.cpp: one picture, a cross or a panorama as --layout says or its shape shows.
std::string importPicture(const std::string& path, const ImportOptions& options, Faces& faces);

// cross.cpp: the six cells of a picture in one of the cell layouts, read decoded as readOptions
// asked (again at full size when scaled decoding took the picture off the cell grid).
std::string importCells(const std::string& path, const PictureRead& read, const ReadOptions& readOptions,
                        const CellLayout& layout, Faces& faces);

// panorama.cpp: the decoder's row reports, starting sampling into sampling at the first when the
// picture is to be a panorama; then the faces from it, or from the whole picture when sampling
// did not start.
std::function<void(const Picture&, int32_t)> followPanoramaRows(ImportLayout layout, PanoramaSamplingHandle& sampling);
void importPanorama(const std::string& path, const PictureRead& read, PanoramaSampling* sampling, Faces& faces);

// write_faces.cpp: the viewer's face files already in folder, and all six faces written there or
// none, the folder left as it was on any failure.
std::vector<std::string> faceFilesIn(const std::string& folder);
std::string writeFaces(const std::string& outDir, const FacePictures& pictures);

// imported_faces.cpp, for the readers: a picture turned, then reduced to FACE_SIZE when larger (a
// face already that size comes through pixel for pixel); once all six are placed, the smaller
// ones enlarged, six of one size together on the cube so that faces that join still join, else
// each on its own; what that did to a picture of width x height as the file has it; and the
// file's own size, whatever size it was decoded at.
Picture placedFace(Picture picture, Orientation orientation);
void enlargeSmallFaces(Faces& faces);
std::string doneText(Orientation orientation, int32_t width, int32_t height, const std::string& note);
int32_t fileWidthOf(const PictureRead& read);
int32_t fileHeightOf(const PictureRead& read);
