#include "layouts/families.h"

#include "decoders/picture_formats.h"
#include "layouts/engine_families.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>

namespace {

// Face names other tools give their files, in three kinds: names that say which face a file is
// (taken as they are), names of a cube-map texture's faces (placed as cubeMapFamily lays them) and
// the names of a family an engine was named for (placed as that engine shows them).
enum class NameKind { Face, CubeMap, Engine };

struct FaceWord {
    std::string word;
    NameKind kind;
    int32_t slot;  // SkyFace for Face names, CUBE_MAP_NAMES index for CubeMap names, the engine's file
};

// Names other tools give a face beside the viewer's own two: words, and the compass with north
// straight ahead at start, taken unturned.
struct Synonym {
    const char* word;
    SkyFace face;
};
constexpr Synonym SYNONYMS[] = {
    {"top", FACE_UP},      {"t", FACE_UP},    {"bottom", FACE_DOWN}, {"b", FACE_DOWN},
    {"east", FACE_RIGHT},  {"e", FACE_RIGHT}, {"west", FACE_LEFT},   {"w", FACE_LEFT},
    {"south", FACE_FRONT}, {"s", FACE_FRONT}, {"north", FACE_BACK},  {"n", FACE_BACK},
};

// Every word a family's file names may end in, a slot's words together, the viewer's short name
// first: "dn", "down", "bottom", "b".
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

// Files sharing a prefix and a kind of name: a set once each slot holds exactly one.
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

// The name's stem without the extension of a format read, lower case; empty when not a picture
// name. Every extension in the table of formats is a dot and letters, so it starts at the last dot.
std::string pictureStem(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    if (formatRead(fileName) == nullptr || dot == 0)
        return {};
    return lowered(fileName.substr(0, dot));
}

// The word a stem ends in, the longest that fits ("sky_left" is left, not ft), or null. A single
// letter counts only after '_' or '-' or alone, or every name ending in n or e would be a face.
const FaceWord* wordOf(const std::string& stem, const std::vector<FaceWord>& words)
{
    const FaceWord* best = nullptr;
    for (const FaceWord& word : words) {
        if (!endsWith(stem, word.word) || (best != nullptr && best->word.size() >= word.word.size()))
            continue;
        const size_t prefixLength = stem.size() - word.word.size();
        if (word.word.size() == 1 && prefixLength > 0 && stem[prefixLength - 1] != '_' && stem[prefixLength - 1] != '-')
            continue;
        best = &word;
    }
    return best;
}

bool complete(const Family& family)
{
    return std::all_of(family.files.begin(), family.files.end(), [](const auto& files) { return files.size() == 1; });
}

// The slot's names the way this family would spell them: "sky_dn/down/bottom/b".
std::string slotNames(const Family& family, int32_t slot, const std::vector<FaceWord>& words)
{
    std::string names;
    for (const FaceWord& word : words)
        if (word.kind == family.kind && word.slot == slot)
            names += names.empty() ? family.prefix + word.word : "/" + word.word;
    return names;
}

// What --prefix calls the set: its prefix without the separator before the face words.
std::string setName(const Family& family)
{
    std::string name = family.prefix;
    while (!name.empty() && (name.back() == '_' || name.back() == '-'))
        name.pop_back();
    return name;
}

// "sky (complete)", "clouds2 (missing dn)", "stars (two files for up)"
std::string setSummary(const Family& family, const std::vector<FaceWord>& words)
{
    std::string missing, twice;
    for (int32_t slot = 0; slot < FACE_COUNT; ++slot) {
        const auto first = std::find_if(words.begin(), words.end(),
                                        [&](const FaceWord& word) { return word.kind == family.kind && word.slot == slot; });
        const size_t files = family.files[static_cast<size_t>(slot)].size();
        if (files == 0)
            missing += (missing.empty() ? "" : " ") + first->word;
        else if (files > 1 && twice.empty())
            twice = "two files for " + first->word;
    }
    const std::string state = !missing.empty() ? "missing " + missing : !twice.empty() ? twice : "complete";
    // A set with no prefix is chosen with --prefix "".
    return (family.prefix.empty() ? "\"\"" : setName(family)) + " (" + state + ")";
}

// The one line for a folder without exactly one set to take.
std::string refusal(const std::vector<const Family*>& sets, const std::vector<FaceWord>& words, const EngineFamily* engine)
{
    if (sets.empty())
        return engine != nullptr ? std::string("no files named as ") + engine->name + " names them (" + engine->filePrefix +
                                       engine->files[0].words[0] + engine->extension + ", ...)"
                                 : "no face files (names like skyup.bmp, sky_rt.png, left.jpg, px.tga or posx.hdr)";
    if (sets.size() > 1) {
        std::string list;
        for (const Family* family : sets)
            list += (list.empty() ? "" : ", ") + setSummary(*family, words);
        return std::to_string(sets.size()) + " skies here: " + list + "; choose one with --prefix NAME";
    }
    const Family& family = *sets.front();
    std::string found, missing, twice;
    for (int32_t slot = 0; slot < FACE_COUNT; ++slot) {
        const std::vector<std::string>& files = family.files[static_cast<size_t>(slot)];
        if (files.empty())
            missing += (missing.empty() ? "" : " ") + slotNames(family, slot, words);
        else
            found += (found.empty() ? "" : " ") + family.stems[static_cast<size_t>(slot)];
        if (files.size() > 1 && twice.empty())
            twice = files[0] + " and " + files[1] + " are the same face";
    }
    return twice.empty() ? "found " + found + ", missing " + missing : twice;
}

FacePlacement slotPlacement(NameKind kind, int32_t slot, const EngineFamily* engine)
{
    if (kind == NameKind::Face)
        return {static_cast<SkyFace>(slot), {}};
    return enginePlacement(kind == NameKind::Engine ? *engine : cubeMapFamily(), slot);
}

}  // namespace

namespace {

// The sets among fileNames, by kind and prefix, and every picture's name.
std::map<std::pair<NameKind, std::string>, Family> groupedSets(const std::vector<std::string>& fileNames, const std::vector<FaceWord>& words,
                                                               std::vector<std::string>& pictures)
{
    std::map<std::pair<NameKind, std::string>, Family> families;
    for (const std::string& fileName : fileNames) {
        const std::string stem = pictureStem(fileName);
        if (stem.empty())
            continue;
        pictures.push_back(fileName);
        const FaceWord* word = wordOf(stem, words);
        if (word == nullptr)
            continue;
        const std::string wordPrefix = stem.substr(0, stem.size() - word->word.size());
        Family& family = families[{word->kind, wordPrefix}];
        family.kind = word->kind;
        family.prefix = wordPrefix;
        family.files[static_cast<size_t>(word->slot)].push_back(fileName);
        family.stems[static_cast<size_t>(word->slot)] = stem;
    }
    return families;
}

}  // namespace

std::vector<std::string> setNames(const std::vector<std::string>& fileNames, const EngineFamily* engine)
{
    std::vector<std::string> pictures;
    std::vector<std::string> names;
    for (const auto& [key, family] : groupedSets(fileNames, engine != nullptr ? engineWords(*engine) : faceWords(), pictures))
        if (std::find(names.begin(), names.end(), setName(family)) == names.end())
            names.push_back(setName(family));
    return names;
}

FamilyMatch matchFamily(const std::vector<std::string>& fileNames, const EngineFamily* engine, const std::optional<std::string>& prefix)
{
    const std::vector<FaceWord> words = engine != nullptr ? engineWords(*engine) : faceWords();
    std::vector<std::string> pictures;
    const std::map<std::pair<NameKind, std::string>, Family> families = groupedSets(fileNames, words, pictures);
    std::vector<const Family*> sets, whole;
    for (const auto& [key, family] : families) {
        if (prefix && lowered(*prefix) != setName(family) && lowered(*prefix) != family.prefix)
            continue;
        sets.push_back(&family);
        if (complete(family))
            whole.push_back(&family);
    }
    FamilyMatch match;
    if (whole.size() != 1) {
        match.error = prefix && sets.empty() ? "no set named \"" + *prefix + "\" here" : refusal(sets, words, engine);
        return match;
    }
    const Family& family = *whole.front();
    for (int32_t slot = 0; slot < FACE_COUNT; ++slot) {
        const FacePlacement placement = slotPlacement(family.kind, slot, engine);
        match.files[static_cast<size_t>(placement.face)] = {family.files[static_cast<size_t>(slot)][0], placement};
    }
    // Pictures beside the one complete set are left where they are, and named.
    for (const std::string& picture : pictures)
        if (std::none_of(match.files.begin(), match.files.end(), [&](const FamilyFile& file) { return file.fileName == picture; }))
            match.ignored.push_back(picture);
    return match;
}
