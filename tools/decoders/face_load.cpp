/*
 * Loads one face file through the viewer's own image loader into a FACE_SIZE square image, then
 * copies it pixel by pixel into a plain picture, keeping the low 24 bits of each pixel. The
 * loader's whole flag and status travel with that picture. statusLine sets a face's name, file
 * name and status in columns whose widths come from the SKY_FACES table.
 */
#include "decoders/face_load.h"

#include "platform/image.h"
#include "sky/cube.h"

#include <algorithm>
#include <cstring>

FaceLoad loadFace(const std::string& path)
{
    FaceLoad load;
    ImageBuffer* image = createImageWithPixelSize(FACE_SIZE, FACE_SIZE, 4);
    // When the image cannot be made, the picture is one flat fill (IMAGE_FILL_4's low 24 bits) and
    // whole stays false.
    if (image == nullptr) {
        load.picture = makePicture(FACE_SIZE, FACE_SIZE, IMAGE_FILL_4 & 0xFFFFFF);
        load.status = "magenta: out of memory";
        return load;
    }
    const FaceLoadReport report = loadFaceImage(image, path.c_str());
    load.whole = report.whole;
    load.status = report.status;
    load.picture = makePicture(FACE_SIZE, FACE_SIZE, 0);
    const ImageLayout layout = imageLayout(image);
    // Each pixel is read at its integer position given as float coordinates.
    for (int32_t y = 0; y < FACE_SIZE; ++y)
        for (int32_t x = 0; x < FACE_SIZE; ++x)
            setPictureAt(load.picture, x, y, readPixel(layout, static_cast<float>(x), static_cast<float>(y)) & 0xFFFFFF);
    destroyImage(image);
    return load;
}

std::string statusLine(const std::string& faceName, const std::string& fileName, const std::string& status)
{
    size_t nameWidth = 0;
    size_t fileWidth = 0;
    // Widths come from every face in the table, not from the names passed in, so every line of a
    // listing shares the same columns.
    for (const SkyFaceName& face : SKY_FACES) {
        nameWidth = std::max(nameWidth, std::strlen(face.name));
        fileWidth = std::max(fileWidth, std::strlen(face.fileName));
    }
    const auto padded = [](const std::string& text, size_t width) {
        return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
    };
    // Names get one column more than the longest, as the tool has always printed them.
    return padded(faceName, nameWidth + 1) + " " + padded(fileName, fileWidth) + "  " + status;
}
