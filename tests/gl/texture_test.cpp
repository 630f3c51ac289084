// Images to textures on a real OpenGL context: every result is read back from OpenGL.
#include "texture/texture.h"

#include "platform/image.h"
#include "sky/sky.h"
#include "support/bmp_writer.h"
#include "support/gl_test_window.h"
#include "support/image_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A texel word as OpenGL hands it back with GL_RGBA and GL_UNSIGNED_BYTE: bytes R, G, B, A.
uint32_t rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0xFF)
{
    // The bytes go through memcpy, so the word matches what glGetTexImage writes into a uint32_t
    // buffer on any byte order: on a little-endian host rgba(0x12, 0x34, 0x56) is 0xFF563412.
    // Alpha defaults to opaque.
    const std::array<uint8_t, 4> bytes = {red, green, blue, alpha};
    uint32_t word;
    std::memcpy(&word, bytes.data(), sizeof word);
    return word;
}

// A 4-byte pixel as images hold it: blue in bits 0-7, green 8-15, red 16-23.
constexpr uint32_t pixelOf(uint32_t red, uint32_t green, uint32_t blue, uint32_t top = 0)
{
    // For example pixelOf(0x12, 0x34, 0x56, 0xAB) is 0xAB123456. Each channel must already fit in
    // 8 bits, because nothing here masks them.
    return (top << 24) | (red << 16) | (green << 8) | blue;
}

// Different in every channel from its neighbours, green always odd so never magenta, and a top
// byte that must not matter.
uint32_t patternPixel(int32_t x, int32_t y)
{
    // channel keeps the low byte. For example patternPixel(1, 2) gives red 7, green (3 + 14) | 1 =
    // 0x11, blue 1 ^ 18 = 0x13 and top 63, so 0x3F071113. Because green is odd it is never 0x00,
    // so no pattern pixel is keyed, even under TEX_MASKED.
    const auto channel = [](int32_t value) { return static_cast<uint32_t>(value) & 0xFF; };
    return pixelOf(channel(x * 5 + y), channel(x * 3 + y * 7) | 1, channel(x ^ (y * 9)), channel(x + y * 31));
}

// The texel patternPixel(x, y) must become.
uint32_t patternTexel(int32_t x, int32_t y)
{
    // The top byte is dropped and alpha is opaque, because green is odd and the pixel is never
    // keyed. The same texel is therefore expected under every flag set the tests pass with
    // patternPixel.
    const uint32_t pixel = patternPixel(x, y);
    return rgba(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
}

// Rows are reached through pitch rather than width times bytesPerPixel, so any padding at the end
// of a row is stepped over. Only the low bytesPerPixel bytes of value are written.
void writePixel(const ImageLayout& layout, int32_t x, int32_t y, uint32_t value)
{
    // Little-endian: the low bytes of value are the pixel of a 1- or 2-byte image.
    std::memcpy(layout.pixels + y * layout.pitch + x * layout.bytesPerPixel, &value,
                static_cast<size_t>(layout.bytesPerPixel));
}

template <typename PixelAt>
ImagePtr makeImage(int32_t width, int32_t height, int32_t bytesPerPixel, PixelAt pixelAt)
{
    // An empty ImagePtr comes back when creation fails, and callers ASSERT_TRUE on it. Otherwise
    // every pixel is set row by row from pixelAt(x, y), with y = 0 as the top row.
    ImagePtr image(createImageWithPixelSize(width, height, bytesPerPixel));
    if (!image)
        return image;
    const ImageLayout layout = imageLayout(image.get());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            writePixel(layout, x, y, pixelAt(x, y));
    }
    return image;
}

GLint boundTexture()
{
    GLint name = 0;
    // The name is 0 when no 2D texture is bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

GLint levelParameter(GLint level, GLenum parameter)
{
    // A level past the end of the chain reports width 0.
    // FormatFiltersAndMipmapChainComeFromTheFlagsAndTheWrapAsGiven and loadFace rely on that as
    // the end marker.
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
    return value;
}

GLint textureParameter(GLenum parameter)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// One level of the bound texture, texture row 0 (t = 0) first.
std::vector<uint32_t> levelTexels(GLint level)
{
    // The size comes from the level itself, so the buffer matches exactly what glGetTexImage
    // writes. Each 4-byte texel makes every row a multiple of 4 bytes, so the default pack
    // alignment adds no padding.
    const GLint width = levelParameter(level, GL_TEXTURE_WIDTH);
    const GLint height = levelParameter(level, GL_TEXTURE_HEIGHT);
    std::vector<uint32_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height));
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// The first texel that differs, as a readable failure; success when all agree.
testing::AssertionResult texelsEqual(const std::vector<uint32_t>& got, const std::vector<uint32_t>& expected,
                                     int32_t width)
{
    // Sizes are compared first, so the loop below never reads past the shorter vector.
    if (got.size() != expected.size())
        return testing::AssertionFailure() << "got " << got.size() << " texels, expected " << expected.size();
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != expected[i]) {
            // The index is split into s = i % width and row = i / width, and the stream switches
            // between decimal and hex. For example, with width 64, index 130 is reported as s 2,
            // row 2.
            return testing::AssertionFailure()
                   << std::hex << "texel (s " << std::dec << i % static_cast<size_t>(width) << ", row "
                   << i / static_cast<size_t>(width) << std::hex << ") is 0x" << got[i] << ", expected 0x"
                   << expected[i] << " (words of bytes R, G, B, A)";
        }
    }
    return testing::AssertionSuccess();
}

// Deletes the textures a test made and unbinds, so that no test sees another's state.
struct GlTextures {
    // keep skips name 0, so a failed conversion adds nothing to delete. The destructor unbinds
    // before deleting. Each loop iteration declares its own GlTextures, so textures are freed per
    // case.
    std::vector<GLuint> names;
    ~GlTextures()
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!names.empty())
            glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    }
    GLuint keep(GLuint name)
    {
        if (name != 0)
            names.push_back(name);
        return name;
    }
};

struct SizeCase {
    int32_t width, height, flags;
};

TEST(ImageToTexture, StoresEveryPixelBottomRowFirst)
{
    // The cases cover square, wide and tall sizes under different flags. Level 0 must hold the
    // same texels under every flag, because the pattern is never keyed.
    constexpr SizeCase CASES[] = {
        {64, 64, 0}, {512, 128, TEX_MIPMAP}, {128, 512, TEX_RGBA | TEX_NEAREST}, {64, 256, TEX_MASKED},
        {512, 512, TEX_MIPMAP},
    };
    for (const SizeCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " flags " << c.flags);
        GlTextures textures;
        ImagePtr image = makeImage(c.width, c.height, 4, patternPixel);
        ASSERT_TRUE(image);
        const GLuint name = textures.keep(imageToTexture(image.get(), c.flags, GL_REPEAT));
        ASSERT_NE(name, 0u);
        EXPECT_EQ(boundTexture(), static_cast<GLint>(name));
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_HEIGHT), c.height);

        // Texture row 0 is the image's bottom row. With height 128, row 0 holds image row y = 127
        // and row 127 holds y = 0.
        std::vector<uint32_t> expected;
        for (int32_t row = 0; row < c.height; ++row) {
            for (int32_t x = 0; x < c.width; ++x)
                expected.push_back(patternTexel(x, c.height - 1 - row));
        }
        const std::vector<uint32_t> texels = levelTexels(0);
        EXPECT_TRUE(texelsEqual(texels, expected, c.width));
    }
}

TEST(ImageToTexture, TopLeftPixelIsTheCornerAtS0T1)
{
    // The four corners carry different top bytes (0xAB, 0x00, 0xFF, 0x7F), and every one must be
    // dropped for opaque alpha. Every other pixel is mid grey.
    constexpr uint32_t TOP_LEFT = pixelOf(0x12, 0x34, 0x56, 0xAB);
    constexpr uint32_t TOP_RIGHT = pixelOf(0x21, 0x43, 0x65, 0x00);
    constexpr uint32_t BOTTOM_LEFT = pixelOf(0x9A, 0xBC, 0xDE, 0xFF);
    constexpr uint32_t BOTTOM_RIGHT = pixelOf(0x01, 0x02, 0x03, 0x7F);
    constexpr int32_t SIZE = 64;
    GlTextures textures;
    ImagePtr image = makeImage(SIZE, SIZE, 4, [](int32_t x, int32_t y) {
        if (x == 0 && y == 0) return TOP_LEFT;
        if (x == SIZE - 1 && y == 0) return TOP_RIGHT;
        if (x == 0 && y == SIZE - 1) return BOTTOM_LEFT;
        if (x == SIZE - 1 && y == SIZE - 1) return BOTTOM_RIGHT;
        return pixelOf(0x80, 0x80, 0x80);
    });
    ASSERT_TRUE(image);
    ASSERT_NE(textures.keep(imageToTexture(image.get(), 0, GL_REPEAT)), 0u);
    const std::vector<uint32_t> texels = levelTexels(0);
    ASSERT_EQ(texels.size(), static_cast<size_t>(SIZE * SIZE));
    // at(s, row) indexes in glGetTexImage order, so row SIZE - 1 is the top edge, t = 1.
    const auto at = [&](int32_t s, int32_t row) { return texels[static_cast<size_t>(row * SIZE + s)]; };
    EXPECT_EQ(at(0, SIZE - 1), rgba(0x12, 0x34, 0x56)) << "top-left pixel belongs at s = 0, t = 1";
    EXPECT_EQ(at(SIZE - 1, SIZE - 1), rgba(0x21, 0x43, 0x65));
    EXPECT_EQ(at(0, 0), rgba(0x9A, 0xBC, 0xDE));
    EXPECT_EQ(at(SIZE - 1, 0), rgba(0x01, 0x02, 0x03));
}

struct FormatCase {
    int32_t flags;
    GLint wrap;  // asked for, and expected in both directions
    GLint internalFormat, minFilter, magFilter;
};

TEST(ImageToTexture, FormatFiltersAndMipmapChainComeFromTheFlagsAndTheWrapAsGiven)
{
    // The minifying filter comes from TEX_MIPMAP and TEX_NEAREST together, and the magnifying
    // filter from TEX_NEAREST alone. A GL_RGBA internal format is expected under TEX_MASKED or
    // TEX_RGBA. The wrap is passed through unchanged.
    constexpr FormatCase CASES[] = {
        {TEX_MIPMAP, GL_CLAMP_TO_EDGE, GL_RGB, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {TEX_MIPMAP | TEX_NEAREST, GL_REPEAT, GL_RGB, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST},
        {TEX_MIPMAP | TEX_MASKED, GL_MIRRORED_REPEAT, GL_RGBA, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {0, GL_CLAMP_TO_BORDER, GL_RGB, GL_LINEAR, GL_LINEAR},
        {TEX_NEAREST, GL_CLAMP_TO_EDGE, GL_RGB, GL_NEAREST, GL_NEAREST},
        {TEX_RGBA, GL_REPEAT, GL_RGBA, GL_LINEAR, GL_LINEAR},
    };
    constexpr int32_t WIDTH = 512;
    constexpr int32_t HEIGHT = 128;
    // A single colour makes every mipmap level the same texel whatever filter reduced it. This
    // lets each level be checked exactly. The top byte 0x11 must vanish.
    constexpr uint32_t COLOUR = pixelOf(0x20, 0x60, 0xA0, 0x11);
    ImagePtr image = makeImage(WIDTH, HEIGHT, 4, [](int32_t, int32_t) { return COLOUR; });
    ASSERT_TRUE(image);
    for (const FormatCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", wrap 0x" << std::hex << c.wrap);
        GlTextures textures;
        ASSERT_NE(textures.keep(imageToTexture(image.get(), c.flags, c.wrap)), 0u);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), c.wrap);

        // log2(512) + 1 = 10 levels. Height reaches 1 at level 7 (128 >> 7) and the max keeps it
        // at 1 after that, so level 8 is 2 x 1 and level 9 is 1 x 1.
        const int32_t levels = (c.flags & TEX_MIPMAP) != 0 ? 10 : 1;  // 512 x 128 down to 1 x 1
        for (int32_t level = 0; level < levels; ++level) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            const GLint width = levelParameter(level, GL_TEXTURE_WIDTH);
            const GLint height = levelParameter(level, GL_TEXTURE_HEIGHT);
            EXPECT_EQ(width, std::max(WIDTH >> level, 1));
            EXPECT_EQ(height, std::max(HEIGHT >> level, 1));
            EXPECT_EQ(levelParameter(level, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
            const std::vector<uint32_t> texels = levelTexels(level);
            EXPECT_TRUE(texelsEqual(texels, std::vector<uint32_t>(texels.size(), rgba(0x20, 0x60, 0xA0)), width));
        }
        // The next level past the chain must report width 0.
        EXPECT_EQ(levelParameter(levels, GL_TEXTURE_WIDTH), 0) << "no level past the chain";
    }
}

TEST(ImageToTexture, MagentaIsKeyedOnlyWhenMasked)
{
    constexpr int32_t SIZE = 64;
    struct Spot {
        int32_t x, y;
        uint32_t pixel;
        uint32_t masked, plain;  // expected texels
    };
    // Three magenta pixels carry top bytes 0xFF, 0x00 and 0x42. Each is keyed to transparent black
    // when masked, so only the low 24 bits are compared. 0x00FE00FF and 0x00FF01FF are one step
    // off magenta and must stay as they are.
    const Spot spots[] = {
        {0, 0, 0xFFFF00FF, rgba(0, 0, 0, 0), rgba(0xFF, 0x00, 0xFF)},
        {5, 7, 0x00FF00FF, rgba(0, 0, 0, 0), rgba(0xFF, 0x00, 0xFF)},
        {SIZE - 1, SIZE - 1, 0x42FF00FF, rgba(0, 0, 0, 0), rgba(0xFF, 0x00, 0xFF)},
        {9, 9, 0x00FE00FF, rgba(0xFE, 0x00, 0xFF), rgba(0xFE, 0x00, 0xFF)},
        {10, 3, 0x00FF01FF, rgba(0xFF, 0x01, 0xFF), rgba(0xFF, 0x01, 0xFF)},
        {20, 30, 0xFF123456, rgba(0x12, 0x34, 0x56), rgba(0x12, 0x34, 0x56)},
    };
    ImagePtr image = makeImage(SIZE, SIZE, 4, [&](int32_t x, int32_t y) {
        for (const Spot& spot : spots) {
            if (spot.x == x && spot.y == y)
                return spot.pixel;
        }
        // The background is an ordinary colour, so only the spots can be keyed.
        return pixelOf(0x10, 0x20, 0x30);
    });
    ASSERT_TRUE(image);
    // TEX_RGBA without TEX_MASKED stores alpha but must not key magenta. Adding TEX_MIPMAP must
    // not change level 0.
    for (const int32_t flags : {TEX_MASKED, TEX_MASKED | TEX_MIPMAP, 0, TEX_RGBA}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        GlTextures textures;
        ASSERT_NE(textures.keep(imageToTexture(image.get(), flags, GL_REPEAT)), 0u);
        const bool masked = (flags & TEX_MASKED) != 0;
        // The format is checked only when alpha is asked for. With flags 0 the texels are compared
        // without any check on format.
        if (masked || (flags & TEX_RGBA) != 0) {
            EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA) << "keyed texels need alpha stored";
        }
        const std::vector<uint32_t> texels = levelTexels(0);
        ASSERT_EQ(texels.size(), static_cast<size_t>(SIZE * SIZE));
        for (const Spot& spot : spots) {
            // Image row y is texture row SIZE - 1 - y. For example, spot (0, 0) is read at index
            // (SIZE - 1) * SIZE.
            const uint32_t got = texels[static_cast<size_t>((SIZE - 1 - spot.y) * SIZE + spot.x)];
            EXPECT_EQ(got, masked ? spot.masked : spot.plain) << std::hex << "pixel 0x" << spot.pixel;
        }
    }
}

// The bytes of a tagged header alone: enough for sizes that must be refused before any pixel is read.
struct alignas(16) TaggedHeader {
    // Eight words stand in for a header only, with no pixel storage behind them. image()
    // reinterprets them as an ImageBuffer.
    int32_t words[8];
    const ImageBuffer* image() const { return reinterpret_cast<const ImageBuffer*>(words); }
};

// The name glGenTextures hands out next, minus the one it handed out last: a name made and deleted
// again, twice, shows the allocator's step whichever way it reuses names.
struct NameProbe {
    GLuint before, after;
};
NameProbe probeNames()
{
    // Two rounds of generate and delete with nothing in between. The difference between the two
    // names is the allocator's normal step.
    NameProbe probe{};
    glGenTextures(1, &probe.before);
    glDeleteTextures(1, &probe.before);
    glGenTextures(1, &probe.after);
    glDeleteTextures(1, &probe.after);
    return probe;
}

// Each value streamed into an assertion result goes through a fresh stream, so std::hex given
// there does not last to the next value.
std::string hex(GLint value)
{
    // A local stream keeps std::hex from spilling into the values streamed after it.
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

testing::AssertionResult refusedWithoutTrace(const ImageBuffer* image, int32_t flags)
{
    // The bound texture's wraps differ from the one asked for: a wrap set on the way out would show.
    constexpr GLint SENTINEL_WRAP_S = GL_MIRRORED_REPEAT;
    constexpr GLint SENTINEL_WRAP_T = GL_CLAMP_TO_BORDER;
    // The sentinel stays bound with wraps that differ from each other and from GL_CLAMP_TO_EDGE.
    // Any wrap written while the sentinel is bound will show when it is read back.
    GLuint sentinel = 0;
    glGenTextures(1, &sentinel);
    glBindTexture(GL_TEXTURE_2D, sentinel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, SENTINEL_WRAP_S);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, SENTINEL_WRAP_T);
    // The control step is measured while the sentinel exists, so the allocator is in the same
    // state as in the measured round.
    const NameProbe control = probeNames();
    // Pending errors are drained, so the error read after the call comes from the call alone.
    while (glGetError() != GL_NO_ERROR) {
    }

    GLuint before = 0;
    glGenTextures(1, &before);
    glDeleteTextures(1, &before);
    // GL_CLAMP_TO_EDGE is asked for, which differs from both sentinel wraps.
    const uint32_t name = imageToTexture(image, flags, GL_CLAMP_TO_EDGE);
    // The binding and the error are read right after the call, before the test's own GL calls can
    // change either.
    const GLint bound = boundTexture();
    const GLenum error = glGetError();
    // The sentinel is bound again before its wraps are read, in case the call left another texture
    // bound.
    glBindTexture(GL_TEXTURE_2D, sentinel);
    const GLint wrapS = textureParameter(GL_TEXTURE_WRAP_S);
    const GLint wrapT = textureParameter(GL_TEXTURE_WRAP_T);
    GLuint after = 0;
    glGenTextures(1, &after);
    glDeleteTextures(1, &after);
    // Everything made here is deleted before the verdict, so a failing case leaks nothing into
    // later cases.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &sentinel);
    if (name != 0)
        glDeleteTextures(1, &name);

    if (name != 0)
        return testing::AssertionFailure() << "made texture " << name;
    if (bound != static_cast<GLint>(sentinel))
        return testing::AssertionFailure() << "binding changed from " << sentinel << " to " << bound;
    if (wrapS != SENTINEL_WRAP_S || wrapT != SENTINEL_WRAP_T)
        return testing::AssertionFailure() << "the bound texture's wraps went from " << hex(SENTINEL_WRAP_S) << ", "
                                           << hex(SENTINEL_WRAP_T) << " to " << hex(wrapS) << ", " << hex(wrapT);
    // The step across the call is compared with the control step. For example, with an allocator
    // that counts up, the control step is 1, and a name the call kept makes after - before 2.
    if (after - before != control.after - control.before)
        return testing::AssertionFailure() << "a texture name was taken: names went from " << before << " to "
                                           << after << ", with nothing in between from " << control.before
                                           << " to " << control.after;
    // The error is checked last, so a more specific failure above is reported first.
    if (error != GL_NO_ERROR)
        return testing::AssertionFailure() << "OpenGL error " << hex(static_cast<GLint>(error));
    return testing::AssertionSuccess();
}

TEST(ImageToTexture, RefusesSidesBelow64OrNotPowersOfTwoWithoutTrace)
{
    // Each size has a side below 64 or a side that is not a power of two, and each is tried under
    // three flag sets.
    constexpr std::array<int32_t, 2> SIZES[] = {
        {32, 32}, {100, 128}, {48, 64}, {64, 48}, {128, 100}, {63, 64}, {64, 63}, {65, 64},
        {64, 65}, {1, 1}, {96, 96}, {64, 192},
    };
    for (const auto& [width, height] : SIZES) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        ImagePtr image = makeImage(width, height, 4, patternPixel);
        ASSERT_TRUE(image);
        for (const int32_t flags : {0, TEX_MIPMAP, TEX_MASKED | TEX_NEAREST})
            EXPECT_TRUE(refusedWithoutTrace(image.get(), flags));
    }

    // Sizes no image can be created with: zero and negative, the most negative included.
    constexpr std::array<int32_t, 2> HEADER_SIZES[] = {
        {0, 64}, {64, 0}, {-64, 64}, {64, -64}, {-64, -64}, {INT32_MIN, 64}, {64, INT32_MIN}, {-1, -1},
    };
    for (const auto& [width, height] : HEADER_SIZES) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << " (header only)");
        // Creation refuses these sizes, so the header is built by hand, with the tag first and
        // width and height in the third and fourth words. With no pixels behind it, refusal has to
        // come before any read.
        const TaggedHeader header = {{static_cast<int32_t>(IMAGE_TAG_NEW), 4, width, height, 256, 0, 0, 0}};
        EXPECT_TRUE(refusedWithoutTrace(header.image(), TEX_MIPMAP));
    }

    // A short header's sides are unsigned, at most 8191 wide.
    const ShortImage narrow = makeShortImage(32, 64, 4, patternPixel);
    EXPECT_TRUE(refusedWithoutTrace(narrow.image(), 0));
    // 8191 is not a power of two. One byte per pixel keeps this image small.
    const ShortImage oddWidth = makeShortImage(8191, 64, 1, [](int32_t, int32_t) { return 0u; });
    EXPECT_TRUE(refusedWithoutTrace(oddWidth.image(), 0));
}

TEST(ImageToTexture, ShortFormConvertsLikeTaggedForm)
{
    // With TEX_MIPMAP, level 7 is the last level: 128 >> 7 = 1 and 64 >> 7 = 0, clamped to 1. So
    // it is 1 x 1 and is compared with width 1.
    constexpr int32_t WIDTH = 128;
    constexpr int32_t HEIGHT = 64;
    ImagePtr tagged = makeImage(WIDTH, HEIGHT, 4, patternPixel);
    ASSERT_TRUE(tagged);
    const ShortImage shortForm = makeShortImage(WIDTH, HEIGHT, 4, patternPixel);
    ASSERT_EQ(imageLayout(shortForm.image()).width, WIDTH);

    GlTextures textures;
    ASSERT_NE(textures.keep(imageToTexture(tagged.get(), TEX_MIPMAP, GL_REPEAT)), 0u);
    // Both levels are read before the second conversion, because that conversion binds its own
    // texture and levelTexels reads only the bound one.
    const std::vector<uint32_t> fromTagged = levelTexels(0);
    const std::vector<uint32_t> fromTaggedSmallest = levelTexels(7);
    ASSERT_NE(textures.keep(imageToTexture(shortForm.image(), TEX_MIPMAP, GL_REPEAT)), 0u);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), WIDTH);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_HEIGHT), HEIGHT);
    EXPECT_TRUE(texelsEqual(levelTexels(0), fromTagged, WIDTH));
    EXPECT_TRUE(texelsEqual(levelTexels(7), fromTaggedSmallest, 1));
}

// Narrow pixels go through the same read: a 2-byte image gives its raw 5-6-5 value and a 1-byte
// image its palette index, converted as if they were 32-bit pixels.
TEST(ImageToTexture, EveryPixelSizeAndFormConvertsWhatThePixelReadGives)
{
    // Expected texels come from readPixel and texelFromPixel. So this checks that imageToTexture
    // agrees with those two on every pixel size and form, not against fixed colours.
    constexpr int32_t SIZE = 64;
    for (const int32_t bytesPerPixel : {1, 2, 4}) {
        for (const bool shortForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << bytesPerPixel << " bytes per pixel, "
                                            << (shortForm ? "short" : "tagged") << " form");
            // Both holders live outside the if, so image stays valid for the rest of the
            // iteration.
            ImagePtr tagged;
            ShortImage shortImage;
            const ImageBuffer* image = nullptr;
            if (shortForm) {
                shortImage = makeShortImage(SIZE, SIZE, bytesPerPixel, patternPixel);
                image = shortImage.image();
            } else {
                tagged = makeImage(SIZE, SIZE, bytesPerPixel, patternPixel);
                image = tagged.get();
            }
            ASSERT_NE(image, nullptr);
            for (const int32_t flags : {0, TEX_MASKED}) {
                std::vector<uint32_t> expected;
                // Rows are walked from y = SIZE - 1 down, so expected is in texture row order,
                // bottom image row first.
                for (int32_t y = SIZE - 1; y >= 0; --y) {
                    for (int32_t x = 0; x < SIZE; ++x) {
                        const uint32_t pixel =
                            readPixel(image, static_cast<float>(x), static_cast<float>(y));
                        expected.push_back(texelFromPixel(pixel, flags));
                    }
                }
                GlTextures textures;
                ASSERT_NE(textures.keep(imageToTexture(image, flags, GL_REPEAT)), 0u);
                EXPECT_TRUE(texelsEqual(levelTexels(0), expected, SIZE)) << "flags " << flags;
            }
        }
    }
}

// Face files written into a folder of their own, removed again after each test.
struct FaceTextureTest : testing::Test {
    std::filesystem::path folder;
    GlTextures textures;

    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so pattern then holds the new folder's path. A failed
        // ASSERT in SetUp stops the test.
        char pattern[] = "/tmp/skyview-faces-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string write(const char* name, const BmpFixture& fixture) const
    {
        // The path is returned even when writing fails, so the load that follows sees a missing or
        // partial file.
        const std::string path = (folder / name).string();
        EXPECT_TRUE(writeFileBytes(path, encodeBmp(fixture))) << path;
        return path;
    }

    // Loads a face as the viewer does and checks what every face texture shares: 512 x 512,
    // three channels, a mipmap chain down to 1 x 1, the viewer's filters, clamped edges, left bound.
    GLuint loadFace(const std::string& path, FaceLoadReport* report = nullptr)
    {
        uint32_t name = 0;
        // loadFaceTexture sets name through its reference. The report is copied out only when the
        // caller asked for it.
        const FaceLoadReport loaded = loadFaceTexture(name, path.c_str());
        if (report != nullptr)
            *report = loaded;
        textures.keep(name);
        EXPECT_NE(name, 0u);
        EXPECT_EQ(boundTexture(), static_cast<GLint>(name));
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
        // Levels 0 to 9 must run 512 down to 1, and level 10 must not exist.
        for (GLint level = 0; level <= 9; ++level) {
            EXPECT_EQ(levelParameter(level, GL_TEXTURE_WIDTH), 512 >> level) << "level " << level;
            EXPECT_EQ(levelParameter(level, GL_TEXTURE_HEIGHT), 512 >> level) << "level " << level;
        }
        EXPECT_EQ(levelParameter(10, GL_TEXTURE_WIDTH), 0);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        return name;
    }
};

uint32_t patternColour(int32_t x, int32_t y)
{
    // The top byte is masked off, because a 24-bit picture holds only the colour.
    return patternPixel(x, y) & 0xFFFFFF;
}

// What a 512 x 512 face texture holds when the file's picture is width x height: the picture's
// top-left part at the top-left (t = 1 downwards), magenta wherever the picture does not reach.
std::vector<uint32_t> expectedFace(int32_t width, int32_t height)
{
    // Texture row r holds picture row 511 - r. Pixels past 512 are clipped. For example, a 1024 x
    // 768 picture fills the whole face, while 512 x 1 fills only row 511 and leaves the rest
    // magenta.
    std::vector<uint32_t> texels;
    for (int32_t row = 0; row < 512; ++row) {
        const int32_t y = 511 - row;
        for (int32_t x = 0; x < 512; ++x)
            texels.push_back(x < width && y < height ? patternTexel(x, y) : rgba(0xFF, 0x00, 0xFF));
    }
    return texels;
}

TEST_F(FaceTextureTest, MissingFileGivesOpaqueMagentaFace)
{
    // The path is tried three ways: a file that does not exist, a folder, and an empty path. Each
    // must give the same face.
    for (const std::string& path : {(folder / "skyup.bmp").string(), folder.string(), std::string()}) {
        SCOPED_TRACE("file '" + path + "'");
        loadFace(path);
        // These levels are 512, 32 and 1 wide. Filtering plain magenta leaves magenta at every
        // level.
        for (const GLint level : {0, 4, 9}) {
            const std::vector<uint32_t> texels = levelTexels(level);
            EXPECT_TRUE(texelsEqual(texels, std::vector<uint32_t>(texels.size(), rgba(0xFF, 0x00, 0xFF)), 512 >> level))
                << "level " << level;
        }
    }
    // Not a BMP at all: the same.
    const std::string text = (folder / "skydn.bmp").string();
    // Nine bytes of text.
    ASSERT_TRUE(writeFileBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'}));
    loadFace(text);
    // expectedFace(0, 0) is magenta everywhere.
    EXPECT_TRUE(texelsEqual(levelTexels(0), expectedFace(0, 0), 512));
}

// The picture's top row lands at t = 1, whole, clipped or partial, the rest magenta.
TEST_F(FaceTextureTest, PicturesFillTheTextureFromTheTopLeftAtT1)
{
    // The sizes cover exact, smaller, larger on both sides, narrow, a single row, and mixed
    // clipping.
    constexpr std::array<int32_t, 2> SIZES[] = {{512, 512}, {256, 256}, {1024, 768}, {64, 512}, {512, 1}, {600, 200}};
    for (const auto& [width, height] : SIZES) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << " picture");
        loadFace(write("skybk.bmp", picture24(width, height, patternColour)));
        EXPECT_TRUE(texelsEqual(levelTexels(0), expectedFace(width, height), 512));
    }
}

// The rows a cut-short file is reported to miss, counted from the top, are exactly the magenta
// ones: the top rows of a bottom-up file, the bottom rows of a top-down one.
TEST_F(FaceTextureTest, CutShortFilesReportTheRowsTheyLeaveMagenta)
{
    struct CutCase {
        bool topDown;
        int64_t rowsStored;
        int64_t firstMissing, lastMissing;
    };
    // Bottom-up, 260 stored rows are the bottom ones, so 512 - 260 = 252 top rows are missing:
    // rows 0 to 251. Top-down, 300 stored rows leave rows 300 to 511 missing.
    constexpr CutCase CASES[] = {
        {false, 260, 0, 251}, {false, 511, 0, 0}, {false, 0, 0, 511},
        {true, 300, 300, 511}, {true, 511, 511, 511}, {true, 0, 0, 511},
    };
    for (const CutCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << (c.topDown ? "top-down" : "bottom-up") << ", " << c.rowsStored << " rows");
        BmpFixture picture = picture24(512, 512, patternColour);
        picture.topDown = c.topDown;
        const std::string path = write("skyft.bmp", picture);
        // 54 bytes of headers, then 1536-byte rows in file order.
        std::filesystem::resize_file(path, static_cast<uintmax_t>(54 + 1536 * c.rowsStored));
        FaceLoadReport report;
        loadFace(path, &report);
        EXPECT_FALSE(report.whole);
        EXPECT_EQ(report.firstMissingRow, c.firstMissing);
        EXPECT_EQ(report.lastMissingRow, c.lastMissing);
        std::vector<uint32_t> expected;
        for (int32_t row = 0; row < 512; ++row) {
            const int32_t y = 511 - row;
            // The missing range counts rows from the top, which is the same as picture y.
            const bool missing = y >= c.firstMissing && y <= c.lastMissing;
            for (int32_t x = 0; x < 512; ++x)
                expected.push_back(missing ? rgba(0xFF, 0x00, 0xFF) : patternTexel(x, y));
        }
        EXPECT_TRUE(texelsEqual(levelTexels(0), expected, 512));
    }
}

TEST_F(FaceTextureTest, TopDownAndBottomUpFilesGiveTheSameTexture)
{
    BmpFixture bottomUp = picture24(512, 512, patternColour);
    // The copy differs only in row order, so both files hold the same picture.
    BmpFixture topDown = bottomUp;
    topDown.topDown = true;
    loadFace(write("skylf.bmp", bottomUp));
    // All ten levels are saved before the second load binds its own texture.
    std::vector<std::vector<uint32_t>> levels;
    for (GLint level = 0; level <= 9; ++level)
        levels.push_back(levelTexels(level));
    loadFace(write("skyrt.bmp", topDown));
    for (GLint level = 0; level <= 9; ++level)
        EXPECT_TRUE(texelsEqual(levelTexels(level), levels[static_cast<size_t>(level)], 512 >> level)) << "level " << level;
    // Besides matching each other, the bottom-up file must also give the exact expected face.
    EXPECT_TRUE(texelsEqual(levels[0], expectedFace(512, 512), 512));
}

}  // namespace
