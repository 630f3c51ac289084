#pragma once
// OpenEXR and WebP files made in memory for the picture reader's tests, fuzz seeds and import
// tests: EXR through the library's own C++ writer (half or float channels, scanline or tiled,
// any compression), WebP through libwebp's encoder (lossless or lossy, RGB or RGBA). Kept apart
// from picture_writers.h so that only what writes these formats links their libraries.
#include "picture/picture.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfTiledOutputFile.h>
#include <half.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

struct ExrFixture {
    int32_t width = 0;
    int32_t height = 0;
    std::string channels = "RGB";  // one letter a channel: "RGB", "RGBA", "Y"
    bool half = true;              // 16-bit half floats, else 32-bit floats
    bool tiled = false;            // tiles of tileSide square (one level), else scanlines
    int32_t tileSide = 16;
    Imf::Compression compression = Imf::ZIP_COMPRESSION;
    std::vector<float> values;     // width x height x channels.size(), top row first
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

}  // namespace picturewriters

// The whole file; the library throws on a record it refuses.
inline std::vector<uint8_t> encodeExr(const ExrFixture& fixture)
{
    const size_t channelCount = fixture.channels.size();
    const size_t pixels = static_cast<size_t>(fixture.width) * static_cast<size_t>(fixture.height);
    Imf::Header header(fixture.width, fixture.height);
    header.compression() = fixture.compression;
    const Imf::PixelType type = fixture.half ? Imf::HALF : Imf::FLOAT;
    if (fixture.tiled)
        header.setTileDescription(Imf::TileDescription(static_cast<unsigned>(fixture.tileSide),
                                                        static_cast<unsigned>(fixture.tileSide), Imf::ONE_LEVEL));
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
        char* base = fixture.half ? reinterpret_cast<char*>(halves[c].data()) : reinterpret_cast<char*>(floats[c].data());
        const size_t element = fixture.half ? sizeof(half) : sizeof(float);
        frame.insert(name, Imf::Slice(type, base, element, element * static_cast<size_t>(fixture.width)));
    }
    picturewriters::ExrMemoryStream stream;
    if (fixture.tiled) {
        Imf::TiledOutputFile file(stream, header);
        file.setFrameBuffer(frame);
        file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
    } else {
        Imf::OutputFile file(stream, header);
        file.setFrameBuffer(frame);
        file.writePixels(fixture.height);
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
