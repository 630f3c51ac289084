// The BMP decoder on files made in memory: every accepted form against colours worked out by
// hand, clipping, rejections, cut-off data, run-length streams, and the extremes of the header.
#include "platform/bmp.h"

#include "fixtures.h"
#include "platform/image.h"
#include "support/image_support.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// The value the tests expect in each pixel of a 4-byte image that a load leaves untouched; framed,
// the truncation cases and the run-length cases all build their expected pictures around it.
constexpr uint32_t FILL = IMAGE_FILL_4;

// Pixel size defaults to 4 bytes; the 2- and 1-byte tests pass it, and the result is handed to the
// helpers below through get().
ImagePtr makeImage(int32_t width, int32_t height, int32_t bytesPerPixel = 4)
{
    return ImagePtr(createImageWithPixelSize(width, height, bytesPerPixel));
}

// Header and rows, padding included.
std::vector<uint8_t> wholeImage(const ImageBuffer* image)
{
    // The copy runs from the image's own address to the end of its last row, pixels + pitch x
    // height, so header and row padding are compared along with the pixels.
    const ImageLayout layout = imageLayout(image);
    const auto* start = reinterpret_cast<const uint8_t*>(image);
    const uint8_t* end = layout.pixels + layout.pitch * layout.height;
    return std::vector<uint8_t>(start, end);
}

// The byte count comes from the vector, so an empty vector loads with size 0; details stays
// optional and defaults to nullptr, as loadBmpFromMemory accepts.
int32_t load(ImageBuffer* image, const std::vector<uint8_t>& bytes, BmpDetails* details = nullptr)
{
    return loadBmpFromMemory(image, bytes.data(), bytes.size(), details);
}

// The whole image as expected: picture (width x height, top row first) at the top-left, fill elsewhere.
std::vector<uint32_t> framed(const ImageBuffer* image, int32_t width, int32_t height, const std::vector<uint32_t>& picture,
                             uint32_t fill = FILL)
{
    // Only the overlap of picture and image is copied, the smaller of each dimension, so a larger
    // picture is cropped to its top-left and a smaller one is framed by fill. Example: a 3 x 2
    // picture in a 4 x 3 image puts picture[y * 3 + x] at expected[y * 4 + x], and index 3, row 2
    // and the rest hold fill.
    const ImageLayout layout = imageLayout(image);
    std::vector<uint32_t> expected(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height), fill);
    for (int32_t y = 0; y < std::min(height, layout.height); ++y)
        for (int32_t x = 0; x < std::min(width, layout.width); ++x)
            expected[static_cast<size_t>(y * layout.width + x)] = picture[static_cast<size_t>(y * width + x)];
    return expected;
}

// Every byte outside the pixels (header, row padding) against the image as it was before the load.
void expectHeaderAndPaddingKept(const ImageBuffer* image, const std::vector<uint8_t>& before)
{
    // The header is everything between the image's address and its first pixel; padding is each
    // row's bytes from width x bytesPerPixel up to pitch.
    const ImageLayout layout = imageLayout(image);
    const std::vector<uint8_t> after = wholeImage(image);
    ASSERT_EQ(after.size(), before.size());
    const size_t headerBytes = static_cast<size_t>(layout.pixels - reinterpret_cast<const uint8_t*>(image));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<ptrdiff_t>(headerBytes), after.begin()))
        << "header changed";
    // Counts the changed padding bytes but reports only the first 8, so a load that writes whole
    // rows wrongly does not flood the output; the first report already fails the test.
    int32_t changed = 0;
    for (int32_t y = 0; y < layout.height; ++y) {
        const size_t rowStart = headerBytes + static_cast<size_t>(y * layout.pitch);
        for (size_t i = static_cast<size_t>(layout.width * layout.bytesPerPixel); i < static_cast<size_t>(layout.pitch); ++i)
            if (after[rowStart + i] != before[rowStart + i] && ++changed <= 8)
                ADD_FAILURE() << "padding byte " << i << " of row " << y << " changed";
    }
}

// Every pixel against expected, header and padding as before.
void expectImage(const ImageBuffer* image, const std::vector<uint8_t>& before, const std::vector<uint32_t>& expected)
{
    // Header and padding are checked first, then each pixel is read through the layout, so a test
    // fails on a stray write even when every pixel matches.
    expectHeaderAndPaddingKept(image, before);
    const ImageLayout layout = imageLayout(image);
    int32_t wrong = 0;
    for (int32_t y = 0; y < layout.height; ++y) {
        for (int32_t x = 0; x < layout.width; ++x) {
            // readPixel takes float coordinates; whole-number x and y pick exactly one stored
            // pixel.
            const uint32_t got = readPixel(layout, static_cast<float>(x), static_cast<float>(y));
            const uint32_t want = expected[static_cast<size_t>(y * layout.width + x)];
            if (got != want && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected 0x" << std::hex << want << ", got 0x" << got;
        }
    }
    // Like the padding check, only 8 differing pixels are listed, and this line reports the full
    // count.
    EXPECT_EQ(wrong, 0) << "pixels differing";
}

// Writes value least significant byte first, the order of BMP header fields: 0x12345678 at offset
// 0 gives bytes 78 56 34 12.
void set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 16-bit counterpart of set32: only the low two bytes of value are written, low byte first.
void set16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Offsets of the info header's fields in the file.
constexpr size_t HEADER_SIZE_AT = 14;
// These offsets count from the start of the file, so each lies 14 bytes past its position in the
// info header.
constexpr size_t WIDTH_AT = 18;
constexpr size_t HEIGHT_AT = 22;
constexpr size_t PLANES_AT = 26;
constexpr size_t BITS_AT = 28;
constexpr size_t COMPRESSION_AT = 30;
// The only field here in the 14-byte file header rather than the info header: where the pixel data
// starts.
constexpr size_t DATA_OFFSET_AT = 10;

// Each form is loaded bottom-up and, where the fixture can be stored that way, top-down, and both
// orders must give the same top-row-first picture.
TEST(BmpForms, EachFormLoadsItsColoursInEitherRowOrder)
{
    for (const FormCase& form : formCases()) {
        for (const bool topDown : {false, true}) {
            if (topDown && !canStoreTopDown(form.fixture))
                continue;
            SCOPED_TRACE(form.name + (topDown ? " top-down" : " bottom-up"));
            BmpFixture fixture = form.fixture;
            fixture.topDown = topDown;
            // One column and row more than the picture: the rest must keep the fill.
            ImagePtr image = makeImage(4, 3);
            const std::vector<uint8_t> before = wholeImage(image.get());
            BmpDetails details;
            // On failure the form the decoder named as unsupported is printed, which points at the
            // form case at fault.
            ASSERT_EQ(load(image.get(), encodeBmp(fixture), &details), BMP_OK) << details.unsupportedForm;
            EXPECT_EQ(details.width, 3);
            // Details report the height as the file stores it: negative for top-down rows, so a
            // 2-row picture reads back as -2.
            EXPECT_EQ(details.height, topDown ? -2 : 2);
            EXPECT_EQ(details.bitsPerPixel, fixture.bitsPerPixel);
            expectImage(image.get(), before, framed(image.get(), 3, 2, form.expected));
        }
    }
}

TEST(BmpForms, TwoAndOneBytePixelsPackTheColourOrKeepTheIndex)
{
    // 0xFF8040: 5-6-5 31, 32, 8 = 0xFC08; 3-3-2 7, 4, 1 = 0xF1. 0x123456: 5-6-5 2, 13, 10 =
    // 0x11AA; 3-3-2 0, 1, 1 = 0x05. Index 200 lies past the two-entry table: black.
    BmpFixture trueColour = formFixture(24, 40, {0xFF8040, 0x123456, 0xFFFFFF});
    // One row of three pixels, so each packing in the comment above is checked on a single row.
    trueColour.height = 1;
    BmpFixture palettised = formFixture(8, 40, {0, 1, 200});
    palettised.height = 1;
    // Two entries only, so index 200 of the pixels has no entry.
    palettised.colourTable = {0xFF8040, 0x123456};
    struct Case {
        const char* name;
        // Held by reference: both fixtures are declared above the case table and outlive the loop
        // that reads it.
        const BmpFixture& fixture;
        int32_t bytesPerPixel;
        std::vector<uint32_t> expected;
        uint32_t fill;
    };
    // A 1-byte image keeps the palette index as stored, 200 included, where a 2-byte image turns
    // that missing entry into black, 0x0000; a 24-bit file in a 1-byte image packs its colours to
    // 3-3-2 instead.
    const Case cases[] = {
        {"24-bit into 2 bytes", trueColour, 2, {0xFC08, 0x11AA, 0xFFFF}, IMAGE_FILL_2},
        {"24-bit into 1 byte", trueColour, 1, {0xF1, 0x05, 0xFF}, IMAGE_FILL_1},
        {"8-bit into 2 bytes", palettised, 2, {0xFC08, 0x11AA, 0x0000}, IMAGE_FILL_2},
        {"8-bit into 1 byte", palettised, 1, {0, 1, 200}, IMAGE_FILL_1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 9 pixels wide: rows padded to 32 bytes (2-byte) or 16 (1-byte).
        ImagePtr image = makeImage(9, 2, c.bytesPerPixel);
        const std::vector<uint8_t> before = wholeImage(image.get());
        ASSERT_EQ(load(image.get(), encodeBmp(c.fixture)), BMP_OK);
        expectImage(image.get(), before, framed(image.get(), 3, 1, c.expected, c.fill));
    }
}

TEST(BmpForms, LoadsIntoAShortFormImageAtAnOddAddress)
{
    // A 3 x 2 image of 4-byte pixels whose every pixel starts as 0; the last argument is passed as
    // the test's name says, for an image at an odd address.
    ShortImage made = makeShortImage(3, 2, 4, [](int32_t, int32_t) { return 0u; }, 1);
    ImageBuffer* image = made.image();
    const std::vector<uint8_t> before = wholeImage(image);
    // Form pictures are 3 x 2, the image's own size, so form.expected needs no framing at the
    // check below.
    const FormCase form = formCases().front();
    ASSERT_EQ(load(image, encodeBmp(form.fixture)), BMP_OK);
    expectImage(image, before, form.expected);
}

TEST(BmpClipping, PictureTopLeftOnImageTopLeftCroppedOrFramed)
{
    // Every pixel of a face fixture differs from its neighbours, so a shifted or flipped copy shows.
    struct Case {
        int32_t pictureWidth;
        int32_t pictureHeight;
        bool topDown;
        int32_t imageWidth;
        int32_t imageHeight;
    };
    const Case cases[] = {
        {7, 5, false, 4, 3},  // larger both ways: cropped to its top-left in either row order
        {7, 5, true, 4, 3},
        {1024, 768, false, 512, 512},
        {256, 256, false, 512, 512},
        {512, 512, false, 512, 512},
        {513, 511, false, 512, 512},
        {513, 511, true, 512, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << " x " << c.pictureHeight << (c.topDown ? " top-down" : "")
                                        << " into " << c.imageWidth << " x " << c.imageHeight);
        // The picture's size and row order vary per case while the image's size is the case's own,
        // so both cropping and framing are checked against the same helper.
        BmpFixture fixture = faceFixture(c.pictureWidth, c.pictureHeight);
        fixture.topDown = c.topDown;
        ImagePtr image = makeImage(c.imageWidth, c.imageHeight);
        const std::vector<uint8_t> before = wholeImage(image.get());
        ASSERT_EQ(load(image.get(), encodeBmp(fixture)), BMP_OK);
        // The loaded pixels come out with the top byte set, so the expectation is the fixture's
        // pixels with 0xFF000000 or-ed in.
        std::vector<uint32_t> opaque(fixture.pixels);
        for (uint32_t& pixel : opaque)
            pixel |= 0xFF000000;
        expectImage(image.get(), before, framed(image.get(), c.pictureWidth, c.pictureHeight, opaque));
    }
}

struct Rejection {
    const char* name;
    std::vector<uint8_t> bytes;
    BmpResult result;
    const char* form;  // BMP_UNSUPPORTED only; "" otherwise
};

// A valid 3 x 2, 24-bit file with a 40-byte info header; each rejection below changes one field of
// a fresh copy, and the header test reads its 3 x 2 size back.
std::vector<uint8_t> file24()
{
    return encodeBmp(formFixture(24, 40, {1, 2, 3, 4, 5, 6}));
}

// Bytes are taken by value, so each edit works on its own copy and the base file stays intact for
// the next case.
std::vector<uint8_t> with32(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    set32(bytes, at, value);
    return bytes;
}

std::vector<uint8_t> with16(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    set16(bytes, at, value);
    return bytes;
}

// resize can only shorten here: every call passes a size below the file's length, cutting it at
// that byte.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> withCompression(int32_t bitsPerPixel, int32_t headerBytes, uint32_t compression,
                                     std::vector<uint32_t> masks = {})
{
    // Six zero pixels, enough for the 3 x 2 picture whatever the bit depth.
    BmpFixture fixture = formFixture(bitsPerPixel, headerBytes, {0, 0, 0, 0, 0, 0});
    fixture.compression = compression;
    fixture.masks = std::move(masks);
    // Run-length files get a stream of just 0, 1, an end-of-picture marker as the run-length cases
    // below use it, so the data itself is never what is refused.
    if (compression == 1 || compression == 2)
        fixture.rawData = {0, 1};
    return encodeBmp(fixture);
}

std::vector<Rejection> rejections()
{
    const std::vector<uint8_t> good = file24();
    std::vector<uint8_t> topDownRle = withCompression(8, 40, 1);
    // A negative height marks top-down rows; -2 keeps the two rows while flipping the order.
    set32(topDownRle, HEIGHT_AT, static_cast<uint32_t>(-2));
    std::vector<uint8_t> bitFieldsMasksCut = withCompression(16, 40, 3, {0xF800, 0x07E0, 0x001F});
    // 14 + 40 bytes of headers plus 8 keeps two of the three 4-byte masks, so the file ends where
    // the blue mask should start.
    bitFieldsMasksCut.resize(14 + 40 + 8);
    // Files whose signature is wrong or that end before their headers are whole give BMP_NOT_BMP
    // with no form; whole headers with values the decoder refuses give BMP_UNSUPPORTED and name
    // that value. The headers end at 14 + 40 = 54, so offset 53 lies in the info header, and with
    // bit fields the masks fill bytes 54 to 65, so offset 54 lands on them.
    return {
        {"empty", {}, BMP_NOT_BMP, ""},
        {"signature only", {'B', 'M'}, BMP_NOT_BMP, ""},
        {"second signature byte wrong", with16(good, 0, 'B' | 'A' << 8), BMP_NOT_BMP, ""},
        {"first signature byte wrong", with16(good, 0, 'C' | 'M' << 8), BMP_NOT_BMP, ""},
        {"file header alone", cut(good, 14), BMP_NOT_BMP, ""},
        {"header size cut", cut(good, 17), BMP_NOT_BMP, ""},
        {"info header cut one byte short", cut(good, 14 + 39), BMP_NOT_BMP, ""},
        {"info header larger than the file", with32(good, HEADER_SIZE_AT, 0xFFFFFFFF), BMP_NOT_BMP, ""},
        {"masks cut off", bitFieldsMasksCut, BMP_NOT_BMP, ""},
        {"header of 0 bytes", with32(good, HEADER_SIZE_AT, 0), BMP_UNSUPPORTED, "info header of 0 bytes"},
        {"header of 8 bytes", with32(good, HEADER_SIZE_AT, 8), BMP_UNSUPPORTED, "info header of 8 bytes"},
        {"header of 15 bytes", with32(good, HEADER_SIZE_AT, 15), BMP_UNSUPPORTED, "info header of 15 bytes"},
        {"two planes", with16(good, PLANES_AT, 2), BMP_UNSUPPORTED, "2 planes"},
        {"width 0", with32(good, WIDTH_AT, 0), BMP_UNSUPPORTED, "width 0"},
        {"width -1", with32(good, WIDTH_AT, 0xFFFFFFFF), BMP_UNSUPPORTED, "width -1"},
        {"height 0", with32(good, HEIGHT_AT, 0), BMP_UNSUPPORTED, "height 0"},
        {"bits per pixel 0", with16(good, BITS_AT, 0), BMP_UNSUPPORTED, "bits per pixel 0"},
        {"bits per pixel 2", with16(good, BITS_AT, 2), BMP_UNSUPPORTED, "bits per pixel 2"},
        {"bits per pixel 7", with16(good, BITS_AT, 7), BMP_UNSUPPORTED, "bits per pixel 7"},
        {"bits per pixel 64", with16(good, BITS_AT, 64), BMP_UNSUPPORTED, "bits per pixel 64"},
        {"JPEG", with32(good, COMPRESSION_AT, 4), BMP_UNSUPPORTED, "compression 4 (JPEG)"},
        {"PNG", with32(good, COMPRESSION_AT, 5), BMP_UNSUPPORTED, "compression 5 (PNG)"},
        {"compression 7", with32(good, COMPRESSION_AT, 7), BMP_UNSUPPORTED, "compression 7"},
        {"bit fields at 24 bits", with32(good, COMPRESSION_AT, 3), BMP_UNSUPPORTED, "bit fields with 24 bits per pixel"},
        {"bit fields at 8 bits", withCompression(8, 40, 3), BMP_UNSUPPORTED, "bit fields with 8 bits per pixel"},
        {"RLE8 at 4 bits", withCompression(4, 40, 1), BMP_UNSUPPORTED, "RLE8 with 4 bits per pixel"},
        {"RLE4 at 8 bits", withCompression(8, 40, 2), BMP_UNSUPPORTED, "RLE4 with 8 bits per pixel"},
        {"RLE top-down", topDownRle, BMP_UNSUPPORTED, "run-length compression with top-down rows"},
        {"bit fields in a 24-byte header", withCompression(16, 24, 3), BMP_UNSUPPORTED,
         "bit fields with an info header of 24 bytes"},
        {"bit fields in an OS/2 64-byte header", withCompression(16, 64, 3), BMP_UNSUPPORTED,
         "bit fields with an info header of 64 bytes"},
        {"red mask with a gap", withCompression(16, 40, 3, {0xF0F0, 0x0F00, 0x000F}), BMP_UNSUPPORTED,
         "red mask not one run of bits"},
        {"green mask past 16 bits", withCompression(16, 40, 3, {0xF800, 0x1F0000, 0x001F}), BMP_UNSUPPORTED,
         "green mask wider than the pixel"},
        {"data offset 0", with32(good, DATA_OFFSET_AT, 0), BMP_UNSUPPORTED, "pixel data offset 0 inside the headers"},
        {"data offset inside the info header", with32(good, DATA_OFFSET_AT, 53), BMP_UNSUPPORTED,
         "pixel data offset 53 inside the headers"},
        {"data offset on the masks", with32(withCompression(16, 40, 3, {0xF800, 0x07E0, 0x001F}), DATA_OFFSET_AT, 54),
         BMP_UNSUPPORTED, "pixel data offset 54 inside the headers"},
    };
}

TEST(BmpRejections, LeaveTheImageByteIdenticalAndSayWhy)
{
    for (const Rejection& rejection : rejections()) {
        SCOPED_TRACE(rejection.name);
        // Each rejection is tried on every pixel size, so no packing path may write before the
        // file is refused.
        for (const int32_t bytesPerPixel : {4, 2, 1}) {
            ImagePtr image = makeImage(5, 3, bytesPerPixel);
            const std::vector<uint8_t> before = wholeImage(image.get());
            BmpDetails details;
            EXPECT_EQ(load(image.get(), rejection.bytes, &details), rejection.result);
            EXPECT_EQ(wholeImage(image.get()), before);
            EXPECT_EQ(details.unsupportedForm, rejection.form);
            // A refused file reports -1 here, the same value a complete load gives, never a row.
            EXPECT_EQ(details.dataEndsAtRow, -1);
        }
    }
}

TEST(BmpRejections, DetailsShowTheHeaderOfAnUnsupportedFile)
{
    BmpDetails details;
    // A null image with a file refused for its bits per pixel still fills in the header fields it
    // read.
    EXPECT_EQ(load(nullptr, with16(file24(), BITS_AT, 7), &details), BMP_UNSUPPORTED);
    EXPECT_EQ(details.width, 3);
    EXPECT_EQ(details.height, 2);
    EXPECT_EQ(details.bitsPerPixel, 7);
}

TEST(BmpInfoHeaderSizes, ShortHeadersReadOnlyTheFieldsTheyWhollyHold)
{
    // A bit-fields file with 5-6-5 masks after the header: the compression field is whole from 20
    // bytes on, and bit fields need 40 bytes or more; cut short, the field reads as 0 and the
    // pixels as 5-5-5 (0xF800 -> red 30, 0x07E0 -> red 1, green 31). A palettised file with three
    // entries and a colour count of 2: the count is whole from 36 bytes on; before that it reads as
    // 0, all 256 entries, and the third entry gives its colour.
    const std::vector<uint32_t> as565 = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    const std::vector<uint32_t> as555 = {0xFFF70000, 0xFF08FF00, 0xFF0000FF};
    struct Case {
        int32_t firstBytes;
        int32_t lastBytes;
        BmpResult bitFieldsResult;
        std::vector<uint32_t> bitFieldsPixels;  // BMP_OK only
        uint32_t thirdEntry;
    };
    // Each case covers a range of header sizes, tried one by one, where the compression field and
    // the colour count are either whole or cut.
    const Case cases[] = {
        {16, 19, BMP_OK, as555, 0xFF708090},
        {20, 35, BMP_UNSUPPORTED, {}, 0xFF708090},
        {36, 39, BMP_UNSUPPORTED, {}, 0xFF000000},
        {40, 40, BMP_OK, as565, 0xFF000000},
    };
    for (const Case& c : cases) {
        for (int32_t headerBytes = c.firstBytes; headerBytes <= c.lastBytes; ++headerBytes) {
            SCOPED_TRACE(testing::Message() << "info header of " << headerBytes << " bytes");
            // The pixels are the mask values themselves, so under 5-6-5 they come out pure red,
            // green and blue.
            BmpFixture bitFields = formFixture(16, headerBytes, {0xF800, 0x07E0, 0x001F});
            bitFields.height = 1;
            bitFields.compression = 3;
            bitFields.masks = {0xF800, 0x07E0, 0x001F};
            ImagePtr image = makeImage(3, 1);
            std::vector<uint8_t> before = wholeImage(image.get());
            BmpDetails details;
            EXPECT_EQ(load(image.get(), encodeBmp(bitFields), &details), c.bitFieldsResult);
            if (c.bitFieldsResult == BMP_OK) {
                expectImage(image.get(), before, c.bitFieldsPixels);
            } else {
                EXPECT_EQ(details.unsupportedForm,
                          "bit fields with an info header of " + std::to_string(headerBytes) + " bytes");
                // A bit-fields file refused for its header size must leave the image byte for byte
                // as it was.
                EXPECT_EQ(wholeImage(image.get()), before);
            }

            BmpFixture palettised = formFixture(8, headerBytes, {0, 1, 2});
            palettised.height = 1;
            palettised.colourTable = {0x102030, 0x405060, 0x708090};
            palettised.coloursUsed = 2;
            // A fresh image replaces the first, so the palettised load starts from fill, not from
            // the bit-fields pixels.
            image = makeImage(3, 1);
            before = wholeImage(image.get());
            ASSERT_EQ(load(image.get(), encodeBmp(palettised)), BMP_OK);
            expectImage(image.get(), before, {0xFF102030, 0xFF405060, c.thirdEntry});
        }
    }
}

// 3 x 4 at 24 bits: rows of 9 pixel bytes padded to 12. Pixel (x, y) is 0x0000yx.
struct Truncation {
    const char* name;
    bool topDown;
    // 4 rows of 12 bytes make 48; a count below that cuts the file partway into the data.
    int64_t dataBytes;       // of 48, or -1: data offset past the end of the file
    BmpResult result;
    std::array<bool, 4> loaded;  // picture rows, top first
    // The picture row, top first, of the first row not wholly in the file, or -1. Bottom-up, 29
    // bytes hold two whole rows, picture rows 3 and 2, so row 1 is where the data stops; top-down
    // the same bytes hold rows 0 and 1 and the data stops at row 2.
    int64_t dataEndsAtRow;
};

TEST(BmpTruncation, KeepsWholeRowsAndSaysWhereTheDataStopped)
{
    const Truncation cases[] = {
        {"bottom-up, 2 rows and 5 bytes", false, 29, BMP_DATA_ENDS_EARLY, {false, false, true, true}, 1},
        {"top-down, 2 rows and 5 bytes", true, 29, BMP_DATA_ENDS_EARLY, {true, true, false, false}, 2},
        {"bottom-up, last row one byte short", false, 44, BMP_DATA_ENDS_EARLY, {false, true, true, true}, 0},
        {"top-down, last row one byte short", true, 44, BMP_DATA_ENDS_EARLY, {true, true, true, false}, 3},
        {"last row without its padding", false, 45, BMP_OK, {true, true, true, true}, -1},
        {"bottom-up, no data", false, 0, BMP_DATA_ENDS_EARLY, {false, false, false, false}, 3},
        {"top-down, no data", true, 0, BMP_DATA_ENDS_EARLY, {false, false, false, false}, 0},
        {"data offset past the end", false, -1, BMP_DATA_ENDS_EARLY, {false, false, false, false}, 3},
    };
    for (const Truncation& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFixture fixture = picture24(3, 4, [](int32_t x, int32_t y) { return static_cast<uint32_t>(y << 4 | x); });
        fixture.topDown = c.topDown;
        std::vector<uint8_t> bytes = encodeBmp(fixture);
        // 54 bytes of headers with no colour table, then 48 of data; the cuts below count from
        // there.
        ASSERT_EQ(bytes.size(), 54u + 48u);
        if (c.dataBytes >= 0) {
            bytes.resize(static_cast<size_t>(54 + c.dataBytes));
        } else {
            bytes.resize(54);
            // A data offset of 1000 lies far past the 54-byte file, so no row is present at all.
            set32(bytes, DATA_OFFSET_AT, 1000);
        }
        std::vector<uint32_t> picture(12, FILL);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                if (c.loaded[y])
                    picture[y * 3 + x] = 0xFF000000 | y << 4 | x;
        // One column and row more than the picture, so writes beyond the picture's edge would show
        // as changed fill.
        ImagePtr image = makeImage(4, 5);
        const std::vector<uint8_t> before = wholeImage(image.get());
        BmpDetails details;
        EXPECT_EQ(load(image.get(), bytes, &details), c.result);
        EXPECT_EQ(details.dataEndsAtRow, c.dataEndsAtRow);
        expectImage(image.get(), before, framed(image.get(), 3, 4, picture));
    }
}

// A 1 x 1 24-bit file with a 40-byte header whose height is given by hand.
std::vector<uint8_t> onePixelFile(int32_t width, int32_t height, uint16_t bitsPerPixel)
{
    // The file size field says 58 and the data starts at 54, right after the headers; the 4 data
    // bytes are one 24-bit pixel and its padding, which as a whole pixel reads 0xFF123456.
    constexpr std::array<uint8_t, 14 + 40 + 4> bytes = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size, reserved, data at 54
        40, 0, 0, 0,                                     // info header size
        0, 0, 0, 0, 0, 0, 0, 0,                          // width, height: set below
        1, 0, 24, 0,                                     // planes, bits per pixel
        0, 0, 0, 0, 4, 0, 0, 0,                          // no compression, 4 bytes of data
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolution, colour counts
        0x56, 0x34, 0x12, 0,                             // one pixel: blue, green, red, padding
    };
    static_assert(bytes.size() == 58, "file header, info header and one padded row");
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    // Width and height are written as raw 32-bit values, so negative and extreme heights reach the
    // decoder unchanged.
    set32(file, WIDTH_AT, static_cast<uint32_t>(width));
    set32(file, HEIGHT_AT, static_cast<uint32_t>(height));
    set16(file, BITS_AT, bitsPerPixel);
    return file;
}

TEST(BmpHeights, ExtremeHeightsAreNegatedAndBoundedIn64Bits)
{
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        uint16_t bitsPerPixel;
        bool firstPixelLoaded;
        int64_t dataEndsAtRow;
    };
    // INT32_MIN negated fits only in 64 bits: 2^31 rows top-down, row 0 whole in the file and row
    // 1 where the data stops. INT32_MAX bottom-up stores the picture's last row, INT32_MAX - 1,
    // first, so the data stops at INT32_MAX - 2 and nothing reaches the 2 x 2 image. At the
    // largest width a 32-bit row needs 4 x (2^31 - 1) bytes, more than 32 bits can count, against
    // the 4 present, so even row 0 is incomplete.
    const Case cases[] = {
        // 2^31 rows top-down: the first is in the file, the second is where the data stops.
        {"most negative height", 1, INT32_MIN, 24, true, 1},
        {"height -1", 1, -1, 24, true, -1},
        // Bottom-up: the one stored row is the picture's last, far below the image.
        {"largest height", 1, INT32_MAX, 24, false, INT32_MAX - 2},
        {"largest width", INT32_MAX, 1, 32, false, 0},
        {"largest width, most negative height", INT32_MAX, INT32_MIN, 32, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = makeImage(2, 2);
        const std::vector<uint8_t> before = wholeImage(image.get());
        BmpDetails details;
        EXPECT_EQ(load(image.get(), onePixelFile(c.width, c.height, c.bitsPerPixel), &details),
                  c.dataEndsAtRow < 0 ? BMP_OK : BMP_DATA_ENDS_EARLY);
        EXPECT_EQ(details.width, c.width);
        EXPECT_EQ(details.height, c.height);
        EXPECT_EQ(details.dataEndsAtRow, c.dataEndsAtRow);
        // Only the top-left pixel can receive the file's one pixel; the other three always keep
        // the fill.
        expectImage(image.get(), before, {c.firstPixelLoaded ? 0xFF123456 : FILL, FILL, FILL, FILL});
    }
}

TEST(BmpPalette, OnlyTheEntriesTheFileHoldsGiveColours)
{
    struct Case {
        const char* name;
        int32_t bitsPerPixel;
        std::vector<uint32_t> table;
        int64_t coloursUsed;
        std::vector<uint32_t> pixels;
        std::vector<uint32_t> expected;
    };
    // Only entries both stored in the file and within the count give colours; every other index
    // reads as black. A count of 2 makes indices 3 and 2 black though their entries are present,
    // and at 4 bits a count of 0 stands for 16 entries while only two are stored, so indices 2 and
    // 15 are black.
    const Case cases[] = {
        {"index past a two-entry table", 8, {0x102030, 0x405060}, -1, {0, 1, 2, 255},
         {0xFF102030, 0xFF405060, 0xFF000000, 0xFF000000}},
        {"count below the entries present", 8, {0x102030, 0x405060, 0x708090, 0xA0B0C0}, 2, {3, 2, 1, 0},
         {0xFF000000, 0xFF000000, 0xFF405060, 0xFF102030}},
        {"count above 2^bits", 1, {0x102030, 0x405060}, 1000, {1, 0, 0, 1},
         {0xFF405060, 0xFF102030, 0xFF102030, 0xFF405060}},
        {"count 0 means 2^bits, cut by the data", 4, {0x102030, 0x405060}, 0, {1, 0, 2, 15},
         {0xFF405060, 0xFF102030, 0xFF000000, 0xFF000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFixture fixture = formFixture(c.bitsPerPixel, 40, c.pixels);
        fixture.width = 4;
        fixture.height = 1;
        fixture.colourTable = c.table;
        fixture.coloursUsed = c.coloursUsed;
        ImagePtr image = makeImage(4, 1);
        const std::vector<uint8_t> before = wholeImage(image.get());
        ASSERT_EQ(load(image.get(), encodeBmp(fixture)), BMP_OK);
        expectImage(image.get(), before, c.expected);
    }
}

// Palette entry i is grey i x 0x111111; F marks a pixel no run sets.
constexpr uint32_t F = FILL;
// Indices 0 to 15 map to even greys: grey(5) is 0xFF555555, grey(10) 0xFFAAAAAA.
constexpr uint32_t grey(uint32_t index)
{
    return 0xFF000000 | index * 0x111111;
}

// Compression 1 for 8 bits and 2 otherwise, RLE8 and RLE4 as the rejection texts name them; the
// 16-entry grey table makes any index above 15 a missing entry.
BmpFixture rleFixture(int32_t bitsPerPixel, int32_t width, int32_t height, std::vector<uint8_t> stream)
{
    BmpFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitsPerPixel = bitsPerPixel;
    fixture.compression = bitsPerPixel == 8 ? 1 : 2;
    for (uint32_t i = 0; i < 16; ++i)
        fixture.colourTable.push_back(i * 0x111111);
    fixture.rawData = std::move(stream);
    return fixture;
}

struct RleCase {
    const char* name;
    BmpFixture fixture;
    BmpResult result;
    int64_t dataEndsAtRow;
    std::vector<uint32_t> expected;  // 4 x 3, top row first
};

// In the first case the bottom row takes 255 copies of index 5 cut to four pixels; the middle row
// gets 1, 2 and 200, the last black as it lies past the table; the top row moves right one pixel
// and sets only x = 1 to grey 7. In the second, 0xAB 0xCD 0xE0 give 10, 11, 12, 13 and a fifth
// nibble past the width. A cut-off stream leaves dataEndsAtRow on the row it was writing, and the
// absolute run of 4 with only two index bytes writes none of them, so x = 3 of that row keeps the
// fill.
std::vector<RleCase> rleCases()
{
    return {
        // Rows are stored bottom-up: the first line is the picture's last row.
        {"RLE8 runs, absolute run, move, end",
         rleFixture(8, 4, 3,
                    {0xFF, 5,                 // 255 x index 5: clipped to the row
                     0, 0,                    // end of line
                     0, 3, 1, 2, 200, 0,      // absolute run of 3, padded to 16 bits; 200 is past the table
                     0, 0,                    //
                     0, 2, 1, 0,              // move right 1
                     1, 7,                    //
                     0, 1}),                  // end of picture
         BMP_OK, -1, {F, grey(7), F, F, grey(1), grey(2), 0xFF000000, F, grey(5), grey(5), grey(5), grey(5)}},
        {"RLE4 nibble runs and odd absolute runs",
         rleFixture(4, 4, 3,
                    {4, 0x12,                      // 1, 2, 1, 2
                     0, 0,                         //
                     0, 5, 0xAB, 0xCD, 0xE0, 0,    // 5 nibbles in 3 bytes, padded; the fifth clipped
                     0, 0,                         //
                     0, 3, 0x45, 0x60,             // 3 nibbles in 2 bytes: no padding
                     0, 1}),
         BMP_OK, -1,
         {grey(4), grey(5), grey(6), F, grey(10), grey(11), grey(12), grey(13), grey(1), grey(2), grey(1), grey(2)}},
        {"RLE8 move past the last row ends the picture", rleFixture(8, 4, 3, {2, 3, 0, 2, 0, 9}), BMP_OK, -1,
         {F, F, F, F, F, F, F, F, grey(3), grey(3), F, F}},
        {"RLE8 without end of picture", rleFixture(8, 4, 3, {2, 3, 0, 0, 1}), BMP_DATA_ENDS_EARLY, 1,
         {F, F, F, F, F, F, F, F, grey(3), grey(3), F, F}},
        {"RLE8 absolute run cut off", rleFixture(8, 4, 3, {2, 3, 0, 0, 3, 4, 0, 4, 1, 1}), BMP_DATA_ENDS_EARLY, 1,
         {F, F, F, F, grey(4), grey(4), grey(4), F, grey(3), grey(3), F, F}},
        {"RLE4 move cut off", rleFixture(4, 4, 3, {1, 0x90, 0, 2, 1}), BMP_DATA_ENDS_EARLY, 2,
         {F, F, F, F, F, F, F, F, grey(9), F, F, F}},
    };
}

TEST(BmpRle, RunsLandWhereTheStreamSaysAndTheRestKeepsTheFill)
{
    // Each stream is checked for its result, the row where its data stopped, and every pixel, so a
    // run landing one pixel or one row off fails.
    for (const RleCase& c : rleCases()) {
        SCOPED_TRACE(c.name);
        ImagePtr image = makeImage(4, 3);
        const std::vector<uint8_t> before = wholeImage(image.get());
        BmpDetails details;
        EXPECT_EQ(load(image.get(), encodeBmp(c.fixture), &details), c.result);
        EXPECT_EQ(details.dataEndsAtRow, c.dataEndsAtRow);
        expectImage(image.get(), before, c.expected);
    }
}

TEST(BmpRle, OneByteImagesGetTheIndices)
{
    ImagePtr image = makeImage(4, 1, 1);
    const std::vector<uint8_t> before = wholeImage(image.get());
    // Three nibbles from 0x9A give indices 9, 10, 9; a 1-byte image keeps them as indices, and x =
    // 3, which no run sets, keeps its fill.
    ASSERT_EQ(load(image.get(), encodeBmp(rleFixture(4, 4, 1, {3, 0x9A, 0, 1}))), BMP_OK);
    expectImage(image.get(), before, {9, 10, 9, IMAGE_FILL_1});
}

TEST(BmpFile, LoadsAFileAsFromMemoryAndClosesIt)
{
    // A folder of its own per process, so parallel runs do not share files; it is removed at the
    // end.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bmp_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> bytes = encodeBmp(faceFixture(300, 200));
    const std::string path = (folder / "face.bmp").string();
    ASSERT_TRUE(writeFileBytes(path, bytes));
    ASSERT_TRUE(writeFileBytes((folder / "empty.bmp").string(), {}));

    ImagePtr fromFile = makeImage(512, 512);
    ImagePtr fromMemory = makeImage(512, 512);
    // The file and the memory load start from identical 512 x 512 images, so any difference
    // between the two paths shows in the byte compare below.
    EXPECT_EQ(loadBmp(fromFile.get(), path.c_str()), BMP_OK);
    EXPECT_EQ(load(fromMemory.get(), bytes), BMP_OK);
    EXPECT_EQ(wholeImage(fromFile.get()), wholeImage(fromMemory.get()));
    // Closed before the call returned: the file can be replaced and removed at once.
    EXPECT_TRUE(writeFileBytes(path, {}));

    struct Case {
        const char* name;
        std::string path;
        BmpResult result;
    };
    const Case cases[] = {
        {"missing file", (folder / "missing.bmp").string(), BMP_CANNOT_OPEN},
        {"a folder", folder.string(), BMP_CANNOT_OPEN},
        {"empty file", (folder / "empty.bmp").string(), BMP_NOT_BMP},
    };
    // A missing path and a folder both fail at opening; an empty file opens but has no signature,
    // hence BMP_NOT_BMP. Each must leave the image untouched.
    for (const Case& c : cases) {
        ImagePtr image = makeImage(3, 3);
        const std::vector<uint8_t> before = wholeImage(image.get());
        EXPECT_EQ(loadBmp(image.get(), c.path.c_str()), c.result) << c.name;
        EXPECT_EQ(wholeImage(image.get()), before) << c.name;
    }
    // A null path is refused at opening, before any image is touched.
    EXPECT_EQ(loadBmp(nullptr, nullptr), BMP_CANNOT_OPEN);
    std::filesystem::remove_all(folder);
}

TEST(BmpFile, AFileOfUnknownSizeIsReadInGrowingSteps)
{
    // A pipe has no size to ask for: the read starts with its 64 KiB step and grows the buffer
    // until the end, here over three steps. The pipe is widened to hold the whole file, so it is
    // written before the load and no writer thread is needed.
    const std::vector<uint8_t> bytes = encodeBmp(faceFixture(300, 200));
    // More than 2 << 16, 128 KiB, so the read needs more than two 64 KiB steps.
    ASSERT_GT(bytes.size(), size_t{2} << 16);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // On Linux F_SETPIPE_SZ returns the capacity the pipe now has, which must hold the whole file
    // for the single write to finish without a reader.
    ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(bytes.size()));
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    // Opening the read end through /dev/fd gives loadBmp a path with no size to ask for.
    const std::string path = "/dev/fd/" + std::to_string(ends[0]);

    ImagePtr fromPipe = makeImage(512, 512);
    ImagePtr fromMemory = makeImage(512, 512);
    EXPECT_EQ(loadBmp(fromPipe.get(), path.c_str()), BMP_OK);
    close(ends[0]);
    EXPECT_EQ(load(fromMemory.get(), bytes), BMP_OK);
    EXPECT_EQ(wholeImage(fromPipe.get()), wholeImage(fromMemory.get()));
}

TEST(BmpFile, FilesOver256MiBAreRefusedAsUnsupported)
{
    // A small picture extended with truncate: the zeros past it are holes, so nothing big is
    // written, though the load still reads up to the cap.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bmp_test_cap_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "large.bmp").string();
    const std::vector<uint8_t> bytes = encodeBmp(faceFixture(16, 16));
    ImagePtr fromMemory = makeImage(16, 16);
    ASSERT_EQ(load(fromMemory.get(), bytes), BMP_OK);

    // 256 MiB exactly, 268435456 bytes: the largest size still loaded.
    constexpr int64_t CAP = int64_t{256} << 20;
    struct Case {
        const char* name;
        int64_t size;
        BmpResult result;
        const char* form;
    };
    const Case cases[] = {
        {"exactly 256 MiB: trailing zeros after the picture", CAP, BMP_OK, ""},
        {"one byte more", CAP + 1, BMP_UNSUPPORTED, "file larger than 256 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The small picture is written afresh each time, so truncate always starts from the same
        // file and only grows it.
        ASSERT_TRUE(writeFileBytes(path, bytes));
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        ImagePtr image = makeImage(16, 16);
        const std::vector<uint8_t> before = wholeImage(image.get());
        BmpDetails details;
        EXPECT_EQ(loadBmp(image.get(), path.c_str(), &details), c.result);
        EXPECT_EQ(details.unsupportedForm, c.form);
        // A file at the cap loads as the picture alone does, since the zeros follow its data; one
        // byte more leaves the image as it was.
        EXPECT_EQ(wholeImage(image.get()), c.result == BMP_OK ? wholeImage(fromMemory.get()) : before);
    }
    std::filesystem::remove_all(folder);
}

TEST(BmpFile, NullImageOnlyChecksTheFile)
{
    BmpDetails details;
    std::vector<uint8_t> bytes = encodeBmp(faceFixture(16, 16));
    // With no image the file is still checked in full and its details filled in.
    EXPECT_EQ(load(nullptr, bytes, &details), BMP_OK);
    EXPECT_EQ(details.width, 16);
    // Removing three rows of 48 bytes, 16 pixels at 3 bytes each, from a bottom-up file drops
    // picture rows 2, 1 and 0, so the data stops at row 2.
    bytes.resize(bytes.size() - 48 * 3);
    EXPECT_EQ(load(nullptr, bytes, &details), BMP_DATA_ENDS_EARLY);
    EXPECT_EQ(details.dataEndsAtRow, 2);
    // No data and a size of 0 give the same answer as an empty file.
    EXPECT_EQ(loadBmpFromMemory(nullptr, nullptr, 0, &details), BMP_NOT_BMP);
}

// Inputs the fuzzer turned up, kept as files in inputs/ with the result each must give; every one
// must leave the header and the row padding of images with padded rows alone.
TEST(BmpFoundInputs, EachGivesItsResultAndKeepsToThePixels)
{
    struct Case {
        const char* file;
        BmpResult result;
        int64_t dataEndsAtRow;
    };
    const Case cases[] = {
        // Core header, 3 x 85 at 4 bits; its colour table and data offset lie past the end.
        {"core_table_cut_by_file_end.bmp", BMP_DATA_ENDS_EARLY, 84},
        // 16-byte header, 16646147 x -256 at 8 bits, data offset past the end.
        {"os2_16_byte_header_huge_width_top_down.bmp", BMP_DATA_ENDS_EARLY, 0},
        // Core header, 64259 x 84 at 16 bits, 0 planes, one byte after the headers.
        {"core_16bit_zero_planes_one_data_byte.bmp", BMP_DATA_ENDS_EARLY, 83},
        // 40-byte header with bit fields, and the file ends where the masks should be.
        {"bit_field_masks_cut.bmp", BMP_NOT_BMP, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(BMP_INPUTS_DIR) + "/" + c.file;
        // An odd width of 509 leaves padding at the end of each row, so the check after each load
        // covers it at both pixel sizes.
        for (const int32_t bytesPerPixel : {4, 1}) {
            ImagePtr image = makeImage(509, 509, bytesPerPixel);
            const std::vector<uint8_t> before = wholeImage(image.get());
            BmpDetails details;
            EXPECT_EQ(loadBmp(image.get(), path.c_str(), &details), c.result);
            // The expected rows come from each file's header: 84 of 85 rows missing with the data
            // offset past the end bottom-up means the data stops at row 84, and top-down at row 0.
            EXPECT_EQ(details.dataEndsAtRow, c.dataEndsAtRow);
            expectHeaderAndPaddingKept(image.get(), before);
        }
    }
}

}  // namespace
