// Binary PPM (P6): a text header, then the picture's own bytes, 8 bits a sample.
#include "picture/writers.h"

#include "picture/file_writing.h"

bool writePpm(const Picture& picture, const std::string& path, const WriteSettings&)
{
    const std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), picture.rgb.begin(), picture.rgb.end());
    return writeWholeFile(path, bytes);
}
