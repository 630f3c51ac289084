#include "layouts/families.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

constexpr const char* EXTENSIONS[] = {".png", ".jpg", ".jpeg", ".tga", ".bmp", ".hdr"};

// Face names other tools give their files, in two kinds: names that say which face a file is
// (taken as they are) and names of an OpenGL cube-map texture's faces (turned by the cube-map table).
enum class NameKind { Face, CubeMap };

struct FaceWord {
    const char* word;
    NameKind kind;
    int32_t slot;  // SkyFace for Face names, CUBE_MAP_FACES index for CubeMap names
};

constexpr FaceWord FACE_WORDS[] = {
    {"up", NameKind::Face, FACE_UP},        {"top", NameKind::Face, FACE_UP},
    {"dn", NameKind::Face, FACE_DOWN},      {"down", NameKind::Face, FACE_DOWN},
    {"bottom", NameKind::Face, FACE_DOWN},  {"rt", NameKind::Face, FACE_RIGHT},
    {"right", NameKind::Face, FACE_RIGHT},  {"lf", NameKind::Face, FACE_LEFT},
    {"left", NameKind::Face, FACE_LEFT},    {"ft", NameKind::Face, FACE_FRONT},
    {"front", NameKind::Face, FACE_FRONT},  {"bk", NameKind::Face, FACE_BACK},
    {"back", NameKind::Face, FACE_BACK},    {"px", NameKind::CubeMap, 0},
    {"posx", NameKind::CubeMap, 0},         {"nx", NameKind::CubeMap, 1},
    {"negx", NameKind::CubeMap, 1},         {"py", NameKind::CubeMap, 2},
    {"posy", NameKind::CubeMap, 2},         {"ny", NameKind::CubeMap, 3},
    {"negy", NameKind::CubeMap, 3},         {"pz", NameKind::CubeMap, 4},
    {"posz", NameKind::CubeMap, 4},         {"nz", NameKind::CubeMap, 5},
    {"negz", NameKind::CubeMap, 5},
};

// Files sharing a prefix and a kind of name: a family once each slot holds exactly one.
struct Family {
    NameKind kind;
    std::string prefix;
    std::array<std::vector<std::string>, FACE_COUNT> files;  // file names by slot
    std::array<std::string, FACE_COUNT> stems;               // the name each file has without extension
};

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The name's stem without an accepted picture extension, lower case; empty when not a picture name.
std::string pictureStem(const std::string& fileName)
{
    const std::string name = lowered(fileName);
    for (const char* extension : EXTENSIONS)
        if (endsWith(name, extension) && name.size() > std::string(extension).size())
            return name.substr(0, name.size() - std::string(extension).size());
    return {};
}

bool complete(const Family& family)
{
    return std::all_of(family.files.begin(), family.files.end(), [](const auto& files) { return files.size() == 1; });
}

int32_t slotsFound(const Family& family)
{
    return static_cast<int32_t>(std::count_if(family.files.begin(), family.files.end(), [](const auto& files) { return !files.empty(); }));
}

// The slot's names the way this family would spell them: "sky_dn/down/bottom".
std::string slotNames(const Family& family, int32_t slot)
{
    std::string names;
    for (const FaceWord& word : FACE_WORDS)
        if (word.kind == family.kind && word.slot == slot)
            names += names.empty() ? family.prefix + word.word : std::string("/") + word.word;
    return names;
}

std::string familyTitle(const Family& family)
{
    return (family.kind == NameKind::CubeMap ? "cube-map names " : "face names ") + family.prefix + "*";
}

FacePlacement slotPlacement(NameKind kind, int32_t slot)
{
    if (kind == NameKind::Face)
        return {static_cast<SkyFace>(slot), {}};
    const CubeMapFace& face = CUBE_MAP_FACES[slot];
    // A file's rows run down along t and its columns right along s.
    return placePicture(face.major, face.sAxis, face.tAxis);
}

}  // namespace

FamilyMatch matchFamily(const std::vector<std::string>& fileNames)
{
    std::map<std::pair<NameKind, std::string>, Family> families;
    for (const std::string& fileName : fileNames) {
        const std::string stem = pictureStem(fileName);
        for (const FaceWord& word : FACE_WORDS) {
            if (stem.empty() || !endsWith(stem, word.word))
                continue;
            const std::string prefix = stem.substr(0, stem.size() - std::string(word.word).size());
            Family& family = families[{word.kind, prefix}];
            family.kind = word.kind;
            family.prefix = prefix;
            family.files[static_cast<size_t>(word.slot)].push_back(fileName);
            family.stems[static_cast<size_t>(word.slot)] = stem;
        }
    }
    FamilyMatch match;
    std::vector<const Family*> whole;
    const Family* best = nullptr;
    for (const auto& [key, family] : families) {
        if (complete(family))
            whole.push_back(&family);
        if (best == nullptr || slotsFound(family) > slotsFound(*best))
            best = &family;
    }
    if (whole.size() > 1) {
        match.error = "more than one set of six faces:";
        for (const Family* family : whole)
            match.error += (family == whole.front() ? " " : ", ") + familyTitle(*family);
        return match;
    }
    if (whole.empty()) {
        if (best == nullptr) {
            match.error = "no face files (names like skyup.bmp, sky_rt.png, left.jpg, px.tga or posx.hdr)";
            return match;
        }
        std::string found, missing, twice;
        for (int32_t slot = 0; slot < FACE_COUNT; ++slot) {
            const std::vector<std::string>& files = best->files[static_cast<size_t>(slot)];
            if (files.empty())
                missing += (missing.empty() ? "" : " ") + slotNames(*best, slot);
            else
                found += (found.empty() ? "" : " ") + best->stems[static_cast<size_t>(slot)];
            if (files.size() > 1 && twice.empty())
                twice = files[0] + " and " + files[1] + " are the same face";
        }
        match.error = twice.empty() ? "found " + found + ", missing " + missing : twice;
        return match;
    }
    const Family& family = *whole.front();
    for (int32_t slot = 0; slot < FACE_COUNT; ++slot) {
        const FacePlacement placement = slotPlacement(family.kind, slot);
        match.files[static_cast<size_t>(placement.face)] = {family.files[static_cast<size_t>(slot)][0], placement};
    }
    return match;
}
