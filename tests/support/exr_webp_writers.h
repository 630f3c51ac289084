#pragma once
// OpenEXR and WebP files made in memory for the picture reader's tests, fuzz seeds and import
// tests: EXR through the library's own C++ writer (half or float channels, scanline or tiled,
// any compression, any data and display windows, luminance and chroma, a second part), WebP through libwebp's encoder (lossless or lossy, RGB or RGBA). Kept apart
// from picture_writers.h so that only what writes these formats links their libraries.
#include "picture/picture.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfRgbaFile.h>
#include <ImfTiledOutputFile.h>
#include <ImfTiledOutputPart.h>
#include <half.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

struct ExrFixture {
    int32_t width = 0;             // of the data window
    int32_t height = 0;
    std::string channels = "RGB";  // one letter a channel: "RGB", "RGBA", "Y"
    bool half = true;              // 16-bit half floats, else 32-bit floats
    bool tiled = false;            // tiles of tileSide square, else scanlines
    int32_t tileSide = 16;
    Imf::Compression compression = Imf::ZIP_COMPRESSION;
    std::vector<float> values{};   // width x height x channels.size(), top row first
    // The data window's top-left corner, and the display window's corner and size (the data
    // window's size when 0).
    int32_t left = 0;
    int32_t top = 0;
    int32_t displayLeft = 0;
    int32_t displayTop = 0;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    // "RGB" or "RGBA" values stored as luminance and chroma (Y, RY, BY and A, chroma at half
    // resolution each way) by the library's RGBA writer, half only, scanlines only.
    bool luminanceChroma = false;
    // A multi-part file, whose second part, after this one, holds the same windows black.
    bool multipart = false;
    // Tiles of one level, or smaller levels after the full-size one, all black.
    Imf::LevelMode levels = Imf::ONE_LEVEL;
};

namespace picturewriters {

// The library writes through a stream; this one grows a vector and may seek back into it (the
// chunk offset table is filled in last).
class ExrMemoryStream : public Imf::OStream {
public:
    ExrMemoryStream() : Imf::OStream("memory") {}
    void write(const char c[], int n) override
    {
        const size_t end = at + static_cast<size_t>(n);
        if (bytes.size() < end)
            bytes.resize(end);
        std::memcpy(bytes.data() + at, c, static_cast<size_t>(n));
        at = end;
    }
    uint64_t tellp() override { return at; }
    void seekp(uint64_t position) override { at = static_cast<size_t>(position); }

    std::vector<uint8_t> bytes;
    size_t at = 0;
};

inline Imf::Header exrHeader(const ExrFixture& fixture)
{
    const int32_t displayWidth = fixture.displayWidth > 0 ? fixture.displayWidth : fixture.width;
    const int32_t displayHeight = fixture.displayHeight > 0 ? fixture.displayHeight : fixture.height;
    const Imath::Box2i display(Imath::V2i(fixture.displayLeft, fixture.displayTop),
                               Imath::V2i(fixture.displayLeft + displayWidth - 1, fixture.displayTop + displayHeight - 1));
    const Imath::Box2i data(Imath::V2i(fixture.left, fixture.top),
                            Imath::V2i(fixture.left + fixture.width - 1, fixture.top + fixture.height - 1));
    Imf::Header header(display, data);
    header.compression() = fixture.compression;
    if (fixture.tiled)
        header.setTileDescription(Imf::TileDescription(static_cast<unsigned>(fixture.tileSide),
                                                        static_cast<unsigned>(fixture.tileSide), fixture.levels));
    return header;
}

// Pixels and windows through the library's RGBA writer, which stores luminance and chroma.
inline std::vector<uint8_t> encodeLuminanceChroma(const ExrFixture& fixture)
{
    const bool alpha = fixture.channels.size() == 4;
    std::vector<Imf::Rgba> pixels(static_cast<size_t>(fixture.width) * static_cast<size_t>(fixture.height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const float* value = fixture.values.data() + i * fixture.channels.size();
        pixels[i] = Imf::Rgba(value[0], value[1], value[2], alpha ? value[3] : 1.0f);
    }
    ExrMemoryStream stream;
    {
        // The file fills in its chunk offsets as it closes.
        Imf::RgbaOutputFile file(stream, exrHeader(fixture), alpha ? Imf::WRITE_YCA : Imf::WRITE_YC);
        // The writer takes the address of pixel (0, 0), which lies outside the buffer when the
        // data window does not start there; it adds the coordinates back itself.
        const int64_t origin = int64_t{fixture.left} + int64_t{fixture.top} * fixture.width;
        file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(reinterpret_cast<uintptr_t>(pixels.data()) -
                                                         static_cast<uint64_t>(origin) * sizeof(Imf::Rgba)),
                            1, static_cast<size_t>(fixture.width));
        file.writePixels(fixture.height);
    }
    return stream.bytes;
}

template <typename File>
void writeExrPixels(File& file, const Imf::FrameBuffer& frame, const ExrFixture& fixture)
{
    if constexpr (requires { file.numXLevels(); }) {
        for (int ly = 0; ly < file.numYLevels(); ++ly)
            for (int lx = 0; lx < file.numXLevels(); ++lx)
                if (file.isValidLevel(lx, ly)) {
                    file.setFrameBuffer(lx == 0 && ly == 0 ? frame : Imf::FrameBuffer());
                    file.writeTiles(0, file.numXTiles(lx) - 1, 0, file.numYTiles(ly) - 1, lx, ly);
                }
    } else {
        file.setFrameBuffer(frame);
        file.writePixels(fixture.height);
    }
}

}  // namespace picturewriters

// The whole file; the library throws on a record it refuses.
inline std::vector<uint8_t> encodeExr(const ExrFixture& fixture)
{
    if (fixture.luminanceChroma)
        return picturewriters::encodeLuminanceChroma(fixture);
    const size_t channelCount = fixture.channels.size();
    const size_t pixels = static_cast<size_t>(fixture.width) * static_cast<size_t>(fixture.height);
    Imf::Header header = picturewriters::exrHeader(fixture);
    const Imf::PixelType type = fixture.half ? Imf::HALF : Imf::FLOAT;
    // One plane a channel, in the type the file stores.
    std::vector<std::vector<half>> halves(channelCount, std::vector<half>(pixels));
    std::vector<std::vector<float>> floats(channelCount, std::vector<float>(pixels));
    Imf::FrameBuffer frame;
    for (size_t c = 0; c < channelCount; ++c) {
        const std::string name(1, fixture.channels[c]);
        header.channels().insert(name, Imf::Channel(type));
        for (size_t i = 0; i < pixels; ++i) {
            floats[c][i] = fixture.values[i * channelCount + c];
            halves[c][i] = half(floats[c][i]);
        }
        const void* plane = fixture.half ? static_cast<const void*>(halves[c].data()) : floats[c].data();
        const size_t element = fixture.half ? sizeof(half) : sizeof(float);
        frame.insert(name, Imf::Slice::Make(type, plane, header.dataWindow(), element, element * static_cast<size_t>(fixture.width)));
    }
    picturewriters::ExrMemoryStream stream;
    if (fixture.multipart) {
        Imf::Header parts[2] = {header, header};
        const std::string& kind = fixture.tiled ? Imf::TILEDIMAGE : Imf::SCANLINEIMAGE;
        parts[0].setName("first");
        parts[1].setName("second");
        parts[0].setType(kind);
        parts[1].setType(kind);
        Imf::MultiPartOutputFile file(stream, parts, 2);
        // The second part has no slices: the library writes zeros.
        if (fixture.tiled) {
            Imf::TiledOutputPart first(file, 0);
            Imf::TiledOutputPart second(file, 1);
            picturewriters::writeExrPixels(first, frame, fixture);
            picturewriters::writeExrPixels(second, Imf::FrameBuffer(), fixture);
        } else {
            Imf::OutputPart first(file, 0);
            Imf::OutputPart second(file, 1);
            picturewriters::writeExrPixels(first, frame, fixture);
            picturewriters::writeExrPixels(second, Imf::FrameBuffer(), fixture);
        }
    } else if (fixture.tiled) {
        Imf::TiledOutputFile file(stream, header);
        picturewriters::writeExrPixels(file, frame, fixture);
    } else {
        Imf::OutputFile file(stream, header);
        picturewriters::writeExrPixels(file, frame, fixture);
    }
    return stream.bytes;
}

// A WebP of packed RGB (3 bytes a pixel) or RGBA (4); quality is ignored when lossless. Empty if
// libwebp refused.
inline std::vector<uint8_t> encodeWebp(std::span<const uint8_t> pixels, int32_t width, int32_t height, bool alpha,
                                       bool lossless, float quality = 90.0f)
{
    const int stride = width * (alpha ? 4 : 3);
    uint8_t* encoded = nullptr;
    size_t size = 0;
    if (lossless)
        size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, stride, &encoded)
                     : WebPEncodeLosslessRGB(pixels.data(), width, height, stride, &encoded);
    else
        size = alpha ? WebPEncodeRGBA(pixels.data(), width, height, stride, quality, &encoded)
                     : WebPEncodeRGB(pixels.data(), width, height, stride, quality, &encoded);
    std::vector<uint8_t> out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

inline std::vector<uint8_t> encodeWebp(const Picture& picture, bool lossless)
{
    return encodeWebp(picture.rgb, picture.width, picture.height, false, lossless);
}
