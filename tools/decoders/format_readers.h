#pragma once
// Inside the decoders room: one reader per format, each in its own file, and what they share
// (the size limits, notes, a failed result). Each reader is a row of the table of formats
// (picture_formats.cpp), through which picture_read.cpp picks it by the bytes' signature; nothing
// outside this room includes this header.
#include "decoders/picture_read.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Each takes the whole file, whose signature the dispatch has already matched.
PictureRead readPng(const uint8_t* bytes, size_t size, const ReadOptions& options);
PictureRead readJpeg(const uint8_t* bytes, size_t size, const ReadOptions& options);
PictureRead readTga(const uint8_t* bytes, size_t size, const ReadOptions& options);
PictureRead readHdr(const uint8_t* bytes, size_t size, const ReadOptions& options);
PictureRead readBmp(const uint8_t* bytes, size_t size, const ReadOptions& options);
PictureRead readExr(const uint8_t* bytes, size_t size, const ReadOptions& options);
PictureRead readWebp(const uint8_t* bytes, size_t size, const ReadOptions& options);
// PPM and PGM, one reader for both.
PictureRead readPnm(const uint8_t* bytes, size_t size, const ReadOptions& options);

// Signatures whose test is its format's own knowledge: "P6" or "P5" then netpbm's whitespace.
bool isPpm(const uint8_t* bytes, size_t size);
bool isPgm(const uint8_t* bytes, size_t size);

// "1 GiB", "64 MiB", "767 bytes".
std::string sizeText(int64_t bytes);
// The limits, from the header alone, for a reader holding bytesPerPixel per pixel of the whole
// picture and besideBytes more (below 2^62): empty when it may be decoded, else the refusal.
std::string sizeRefusal(int64_t width, int64_t height, int64_t bytesPerPixel, const ReadOptions& options,
                        int64_t besideBytes = 0);
// result with no picture, no notes and this error; the file's size is kept.
PictureRead failed(PictureRead result, std::string error);
