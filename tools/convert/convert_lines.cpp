// The formatter: every line import, export and convert print, written from the records alone.
#include "convert/convert.h"

#include "decoders/face_load.h"  // statusLine
#include "decoders/picture_read.h"

#include <filesystem>

namespace {

// Appends part after a comma, and skips an empty part so no stray comma appears: "" then "reduced
// from 8 x 8" gives "reduced from 8 x 8", and then "decoded at 1/4" gives "reduced from 8 x 8,
// decoded at 1/4".
void addPart(std::string& text, const std::string& part)
{
    if (!part.empty())
        text += (text.empty() ? "" : ", ") + part;
}

std::string readText(const FaceRecord& record) { return readNotesText(record.decodedAt, record.readNotes, record.readWarnings); }

std::string sourceText(const FaceRecord& record)
{
    // Column and row are kept zero-based and printed one-based, so the cell at column 0, row 2
    // reads "column 1 row 3".
    if (record.origin == FaceOrigin::Cell)
        return record.file + " column " + std::to_string(record.column + 1) + " row " + std::to_string(record.row + 1);
    return record.file;
}

std::string resizeText(const FaceRecord& record)
{
    const std::string before = sizeText(record.widthBefore, record.heightBefore);
    // Sampled gives nothing here because faceText words a sampled face itself, with its size
    // before, and None has nothing to report.
    switch (record.resize) {
    case Resize::None: return {};
    case Resize::Reduced: return "reduced from " + before;
    case Resize::Enlarged:
    case Resize::EnlargedOnCube: return "enlarged from " + before;
    case Resize::Squared: return "not square (" + before + "), resized";
    case Resize::Sampled: return {};
    }
    return {};
}

// "listed", "a or b", "a, b or c".
std::string eitherOf(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

std::string familyLine(const SeamOutcome& seams)
{
    std::vector<std::string> joining;
    for (const EngineFamily* family : seams.joiningFamilies)
        joining.push_back(std::string("--family ") + family->name);
    // Needs seams.unconfirmed to be set. convertLines calls this only when it is not null.
    return std::string("seams: the files do not join as ") + seams.unconfirmed->name + " lays them" +
           (joining.empty() ? "; no family joins them" : "; they join with " + eitherOf(joining));
}

}  // namespace

std::string faceText(const FaceRecord& record, Orientation written)
{
    // With nothing between them, a file's own turn onto its face and the target's turn off it
    // show as the one turn they make.
    const bool fitTurned = record.fitted && record.fitTurn != Orientation{};
    const bool sampled = record.resize == Resize::Sampled;
    std::string done;
    // A face sampled from a panorama has no placement turn of its own, so its line gives the
    // panorama's size before and the read notes in brackets.
    if (sampled) {
        std::string how = sizeText(record.widthBefore, record.heightBefore);
        addPart(how, readText(record));
        done = "sampled from the panorama (" + how + ")";
    } else {
        // Without a fit turn, placed and written show as one composed turn: a quarter turn
        // clockwise twice becomes "turned a half turn". With a fit turn, placed is named alone and
        // the later turns follow in order.
        done = orientationName(fitTurned ? record.placed : composed(record.placed, written));
        addPart(done, resizeText(record));
        addPart(done, readText(record));
        // This is empty only for an unturned face that was not resized and has no read notes.
        // Index 0's name is the empty string.
        if (done.empty())
            done = "copied";
    }
    if (fitTurned)
        done += ", then " + orientationName(record.fitTurn) + " to fit";
    // The target's turn is named separately only where it was not already composed into the first
    // turn above.
    if ((fitTurned || sampled) && written != Orientation{})
        done += ", then " + orientationName(written);
    return "from " + sourceText(record) + ": " + done;
}

ConvertLines convertLines(const ConvertResult& result, const Target& target)
{
    ConvertLines lines;
    if (target.kind == TargetKind::ViewerFolder) {
        // The viewer's faces by name, as check lists them.
        for (const WrittenFile& file : result.written)
            lines.summary.push_back(statusLine(SKY_FACES[file.face].name, std::filesystem::path(file.path).filename().string(),
                                               faceText(result.faces[file.face], {})));
    } else if (target.kind == TargetKind::EngineFolder) {
        // Each file of an engine folder passes its own turn, so the line says how that file's
        // picture ends up turned.
        for (const WrittenFile& file : result.written) {
            lines.summary.push_back(file.path + "  " + faceText(result.faces[file.face], file.turned));
        }
        // The family's load line uses the folder of the first written file. It is left out for the
        // cube-map names, where family is null, and when nothing was written.
        if (target.family != nullptr && !result.written.empty())
            lines.summary.push_back(target.family->loadLine(std::filesystem::path(result.written[0].path).parent_path().string()));
    } else {
        // A one-picture target has no file per face, so every face is listed by name. The name is
        // padded to seven columns with at least one space, so a two-letter name gets five spaces.
        for (int face = 0; face < FACE_COUNT; ++face) {
            const std::string name = SKY_FACES[face].name;
            lines.summary.push_back(name + std::string(name.size() < 7 ? 7 - name.size() : 1, ' ') +
                                    faceText(result.faces[static_cast<size_t>(face)], {}));
        }
        // For a Cells target this reads target.cells, so that pointer must be set for that kind.
        for (const WrittenFile& file : result.written)
            lines.summary.push_back(file.path + "  " + (target.kind == TargetKind::Cells ? target.cells->name : "equirect") +
                                    " " + sizeText(file.width, file.height));
    }
    if (!result.ignored.empty()) {
        std::string ignored;
        for (const std::string& name : result.ignored)
            ignored += " " + name;
        lines.summary.push_back("ignored, not of the set imported:" + ignored);
    }
    // What --fit did is the result; what the seams warn of goes where warnings go.
    for (const std::string& change : changeLines(result.seams.fitted))
        lines.summary.push_back("fitted: " + change);
    if (result.exposureUnused)
        lines.warnings.push_back("skyface: --exposure had no effect: no picture here holds radiance (HDR or EXR)");
    // The family warning comes before the seam warnings, so the user sees first that the named
    // layout was not confirmed.
    if (result.seams.unconfirmed != nullptr)
        lines.warnings.push_back(familyLine(result.seams));
    if (result.seams.judged)
        for (const std::string& line : warningLines(result.seams.judgement))
            lines.warnings.push_back(line);
    return lines;
}

std::vector<std::string> packLines(const PackResult& pack)
{
    std::vector<std::string> lines;
    std::vector<std::string> failed;
    for (const PackSky& sky : pack.skies) {
        if (!sky.result.error.empty()) {
            lines.push_back(sky.name + ": failed: " + sky.result.error);
            failed.push_back(sky.name);
            continue;
        }
        // Relies on any sky without an error having written at least one file. The size shown is
        // the first file's.
        const WrittenFile& first = sky.result.written.front();
        lines.push_back(sky.name + ": " + sky.out + " (" + std::to_string(sky.result.written.size()) + " file" +
                        (sky.result.written.size() == 1 ? "" : "s") + ", " + sizeText(first.width, first.height) + ")");
    }
    // Counts as converted every sky whose error is empty. The failed names are listed in the "a, b
    // or c" form.
    const size_t done = pack.skies.size() - failed.size();
    lines.push_back(std::to_string(done) + " of " + std::to_string(pack.skies.size()) + " skies converted" +
                    (failed.empty() ? "" : "; failed: " + eitherOf(failed)));
    return lines;
}
