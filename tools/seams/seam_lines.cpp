// The formatter: every line the seams print, written from the judgement's records alone.
#include "seams/seams.h"

#include <cstdio>

namespace {

// Indexed by PictureSide, whose values run top, right, bottom, left from 0, so a side picks its
// name directly.
const char* const SIDE_NAMES[4] = {"top", "right", "bottom", "left"};

std::string figureText(double value)
{
    // One decimal place: 12.345 prints as "12.3"; snprintf truncates rather than overruns if the
    // text were longer than the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string fileName(SkyFace face) { return SKY_FACES[face].fileName; }

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string fileNames(const std::vector<SkyFace>& files)
{
    std::vector<std::string> names;
    for (const SkyFace face : files)
        names.push_back(fileName(face));
    return listed(names);
}

std::string edgeLine(const EdgeSeam& seam)
{
    return "seams: " + fileName(seam.faces[0]) + " " + SIDE_NAMES[seam.sides[0]] + " edge and " + fileName(seam.faces[1]) +
           " " + SIDE_NAMES[seam.sides[1]] + " edge do not join (seam " + figureText(seam.seam) + ", roughness " +
           figureText(seam.roughness) + ")";
}

// "skylf.bmp's picture belongs in skyrt.bmp, skyft.bmp's belongs in skylf.bmp and ...".
std::string belongings(const SeamChange& change)
{
    std::vector<std::string> belongs;
    // Stops at the shorter of files and from, so an unmatched entry in either is left out.
    for (size_t i = 0; i < change.files.size() && i < change.from.size(); ++i)
        belongs.push_back(fileName(change.from[i]) + (belongs.empty() ? "'s picture" : "'s") + " belongs in " +
                          fileName(change.files[i]));
    return listed(belongs);
}

// What was done, what undoes it, and whose edges then join.
std::string changeLine(const SeamChange& change, bool last)
{
    // TURNED and MIRRORED name one file, so "its" replaces the default "their".
    std::string head = fileNames(change.files) + ": ";
    std::string undo, whose = "their";
    switch (change.kind) {
    case ChangeKind::TURNED:
    case ChangeKind::MIRRORED:
        head += orientationName(change.found);
        undo = change.kind == ChangeKind::MIRRORED ? "mirroring it back" : "turning it back";
        whose = "its";
        break;
    case ChangeKind::SWAPPED:
        head += "swapped";
        undo = "swapping them back";
        break;
    case ChangeKind::MOVED_ROUND:
        head += "moved round; " + belongings(change);
        undo = "moving them back";
        break;
    }
    // Only the last change says its edges join. A last SWAPPED change of a and b reads "a and b:
    // swapped; swapping them back joins their edges (seams 4.2 -> 1.0)".
    return head + "; " + undo + (last ? " joins " + whose + " edges" : "") + " (seams " + figureText(change.seamsBefore) +
           " -> " + figureText(change.seamsAfter) + ")";
}

// The files that could not be judged, and how the rest join when that is all there is to say.
std::string plainLine(const SeamJudgement& judgement)
{
    const bool one = judgement.plain.size() == 1;
    std::string line = "seams: " + fileNames(judgement.plain) + (one ? " is" : " are") + " too plain to tell how " +
                       (one ? "it lies" : "they lie");
    // The other edges' figures are added only for JOIN with at least one edge clear of every plain
    // file; under APART and CHANGE the edge lines follow instead.
    if (judgement.verdict == SeamVerdict::JOIN && judgement.others.count != 0)
        line += "; the other " + std::to_string(judgement.others.count) + " edges join (seams " +
                figureText(judgement.others.seams) + ", roughness " + figureText(judgement.others.roughness) + ")";
    return line;
}

}  // namespace

std::vector<std::string> changeLines(const std::vector<SeamChange>& changes)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < changes.size(); ++i)
        lines.push_back(changeLine(changes[i], i + 1 == changes.size()));
    return lines;
}

std::vector<std::string> seamLines(const SeamJudgement& judgement)
{
    switch (judgement.verdict) {
    case SeamVerdict::JOIN:
        // A JOIN with plain files prints the plain line in place of the every-edge line.
        if (!judgement.plain.empty())
            return {plainLine(judgement)};
        return {"seams: every edge joins (seams " + figureText(judgement.current.seams) + ", roughness " +
                figureText(judgement.current.roughness) + ")"};
    case SeamVerdict::CANNOT_TELL: return {"seams: cannot tell how the faces lie: too little structure along their edges"};
    case SeamVerdict::NOT_MEASURED: return {"seams: not measured: the faces are not squares of one size"};
    case SeamVerdict::APART:
    case SeamVerdict::CHANGE: break;
    }
    // What could not be judged first, then the edges that do not join, as for any sky that does
    // not join, then the changes.
    std::vector<std::string> lines;
    if (!judgement.plain.empty())
        lines.push_back(plainLine(judgement));
    for (const EdgeSeam& seam : judgement.apart)
        lines.push_back(edgeLine(seam));
    // The range-for keeps the returned vector alive through the loop, so its strings can be moved
    // out.
    for (std::string& line : changeLines(judgement.changes))
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> warningLines(const SeamJudgement& judgement)
{
    // A JOIN with plain files still warns, through seamLines' plain line; only NOT_MEASURED and a
    // JOIN with no plain files give nothing.
    if (judgement.verdict == SeamVerdict::NOT_MEASURED || (judgement.verdict == SeamVerdict::JOIN && judgement.plain.empty()))
        return {};
    return seamLines(judgement);
}

std::string notMeasuredUntilWholeLine() { return "seams: not measured until every face loads whole"; }
