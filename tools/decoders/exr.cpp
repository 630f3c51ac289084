// OpenEXR through the library's C++ interface (Imf), whose decoders cover every compression the
// format has: the C core of the library's 3.1 releases cannot decode DWAA or DWAB, the
// compressions most HDRI panoramas come in. The file is handed over in memory and its first part
// is read (scanlines, or the full-size level of tiles) within its display window: R, G and B, Y
// alone as grey, or luminance and chroma turned into RGB by the library, half or float, a chunk's
// rows at a time into a band (of floats, or of the library's half RGBA for luminance and chroma)
// tone-mapped as Radiance HDR is. Deep data and integer or subsampled colour channels are refused.
//
// The library decodes on the calling thread (its global thread count is left at 0). Two threads
// decode a 4096 x 2048 DWAB or PIZ file in about 60 ms instead of 100 to 120, given bands of
// several chunks, but tone-mapping that picture takes over a second: a process-wide pool and
// larger bands would buy a few percent of the read.
#include "decoders/format_readers.h"

#include "platform/byte_reader.h"

#include <Iex.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfPartType.h>
#include <ImfRgbaFile.h>
#include <ImfTileDescription.h>
#include <ImfVersion.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The name the library gives the stream in its messages, which wrap an inner reason in
// 'Cannot read image file "exr". ' and the like.
constexpr const char* STREAM_NAME = "exr";

// The file the caller holds, read by the library a chunk at a time into its own buffers. The
// library could take pointers into the bytes instead (a memory-mapped stream), but it trusts an
// uncompressed chunk's size and reads a whole chunk's worth from a short one: in its own buffer,
// sized for a whole chunk, that stays within memory it owns.
class ExrMemoryStream final : public Imf::IStream {
public:
    ExrMemoryStream(const uint8_t* fileBytes, uint64_t fileSize)
        : Imf::IStream(STREAM_NAME), bytes(fileBytes), size(fileSize)
    {
    }

    bool read(char c[], int n) override
    {
        // A seek may go anywhere; only reading checks where it went.
        if (n < 0 || position > size || static_cast<uint64_t>(n) > size - position)
            throw Iex::InputExc("Unexpected end of file.");
        if (n > 0)
            std::memcpy(c, bytes + position, static_cast<size_t>(n));
        position += static_cast<uint64_t>(n);
        return position < size;
    }

    uint64_t tellg() override { return position; }
    void seekg(uint64_t to) override { position = to; }

private:
    const uint8_t* bytes;
    uint64_t size;
    uint64_t position = 0;
};

// --- the file's own bytes, read without the library -------------------------------------------

// The attributes every header holds. The library's header starts out with defaults for them, so
// a file lacking one would be read with a made-up value (a 64 x 64 window, no channels).
constexpr std::string_view REQUIRED_ATTRIBUTES[] = {"channels",         "compression",        "dataWindow",
                                                    "displayWindow",    "lineOrder",          "pixelAspectRatio",
                                                    "screenWindowCenter", "screenWindowWidth"};

// The attribute types the library reads as a fixed number of bytes, whatever size the file gives.
struct FixedAttribute {
    std::string_view type;
    int64_t size;
};
constexpr FixedAttribute FIXED_ATTRIBUTES[] = {
    {"box2f", 16},    {"box2i", 16},     {"chromaticities", 32}, {"compression", 1}, {"deepImageState", 1},
    {"double", 8},    {"envmap", 1},     {"float", 4},           {"int", 4},         {"keycode", 28},
    {"lineOrder", 1}, {"m33d", 72},      {"m33f", 36},           {"m44d", 128},      {"m44f", 64},
    {"rational", 8},  {"tiledesc", 9},   {"timecode", 8},        {"v2d", 16},        {"v2f", 8},
    {"v2i", 8},       {"v3d", 24},       {"v3f", 12},            {"v3i", 12}};

// A NUL-terminated name, in place; false when the bytes end first.
bool readName(ByteReader& reader, std::string_view& name)
{
    const int64_t start = reader.position;
    while (has(reader, 1))
        if (read8(reader) == 0) {
            name = {reinterpret_cast<const char*>(reader.bytes + start), static_cast<size_t>(reader.position - 1 - start)};
            return true;
        }
    return false;
}

// Whether a channel list (each channel a name and 16 bytes, the list ended by an empty name)
// fills exactly the bytes given.
bool channelListFills(ByteReader list)
{
    for (;;) {
        std::string_view name;
        if (!readName(list, name))
            return false;
        if (name.empty())
            return !has(list, 1);
        if (!has(list, 16))
            return false;
        skip(list, 16);
    }
}

// Whether the library reads exactly the size the file gives for this attribute. It reads most
// types by their layout alone, and one that holds other than that would leave it reading the
// rest of the header from the wrong place, where a garbage size can ask it for gigabytes.
bool readAsSized(std::string_view type, const ByteReader& value)
{
    for (const FixedAttribute& fixed : FIXED_ATTRIBUTES)
        if (type == fixed.type)
            return value.size == fixed.size;
    if (type == "chlist")
        return channelListFills(value);
    if (type == "floatvector")
        return value.size % 4 == 0;
    // The library reads 4 bytes more than this type's size says.
    if (type == "idmanifest")
        return false;
    return true;  // strings, string vectors, previews and types it does not know: by their size
}

// What walking the headers found.
struct HeaderWalk {
    bool cut = false;     // the bytes end inside them
    std::string refusal;  // else what the library would misread or make up; empty when none
};

// Walks the headers: each attribute a name, a type name, a 32-bit size and the value, each header
// ended by an empty name, a multi-part file's headers by an empty header. A whole walk leaves the
// reader after them.
HeaderWalk walkHeaders(ByteReader& reader)
{
    if (!has(reader, 8))
        return {true, {}};
    skip(reader, 4);
    const bool multipart = (read32(reader) & 0x1000) != 0;
    uint32_t found = 0;
    for (bool first = true;; first = false) {
        bool empty = true;
        for (;;) {
            std::string_view name;
            std::string_view type;
            if (!readName(reader, name))
                return {true, {}};
            if (name.empty())
                break;
            empty = false;
            if (!readName(reader, type) || !has(reader, 4))
                return {true, {}};
            const int64_t length = static_cast<int32_t>(read32(reader));
            if (length >= 0 && !has(reader, length))
                return {true, {}};
            if (length < 0 || !readAsSized(type, ByteReader{reader.bytes + reader.position, length, 0}))
                return {false, "bad EXR: damaged header (" + std::string(name) + ", " + std::string(type) + " of " +
                                   std::to_string(length) + " bytes)"};
            skip(reader, length);
            for (size_t i = 0; first && i < std::size(REQUIRED_ATTRIBUTES); ++i)
                if (name == REQUIRED_ATTRIBUTES[i])
                    found |= 1u << i;
        }
        if (!multipart || empty)
            break;
    }
    for (size_t i = 0; i < std::size(REQUIRED_ATTRIBUTES); ++i)
        if ((found & 1u << i) == 0)
            return {false, "bad EXR: damaged header (no " + std::string(REQUIRED_ATTRIBUTES[i]) + ")"};
    return {};
}

// Whether the file's own bytes say that it goes on past its end: its headers, then the first
// part's offsets of the chunkCount chunks of its full-size level (the start of its table), each to
// a chunk whose leader (part, position) ends in the size of its data. The library sees the same as
// a failed read; this tells a file that was cut from one damaged inside.
bool endsEarly(const uint8_t* bytes, uint64_t size, int64_t chunkCount, bool tiled)
{
    ByteReader reader{bytes, static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX)), 0};
    const HeaderWalk headers = walkHeaders(reader);
    if (headers.cut || !headers.refusal.empty())
        return headers.cut;
    if (!has(reader, chunkCount * 8))
        return true;
    const bool multipart = (readLe32(bytes + 4) & 0x1000) != 0;
    const uint64_t leaderBytes = 4 * ((multipart ? 1u : 0u) + (tiled ? 4u : 1u) + 1u);
    for (int64_t i = 0; i < chunkCount; ++i) {
        const uint64_t low = read32(reader);
        const uint64_t offset = low | uint64_t{read32(reader)} << 32;
        if (offset >= size || size - offset < leaderBytes)
            return true;
        if (readLe32(bytes + offset + leaderBytes - 4) > size - offset - leaderBytes)
            return true;
    }
    return false;
}

// --- the first part's header ------------------------------------------------------------------

// a x b for sizes from a header (each at most LIMIT), held at LIMIT when larger: anything near it
// is refused, and a few such terms still add up within 64 bits.
constexpr int64_t LIMIT = int64_t{1} << 50;

int64_t cappedProduct(int64_t a, int64_t b)
{
    return b != 0 && a > LIMIT / b ? LIMIT : a * b;
}

// Corners inclusive as the file has them, in 64 bits so that sizes cannot overflow.
struct ExrWindow {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = -1;
    int64_t bottom = -1;
};

ExrWindow windowOf(const Imath::Box2i& box)
{
    return {box.min.x, box.min.y, box.max.x, box.max.y};
}

int64_t widthOf(const ExrWindow& window)
{
    return window.right - window.left + 1;
}

int64_t heightOf(const ExrWindow& window)
{
    return window.bottom - window.top + 1;
}

// How the picture's colour is held: R, G and B read as floats, Y alone as floats shown grey, or
// luminance and chroma (Y, RY, BY) which the library's RGBA interface turns into half RGB.
enum class ExrForm { RGB, GREY, LUMINANCE_CHROMA };

// What the first part's header says, and how it is read.
struct ExrLayout {
    ExrWindow display;  // the picture
    ExrWindow data;     // the pixels the file holds
    ExrForm form = ExrForm::RGB;
    bool alpha = false;
    bool tiled = false;
    Imf::Compression compression = Imf::NO_COMPRESSION;
    int64_t chunkWidth = 0;   // a chunk's pixels each way as the library sizes its buffers: the data
    int64_t chunkHeight = 0;  // window's width by a block of scanlines, or a whole tile
    int64_t chunkCount = 0;   // of the full-size level; 0 until the header is read
    int64_t filePixelBytes = 0;  // of every channel in the file, as stored
};

// Scanlines a chunk holds, set by the compression; 0 for one missing here, which can only be one
// newer than this table (the library's header check refuses those it does not know).
int64_t linesPerChunk(Imf::Compression compression)
{
    switch (compression) {
    case Imf::NO_COMPRESSION:
    case Imf::RLE_COMPRESSION:
    case Imf::ZIPS_COMPRESSION: return 1;
    case Imf::ZIP_COMPRESSION:
    case Imf::PXR24_COMPRESSION: return 16;
    case Imf::PIZ_COMPRESSION:
    case Imf::B44_COMPRESSION:
    case Imf::B44A_COMPRESSION:
    case Imf::DWAA_COMPRESSION: return 32;
    case Imf::DWAB_COMPRESSION: return 256;
    default: return 0;
    }
}

// Empty when the channels give a picture, else the refusal.
std::string findForm(const Imf::ChannelList& channels, ExrLayout& layout)
{
    for (Imf::ChannelList::ConstIterator it = channels.begin(); it != channels.end(); ++it) {
        // Held below 2^31, past every limit, so the sum in besideBytes stays in range.
        layout.filePixelBytes = std::min<int64_t>(layout.filePixelBytes + (it.channel().type == Imf::HALF ? 2 : 4), INT32_MAX);
        layout.alpha = layout.alpha || std::strcmp(it.name(), "A") == 0;
    }
    const auto present = [&](const char* name) { return channels.findChannel(name) != nullptr; };
    if (present("R") && present("G") && present("B"))
        layout.form = ExrForm::RGB;
    else if (!present("R") && !present("G") && !present("B") && present("Y"))
        layout.form = present("RY") || present("BY") ? ExrForm::LUMINANCE_CHROMA : ExrForm::GREY;
    else
        return "bad EXR: no R, G and B channels (nor Y)";
    static constexpr std::array<const char*, 3> RGB_CHANNELS = {"R", "G", "B"};
    static constexpr std::array<const char*, 3> LUMINANCE_CHANNELS = {"Y", "RY", "BY"};
    for (const char* name : layout.form == ExrForm::RGB ? RGB_CHANNELS : LUMINANCE_CHANNELS) {
        const Imf::Channel* channel = channels.findChannel(name);
        if (channel == nullptr)
            continue;  // chroma, in a grey picture
        // Integers are ids or counts, not radiance: refused, not converted.
        if (channel->type == Imf::UINT)
            return "bad EXR: channel " + std::string(name) + " holds integers, not radiance";
        // Chroma is stored at a lower resolution, which the library filters back up.
        if (name[1] == '\0' && (channel->xSampling != 1 || channel->ySampling != 1))
            return "bad EXR: channel " + std::string(name) + " is subsampled";
    }
    return {};
}

// Empty when the part can be read as a picture, else the refusal; chunkCount is set first, for
// telling a cut file apart.
std::string readLayout(const Imf::Header& header, ExrLayout& layout)
{
    layout.display = windowOf(header.displayWindow());
    layout.data = windowOf(header.dataWindow());
    const int64_t dataWidth = widthOf(layout.data);
    const int64_t dataHeight = heightOf(layout.data);
    layout.compression = header.compression();
    if (layout.tiled) {
        const Imf::TileDescription& tiles = header.tileDescription();
        layout.chunkWidth = tiles.xSize;
        layout.chunkHeight = tiles.ySize;
        layout.chunkCount = cappedProduct((dataWidth + layout.chunkWidth - 1) / layout.chunkWidth,
                                          (dataHeight + layout.chunkHeight - 1) / layout.chunkHeight);
    } else {
        layout.chunkWidth = dataWidth;
        layout.chunkHeight = linesPerChunk(layout.compression);
        if (layout.chunkHeight == 0)
            return "bad EXR: unknown compression";
        layout.chunkCount = (dataHeight + layout.chunkHeight - 1) / layout.chunkHeight;
    }
    return findForm(header.channels(), layout);
}

// Rows of the data window read at once: one chunk's (the library decodes a chunk whole), fewer
// where the data window is shorter.
int64_t bandRowsOf(const ExrLayout& layout)
{
    return std::min(layout.chunkHeight, heightOf(layout.data));
}

// The library holds a chunk as read, and its decoders up to 2.3 times its decoded size more, with
// PIZ's Huffman tables under 1 MiB beside (measured on every compression, scanlines and tiles,
// half and float).
constexpr int64_t LIBRARY_CHUNK_COPIES = 4;
constexpr int64_t LIBRARY_FIXED_BYTES = int64_t{1} << 20;

// What the read holds beside the picture, at most, for the size limits: the band (12 bytes a
// pixel as RGB floats, 4 as grey, 8 as the library's half RGBA), the library's buffers for one
// chunk, its tables, and for tiles the row of tiles it keeps as floats.
int64_t besideBytes(const ExrLayout& layout)
{
    const int64_t dataWidth = widthOf(layout.data);
    const int64_t bandPixelBytes = layout.form == ExrForm::RGB ? 12 : layout.form == ExrForm::GREY ? 4 : 8;
    const int64_t band = cappedProduct(cappedProduct(dataWidth, bandRowsOf(layout)), bandPixelBytes);
    // DWAA and DWAB size their buffers by the data window's width, even for a tile.
    const bool dwa = layout.compression == Imf::DWAA_COMPRESSION || layout.compression == Imf::DWAB_COMPRESSION;
    const int64_t decodedChunk = cappedProduct(
        cappedProduct(dwa ? dataWidth : layout.chunkWidth, layout.chunkHeight), layout.filePixelBytes);
    const int64_t library = cappedProduct(decodedChunk, LIBRARY_CHUNK_COPIES) + LIBRARY_FIXED_BYTES;
    // The offset of every chunk of the full-size level, and for scanlines the size and place of
    // each row in a chunk.
    const int64_t tables = cappedProduct(layout.chunkCount, 8) + (layout.tiled ? 0 : cappedProduct(heightOf(layout.data), 16));
    const int64_t tileRow = layout.tiled ? cappedProduct(cappedProduct(dataWidth, layout.chunkHeight), 12) : 0;
    // Luminance and chroma are filtered over 32 rows of half RGBA.
    const int64_t filter = layout.form == ExrForm::LUMINANCE_CHROMA ? cappedProduct(dataWidth, 32 * 8) : 0;
    return std::min(band + library + tables + tileRow + filter, LIMIT);
}

// --- pixels -----------------------------------------------------------------------------------

// Rows top to bottom (file y) of a band that starts at the data window's row bandTop, into the
// picture where they meet the display window; radiance(pixel, channel) reads the band's pixel
// that many pixels from its start.
template <typename Radiance>
void toneMapBand(const ExrLayout& layout, int64_t bandTop, int64_t top, int64_t bottom, double exposure,
                 Picture& picture, Radiance radiance)
{
    const int64_t left = std::max(layout.display.left, layout.data.left);
    const int64_t right = std::min(layout.display.right, layout.data.right);
    for (int64_t y = top; y <= bottom; ++y) {
        const int64_t bandRow = (y - bandTop) * widthOf(layout.data);
        uint8_t* out = picture.rgb.data() + ((y - layout.display.top) * picture.width + left - layout.display.left) * 3;
        for (int64_t x = left; x <= right; ++x, out += 3)
            for (int32_t c = 0; c < 3; ++c)
                out[c] = toneMapped(radiance(bandRow + x - layout.data.left, c), exposure);
    }
}

// The band's first row for file row y: bands start on chunk boundaries, counted from the data
// window's top, so no chunk is decoded twice.
int64_t bandTopOf(const ExrLayout& layout, int64_t y)
{
    return layout.data.top + (y - layout.data.top) / layout.chunkHeight * layout.chunkHeight;
}

// Reads the rows of the data window that the display window shows, a band at a time. readBand
// (top, bottom) has the library write rows top to bottom, each the data window's whole width,
// into a band of bandRowsOf(layout) rows; toneMap(bandTop, top, bottom) takes them from there.
template <typename ReadBand, typename ToneMap>
void readShownRows(const ExrLayout& layout, ReadBand readBand, ToneMap toneMap)
{
    const int64_t top = std::max(layout.display.top, layout.data.top);
    const int64_t bottom = std::min(layout.display.bottom, layout.data.bottom);
    if (std::max(layout.display.left, layout.data.left) > std::min(layout.display.right, layout.data.right))
        return;  // no column of the data is shown
    for (int64_t y = top; y <= bottom;) {
        const int64_t bandTop = bandTopOf(layout, y);
        const int64_t last = std::min(bottom, bandTop + bandRowsOf(layout) - 1);
        readBand(bandTop, y, last);
        toneMap(bandTop, y, last);
        y = last + 1;
    }
}

// The address the library takes for pixel (0, 0) when the band's first pixel, (left, top) in
// file coordinates, is at first: it adds x and y times the strides itself, so this lies outside
// the band, possibly below address 0, and is found by integer arithmetic, which wraps.
Imf::Rgba* rgbaOrigin(Imf::Rgba* first, int64_t left, int64_t top, int64_t rowPixels)
{
    const uint64_t offset = static_cast<uint64_t>(left + top * rowPixels) * sizeof(Imf::Rgba);
    return reinterpret_cast<Imf::Rgba*>(reinterpret_cast<uintptr_t>(first) - offset);
}

void decodeFloats(Imf::IStream& stream, const ExrLayout& layout, double exposure, Picture& picture)
{
    Imf::InputFile file(stream);
    const int64_t dataWidth = widthOf(layout.data);
    const bool grey = layout.form == ExrForm::GREY;
    const size_t pixelFloats = grey ? 1 : 3;
    std::vector<float> band(static_cast<size_t>(dataWidth * bandRowsOf(layout)) * pixelFloats);
    const auto readBand = [&](int64_t bandTop, int64_t top, int64_t bottom) {
        Imf::FrameBuffer frame;
        for (size_t c = 0; c < pixelFloats; ++c)
            frame.insert(grey ? "Y" : std::string(1, "RGB"[c]),
                         Imf::Slice::Make(Imf::FLOAT, band.data() + c,
                                          Imath::V2i(static_cast<int>(layout.data.left), static_cast<int>(bandTop)),
                                          dataWidth, bandRowsOf(layout), pixelFloats * sizeof(float),
                                          static_cast<size_t>(dataWidth) * pixelFloats * sizeof(float)));
        file.setFrameBuffer(frame);
        file.readPixels(static_cast<int>(top), static_cast<int>(bottom));
    };
    const auto toneMap = [&](int64_t bandTop, int64_t top, int64_t bottom) {
        toneMapBand(layout, bandTop, top, bottom, exposure, picture, [&](int64_t pixel, int32_t c) {
            return band[static_cast<size_t>(pixel) * pixelFloats + (grey ? 0 : static_cast<size_t>(c))];
        });
    };
    readShownRows(layout, readBand, toneMap);
}

void decodeLuminanceChroma(Imf::IStream& stream, const ExrLayout& layout, double exposure, Picture& picture)
{
    Imf::RgbaInputFile file(stream);
    const int64_t dataWidth = widthOf(layout.data);
    std::vector<Imf::Rgba> band(static_cast<size_t>(dataWidth * bandRowsOf(layout)));
    const auto readBand = [&](int64_t bandTop, int64_t top, int64_t bottom) {
        file.setFrameBuffer(rgbaOrigin(band.data(), layout.data.left, bandTop, dataWidth), 1,
                            static_cast<size_t>(dataWidth));
        file.readPixels(static_cast<int>(top), static_cast<int>(bottom));
    };
    const auto toneMap = [&](int64_t bandTop, int64_t top, int64_t bottom) {
        toneMapBand(layout, bandTop, top, bottom, exposure, picture, [&](int64_t pixel, int32_t c) {
            const Imf::Rgba& rgba = band[static_cast<size_t>(pixel)];
            return static_cast<float>(c == 0 ? rgba.r : c == 1 ? rgba.g : rgba.b);
        });
    };
    readShownRows(layout, readBand, toneMap);
}

// --- the read ---------------------------------------------------------------------------------

// The first part's picture: empty on success with it in result, else the refusal; the library's
// exceptions pass through. layout and the file's size in result are filled in as they become known.
std::string decodePicture(const uint8_t* bytes, size_t size, const ReadOptions& options, ExrLayout& layout,
                          PictureRead& result)
{
    // Every header is checked to lie within the file, as the library will read it, before the
    // library reads one: it sizes a string's value by the size the file gives.
    ByteReader reader{bytes, static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX)), 0};
    const HeaderWalk headers = walkHeaders(reader);
    if (headers.cut)
        return "cut short";
    if (!headers.refusal.empty())
        return headers.refusal;

    ExrMemoryStream stream(bytes, size);
    int version = static_cast<int>(readLe32(bytes + 4));  // readFrom takes it by reference
    stream.seekg(8);
    Imf::Header header;
    header.readFrom(stream, version);
    const bool multipart = Imf::isMultiPart(version);
    if (multipart ? header.hasType() && Imf::isDeepData(header.type()) : Imf::isNonImage(version))
        return "bad EXR: deep data";
    layout.tiled = multipart ? header.hasType() && header.type() == Imf::TILEDIMAGE : Imf::isTiled(version);
    header.sanityCheck(layout.tiled, multipart);

    const std::string unusable = readLayout(header, layout);
    const int64_t width = widthOf(layout.display);
    const int64_t height = heightOf(layout.display);
    result.fileWidth = static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
    result.fileHeight = static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX));
    if (!unusable.empty())
        return unusable;
    const std::string tooLarge = sizeRefusal(width, height, 3, options, besideBytes(layout));
    if (!tooLarge.empty())
        return tooLarge;

    // Black where the data window leaves the display window uncovered.
    Picture picture = makePicture(static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
    stream.seekg(0);
    if (layout.form == ExrForm::LUMINANCE_CHROMA)
        decodeLuminanceChroma(stream, layout, options.exposure, picture);
    else
        decodeFloats(stream, layout, options.exposure, picture);
    result.picture = std::move(picture);
    return {};
}

// What the library threw, as the reader's error: "cut short" when the file's own bytes say it
// goes on past its end, else the library's innermost reason on one line.
std::string libraryRefusal(const char* what, const uint8_t* bytes, size_t size, const ExrLayout& layout)
{
    if (endsEarly(bytes, size, layout.chunkCount, layout.tiled))
        return "cut short";
    std::string reason(what);
    reason = reason.substr(0, reason.find_first_of("\r\n"));
    const std::string wrapped = std::string("\"") + STREAM_NAME + "\". ";
    const size_t inner = reason.rfind(wrapped);
    if (inner != std::string::npos)
        reason.erase(0, inner + wrapped.size());
    // A decoding task's exception reaches the caller as its text.
    if (reason == std::bad_alloc().what())
        return "out of memory";
    return "bad EXR: " + (reason.empty() ? std::string("the library failed") : reason);
}

// readExr but for running out of memory, which is left to it: the library's exceptions become
// refusals.
PictureRead decodeOrRefuse(const uint8_t* bytes, size_t size, const ReadOptions& options, PictureRead& result)
{
    ExrLayout layout;
    try {
        const std::string refusal = decodePicture(bytes, size, options, layout, result);
        if (!refusal.empty())
            return failed(std::move(result), refusal);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return failed(std::move(result), libraryRefusal(error.what(), bytes, size, layout));
    } catch (...) {
        return failed(std::move(result), libraryRefusal("", bytes, size, layout));
    }
    result.notes |= NOTE_TONE_MAPPED;
    if (layout.alpha)
        result.notes |= NOTE_ALPHA_DROPPED;
    return std::move(result);
}

}  // namespace

PictureRead readExr(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    try {
        return decodeOrRefuse(bytes, size, options, result);
    } catch (const std::bad_alloc&) {
        return failed(std::move(result), "out of memory");
    }
}
