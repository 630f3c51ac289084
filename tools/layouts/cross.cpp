/*
 * Unfolds six faces into the 4 x 3 cross picture and stamps text labels onto faces. CROSS_CELLS
 * gives each cell's view directions. unfoldCross casts a ray through each cell pixel and copies
 * the face texel it hits. stampLabel darkens a box in the corner and draws 5 x 7 glyphs in it,
 * scaled to the face's width.
 */
#include "layouts/cross.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr Vec3 negated(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

// Turning right from the start by a quarter turn k times looks along heading(k).
constexpr Vec3 heading(int32_t quarterTurns)
{
    const Vec3 ahead = vectorOf(AHEAD_AT_START);
    const Vec3 right = vectorOf(RIGHT_AT_START);
    const Vec3 headings[4] = {ahead, right, negated(ahead), negated(right)};
    // The & 3 wraps any turn count into 0..3, so -1 gives 3, the right negated: one quarter turn
    // to the left.
    return headings[quarterTurns & 3];
}

constexpr Vec3 UP = vectorOf(WORLD_UP);
constexpr Vec3 DOWN = negated(UP);

// 5 x 7 glyphs for labels, one row a byte, the leftmost column in bit 4: lower-case letters,
// digits and the punctuation of file names. Capitals are drawn as lower case; anything else as '?'.
struct Glyph {
    char letter;
    uint8_t rows[7];
};

constexpr Glyph GLYPHS[] = {
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}}, {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}}, {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}}, {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}}, {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
};

// Lowers the letter, then scans the table. The '?' entry is noted on the way so it can stand in
// for any letter the table lacks, a space included.
const Glyph& glyphFor(char letter)
{
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const Glyph* unknown = nullptr;
    for (const Glyph& glyph : GLYPHS) {
        if (glyph.letter == lower)
            return glyph;
        if (glyph.letter == '?')
            unknown = &glyph;
    }
    // unknown is set because the table holds a '?' entry.
    return *unknown;
}

uint32_t darker(uint32_t rgb)
{
    // Halves each channel. The shift carries each channel's low bit into the top of the channel
    // below, and the mask clears those bits: 0xFF8040 becomes 0x7F4020.
    return (rgb >> 1) & 0x7F7F7F;
}

}  // namespace

// Each entry gives the cell's column and row, then forward, right and up for that view.
const CrossCell CROSS_CELLS[6] = {
    {0, 1, heading(0), heading(1), UP},
    {1, 1, heading(1), heading(2), UP},
    {2, 1, heading(2), heading(3), UP},
    {3, 1, heading(3), heading(0), UP},
    // Looking up, the strip's first face lies below: the view's top is the way behind.
    {0, 0, UP, heading(1), negated(heading(0))},
    // Looking down, the strip's first face lies above.
    {0, 2, DOWN, heading(1), heading(0)},
};

Picture unfoldCross(const std::array<Picture, FACE_COUNT>& faces)
{
    const int32_t n = faces[0].width;
    Picture cross = makePicture(CROSS_COLUMNS * n, CROSS_ROWS * n, CROSS_BACKGROUND);
    for (const CrossCell& cell : CROSS_CELLS) {
        for (int32_t py = 0; py < n; ++py) {
            // v runs from +1 at the top to -1 at the bottom through pixel centres; for n = 4, row
            // 0 gives v = 0.75.
            const double v = 1 - 2 * (py + 0.5) / n;
            for (int32_t px = 0; px < n; ++px) {
                const double u = 2 * (px + 0.5) / n - 1;
                const FaceHit hit = faceHit(cell.forward + u * cell.right + v * cell.up);
                // Cell and face texels share one grid, so the hit lies at a texel centre and the
                // nearest texel is exact.
                const int32_t x = std::min(n - 1, static_cast<int32_t>(std::floor(hit.s * n)));
                // Picture rows run down while t runs up, hence 1 - t; min keeps a hit at exactly
                // the edge inside the face.
                const int32_t y = std::min(n - 1, static_cast<int32_t>(std::floor((1 - hit.t) * n)));
                setPictureAt(cross, cell.column * n + px, cell.row * n + py, pictureAt(faces[static_cast<size_t>(hit.face)], x, y));
            }
        }
    }
    return cross;
}

void stampLabel(Picture& face, const std::string& text)
{
    // The scale grows by one for each 128 pixels of width. A 512 face gets scale 4, a 16 pixel
    // margin and 24 pixels per letter.
    const int32_t scale = std::max(1, face.width / 128);
    const int32_t margin = 4 * scale;
    const int32_t advance = 6 * scale;
    // Each letter takes its advance, plus 3 * scale of padding; six letters at scale 1 make a box
    // 39 wide.
    const int32_t boxWidth = static_cast<int32_t>(text.size()) * advance + 3 * scale;
    const int32_t boxHeight = 11 * scale;
    // The box is clipped to the face, so long text is cut off at the right edge.
    for (int32_t y = margin; y < std::min(face.height, margin + boxHeight); ++y)
        for (int32_t x = margin; x < std::min(face.width, margin + boxWidth); ++x)
            setPictureAt(face, x, y, darker(pictureAt(face, x, y)));
    int32_t left = margin + 2 * scale;
    const int32_t top = margin + 2 * scale;
    for (const char letter : text) {
        const Glyph& glyph = glyphFor(letter);
        // A space moves on by one advance without drawing the '?' that glyphFor returns for it.
        if (letter != ' ') {
            for (int32_t row = 0; row < 7 * scale; ++row)
                for (int32_t column = 0; column < 5 * scale; ++column) {
                    const int32_t x = left + column;
                    const int32_t y = top + row;
                    // row / scale and column / scale map each face pixel to a glyph cell, and the
                    // byte's bit 4 holds the leftmost column.
                    const bool set = (glyph.rows[row / scale] >> (4 - column / scale) & 1) != 0;
                    if (set && x < face.width && y < face.height)
                        setPictureAt(face, x, y, 0xFFFFFF);
                }
        }
        left += advance;
    }
}
