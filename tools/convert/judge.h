#pragma once
// The seams of the faces about to be written, judged by check's rules: the judge step of the
// converter. Internal to the convert room.
#include "convert/convert.h"

#include <array>

using FacePictures = std::array<Picture, FACE_COUNT>;

// The faces' pictures as they are.
SeamOutcome judged(const FacePictures& pictures);

// For --fit: a change the rules ask for is applied to faces (their records say where each came
// from and how it was turned), and the judgement is then that of the faces as changed.
SeamOutcome judgedAndFitted(std::array<ReadFace, FACE_COUNT>& faces);

// With an engine named the family places the faces and the seams only confirm it: when a change
// would join them clearly better, the families that lay the same files so that they join.
SeamOutcome confirmed(const FacePictures& pictures, const EngineFamily& family, const FolderFiles& files);
