#include "texture/face_image.h"

#include "platform/bmp.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The height's sign only says the row order; 64-bit so that the most negative height negates.
int64_t pictureHeight(const BmpDetails& details)
{
    return std::llabs(static_cast<long long>(details.height));
}

std::string sizeText(const BmpDetails& details)
{
    const std::string bits = details.bitsPerPixel == 1 ? " bit" : " bits";
    return std::to_string(details.width) + " x " + std::to_string(pictureHeight(details)) + ", " +
           std::to_string(details.bitsPerPixel) + bits;
}

std::string fitText(const BmpDetails& details)
{
    std::string text;
    if (details.width > FACE_SIZE || pictureHeight(details) > FACE_SIZE)
        text += ", cropped";
    if (details.width < FACE_SIZE || pictureHeight(details) < FACE_SIZE)
        text += ", partial";
    return text;
}

// The decoder names the first row in file order not loaded whole; the rows after it in file order
// are missing with it, above it in a bottom-up file and below it in a top-down one.
void findMissingRows(FaceLoadReport& report, const BmpDetails& details)
{
    if (details.dataEndsAtRow < 0)
        return;
    const bool topDown = details.height < 0;
    report.firstMissingRow = topDown ? details.dataEndsAtRow : 0;
    report.lastMissingRow = topDown ? pictureHeight(details) - 1 : details.dataEndsAtRow;
}

std::string missingRowsText(const FaceLoadReport& report)
{
    if (report.firstMissingRow == report.lastMissingRow)
        return "row " + std::to_string(report.firstMissingRow) + " from the top is missing";
    return "rows " + std::to_string(report.firstMissingRow) + "-" + std::to_string(report.lastMissingRow) +
           " from the top are missing";
}

std::string describeLoad(int32_t result, const FaceLoadReport& report, const BmpDetails& details, const char* fileName)
{
    switch (result) {
    case BMP_OK:
        return "ok " + sizeText(details) + fitText(details);
    case BMP_CANNOT_OPEN: {
        std::error_code error;
        return std::filesystem::exists(fileName, error) ? "magenta: cannot open" : "magenta: missing";
    }
    case BMP_NOT_BMP:
        return "magenta: not a BMP";
    case BMP_UNSUPPORTED:
        return "magenta: unsupported: " + (details.unsupportedForm.empty() ? std::string("unknown form") : details.unsupportedForm);
    case BMP_DATA_ENDS_EARLY:
        // Missing rows below the face's last row leave nothing magenta on it.
        if (report.firstMissingRow >= FACE_SIZE)
            return "ok " + sizeText(details) + fitText(details) + ", " + missingRowsText(report);
        return "magenta: " + missingRowsText(report) + " (" + sizeText(details) + ")";
    default:
        return "magenta: load result " + std::to_string(result);
    }
}

}  // namespace

FaceLoadReport loadFaceImage(ImageBuffer* faceImage, const char* fileName)
{
    // A file that does not load leaves the image as made, which is how a missing face shows.
    BmpDetails details;
    const int32_t result = loadBmp(faceImage, fileName, &details);
    FaceLoadReport report;
    findMissingRows(report, details);
    report.status = describeLoad(result, report, details, fileName);
    report.whole = result == BMP_OK && details.width == FACE_SIZE && pictureHeight(details) == FACE_SIZE;
    return report;
}
