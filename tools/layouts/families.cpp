#include "layouts/families.h"

#include "layouts/engine_families.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

constexpr const char* EXTENSIONS[] = {".png", ".jpg", ".jpeg", ".tga", ".bmp", ".hdr", ".exr", ".webp"};

// Face names other tools give their files, in three kinds: names that say which face a file is
// (taken as they are), names of a cube-map texture's faces (placed as cubeMapFamily lays them) and
// the names of a family an engine was named for (placed as that engine shows them).
enum class NameKind { Face, CubeMap, Engine };

struct FaceWord {
    std::string word;
    NameKind kind;
    int32_t slot;  // SkyFace for Face names, CUBE_MAP_NAMES index for CubeMap names, the engine's file
};

// Names other tools give a face beside the viewer's own two.
struct Synonym {
    const char* word;
    SkyFace face;
};
constexpr Synonym SYNONYMS[] = {{"top", FACE_UP}, {"bottom", FACE_DOWN}};

// Every word a family's file names may end in, a slot's words together, the viewer's short name
// first: "dn", "down", "bottom".
const std::vector<FaceWord>& faceWords()
{
    static const std::vector<FaceWord> words = [] {
        std::vector<FaceWord> all;
        for (int32_t face = 0; face < FACE_COUNT; ++face) {
            const SkyFaceName& names = SKY_FACES[face];
            all.push_back({names.shortName, NameKind::Face, face});
            if (std::string(names.name) != names.shortName)
                all.push_back({names.name, NameKind::Face, face});
            for (const Synonym& synonym : SYNONYMS)
                if (synonym.face == face)
                    all.push_back({synonym.word, NameKind::Face, face});
        }
        for (int32_t slot = 0; slot < CUBE_MAP_FACE_COUNT; ++slot) {
            all.push_back({CUBE_MAP_NAMES[slot].shortName, NameKind::CubeMap, slot});
            all.push_back({CUBE_MAP_NAMES[slot].longName, NameKind::CubeMap, slot});
        }
        return all;
    }();
    return words;
}

// The words of one engine's files, each file's together, the engine's own first.
std::vector<FaceWord> engineWords(const EngineFamily& engine)
{
    std::vector<FaceWord> all;
    for (int32_t file = 0; file < FACE_COUNT; ++file)
        for (const char* word : engine.files[file].words)
            if (word != nullptr)
                all.push_back({word, NameKind::Engine, file});
    return all;
}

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
std::string slotNames(const Family& family, int32_t slot, const std::vector<FaceWord>& words)
{
    std::string names;
    for (const FaceWord& word : words)
        if (word.kind == family.kind && word.slot == slot)
            names += names.empty() ? family.prefix + word.word : "/" + word.word;
    return names;
}

std::string familyTitle(const Family& family)
{
    const char* kinds[] = {"face names ", "cube-map names ", "names "};
    return kinds[static_cast<int>(family.kind)] + family.prefix + "*";
}

FacePlacement slotPlacement(NameKind kind, int32_t slot, const EngineFamily* engine)
{
    if (kind == NameKind::Face)
        return {static_cast<SkyFace>(slot), {}};
    return enginePlacement(kind == NameKind::Engine ? *engine : cubeMapFamily(), slot);
}

}  // namespace

FamilyMatch matchFamily(const std::vector<std::string>& fileNames, const EngineFamily* engine)
{
    const std::vector<FaceWord> words = engine != nullptr ? engineWords(*engine) : faceWords();
    std::map<std::pair<NameKind, std::string>, Family> families;
    for (const std::string& fileName : fileNames) {
        const std::string stem = pictureStem(fileName);
        for (const FaceWord& word : words) {
            if (stem.empty() || !endsWith(stem, word.word))
                continue;
            const std::string prefix = stem.substr(0, stem.size() - word.word.size());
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
            match.error = engine != nullptr ? std::string("no files named as ") + engine->name + " names them (" +
                                                  engine->filePrefix + engine->files[0].words[0] + engine->extension + ", ...)"
                                            : "no face files (names like skyup.bmp, sky_rt.png, left.jpg, px.tga or posx.hdr)";
            return match;
        }
        std::string found, missing, twice;
        for (int32_t slot = 0; slot < FACE_COUNT; ++slot) {
            const std::vector<std::string>& files = best->files[static_cast<size_t>(slot)];
            if (files.empty())
                missing += (missing.empty() ? "" : " ") + slotNames(*best, slot, words);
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
        const FacePlacement placement = slotPlacement(family.kind, slot, engine);
        match.files[static_cast<size_t>(placement.face)] = {family.files[static_cast<size_t>(slot)][0], placement};
    }
    return match;
}
