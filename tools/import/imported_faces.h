#pragma once
// Inside the import room: the steps that read each kind of source into faces, a file each, and
// the sizing they share. Each step fills the faces and their records and returns the one line
// saying why it failed, or nothing.
#include "decoders/picture_read.h"
#include "import/import.h"
#include "resampling/panorama_sampling.h"

#include <functional>
#include <string>

using ReadFaces = std::array<ReadFace, FACE_COUNT>;

// folder.cpp: the six files of the folder's one naming family (the engine's, when the request
// names one), read and placed on the cores; the folder's file names and the match, for the seams.
std::string readFolder(const std::string& folder, const SourceRequest& request, ReadFaces& faces, FolderFiles& files);

// viewer_folder.cpp: the viewer's six files as the viewer loads them; the status line of each that
// does not load whole.
void readViewerFolder(const std::string& folder, ReadFaces& faces, std::vector<std::string>& faceProblems);

// single_picture.cpp: one picture, of cells or a panorama as the request says or its shape shows.
std::string readSinglePicture(const std::string& path, const SourceRequest& request, ReadFaces& faces);

// cross.cpp: the six cells of a picture in one of the cell layouts, read decoded as readOptions
// asked (again at full size when scaled decoding took the picture off the cell grid).
std::string readCells(const std::string& path, const PictureRead& read, const ReadOptions& readOptions,
                      const CellLayout& layout, int32_t faceSize, ReadFaces& faces);

// panorama.cpp: the decoder's row reports, starting sampling into sampling at the first when the
// picture is to be a panorama (faces of faceSize, or a quarter of its width when 0); then the
// faces from it, or from the whole picture when sampling did not start.
std::function<void(const Picture&, int32_t)> followPanoramaRows(SourceLayout layout, int32_t faceSize,
                                                                 PanoramaSamplingHandle& sampling);
void readPanorama(const std::string& path, const PictureRead& read, PanoramaSampling* sampling, int32_t faceSize,
                  ReadFaces& faces);

// imported_faces.cpp: the reader's part of a face's record; a face reduced to size when larger
// (one already that size comes through pixel for pixel); once all six are read, the smaller
// ones enlarged to size (six of one size together on the cube, so that faces that join still
// join, else each on its own), size 0 meaning the largest face's; and the file's own size,
// whatever size it was decoded at.
void recordRead(const PictureRead& read, FaceRecord& record);
void reduceFace(ReadFace& face, int32_t size);
void enlargeSmallFaces(ReadFaces& faces, int32_t size);
int32_t fileWidthOf(const PictureRead& read);
int32_t fileHeightOf(const PictureRead& read);
