#pragma once
// Picture files in the formats sky boxes come in, written from a Picture for import tests and
// benchmarks: JPEG through libjpeg (picture_writers.h), uncompressed TGA (stored bottom row first, as most tools
// write it) and run-length Radiance HDR by hand. PNG and BMP have the face tool's own writers.
#include "picture/picture.h"
#include "support/picture_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline bool writeAllBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// JPEG bytes at quality (1..100), 4:4:4 so colour edges stay sharp.
inline std::vector<uint8_t> encodeJpeg(const Picture& picture, int quality)
{
    return encodeJpeg(picture.rgb, picture.width, picture.height, JCS_RGB, JpegSampling::FULL, quality, false, true);
}

inline bool writeJpeg(const Picture& picture, const std::string& path, int quality = 95)
{
    const std::vector<uint8_t> bytes = encodeJpeg(picture, quality);
    return !bytes.empty() && writeAllBytes(path, bytes);
}

// 24-bit uncompressed TGA, bottom row first.
inline bool writeTga(const Picture& picture, const std::string& path)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;  // true colour, uncompressed
    bytes[12] = static_cast<uint8_t>(picture.width);
    bytes[13] = static_cast<uint8_t>(picture.width >> 8);
    bytes[14] = static_cast<uint8_t>(picture.height);
    bytes[15] = static_cast<uint8_t>(picture.height >> 8);
    bytes[16] = 24;
    for (int32_t y = picture.height - 1; y >= 0; --y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t rgb = pictureAt(picture, x, y);
            bytes.push_back(static_cast<uint8_t>(rgb));
            bytes.push_back(static_cast<uint8_t>(rgb >> 8));
            bytes.push_back(static_cast<uint8_t>(rgb >> 16));
        }
    return writeAllBytes(path, bytes);
}

// The radiance that tone-maps to level (0..255) at exposure 0: undoes the sRGB curve, then
// 1 - e^-x. Level 255 would need infinity; 12 comes within a level of it.
inline double radianceFor(uint8_t level)
{
    const double encoded = level / 255.0;
    const double linear = encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
    return std::min(12.0, -std::log1p(-std::min(linear, 0.999999)));
}

// Radiance HDR whose radiances tone-map back to the picture's levels, each scanline run-length
// coded per channel with literal runs only.
inline bool writeHdr(const Picture& picture, const std::string& path)
{
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(picture.height) + " +X " +
                               std::to_string(picture.width) + "\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    std::vector<uint8_t> channels[4];
    for (int32_t y = 0; y < picture.height; ++y) {
        for (std::vector<uint8_t>& channel : channels)
            channel.clear();
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t rgb = pictureAt(picture, x, y);
            const double value[3] = {radianceFor(static_cast<uint8_t>(rgb >> 16)), radianceFor(static_cast<uint8_t>(rgb >> 8)),
                                     radianceFor(static_cast<uint8_t>(rgb))};
            const double largest = std::max({value[0], value[1], value[2]});
            int exponent = 0;
            if (largest > 1e-32)
                std::frexp(largest, &exponent);
            for (int c = 0; c < 3; ++c)
                channels[c].push_back(largest > 1e-32 ? static_cast<uint8_t>(std::min(255.0, std::ldexp(value[c], 8 - exponent) + 0.5)) : 0);
            channels[3].push_back(largest > 1e-32 ? static_cast<uint8_t>(exponent + 128) : 0);
        }
        bytes.insert(bytes.end(), {2, 2, static_cast<uint8_t>(picture.width >> 8), static_cast<uint8_t>(picture.width)});
        for (const std::vector<uint8_t>& channel : channels)
            for (size_t at = 0; at < channel.size(); at += 128) {
                const size_t run = std::min<size_t>(128, channel.size() - at);
                bytes.push_back(static_cast<uint8_t>(run));
                bytes.insert(bytes.end(), channel.begin() + static_cast<std::ptrdiff_t>(at), channel.begin() + static_cast<std::ptrdiff_t>(at + run));
            }
    }
    return writeAllBytes(path, bytes);
}
