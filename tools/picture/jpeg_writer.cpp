// JPEG through libjpeg-turbo's libjpeg interface, compressed into memory and then written whole, so
// a picture libjpeg refuses leaves no file. libjpeg's errors come back here by longjmp, never exit().
#include "picture/writers.h"

#include "picture/file_writing.h"

// libjpeg's headers need size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

static_assert(JPEG_MAX_SIDE == JPEG_MAX_DIMENSION);

namespace {

// From this quality up, colour keeps every pixel (4:4:4): a sky's thin lines (a horizon, a lit
// cloud edge, a star) would bleed their colour over two pixels at 4:2:0.
constexpr int FULL_CHROMA_QUALITY = 90;

// Everything libjpeg's callbacks touch; nothing with a destructor, as longjmp skips them. Each
// manager comes first in its record: libjpeg hands back a pointer to it.
struct JpegWriteErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct VectorDestination {
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* out;  // lives in writeJpeg's frame, outside the setjmp
    JOCTET chunk[16384];
};

[[noreturn]] void jpegWriteFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegWriteErrors*>(info->err)->jump, 1);
}

VectorDestination& destinationOf(j_compress_ptr info)
{
    return *reinterpret_cast<VectorDestination*>(info->dest);
}

void startChunk(j_compress_ptr info)
{
    VectorDestination& destination = destinationOf(info);
    destination.manager.next_output_byte = destination.chunk;
    destination.manager.free_in_buffer = sizeof destination.chunk;
}

// The first count bytes of the chunk onto the output. A failed allocation goes back through
// libjpeg's error exit, as its own do: an exception must not cross libjpeg's C frames.
void keepChunk(j_compress_ptr info, size_t count)
{
    VectorDestination& destination = destinationOf(info);
    bool kept = true;
    try {
        destination.out->insert(destination.out->end(), destination.chunk, destination.chunk + count);
    } catch (const std::bad_alloc&) {
        kept = false;
    }
    if (!kept) {
        info->err->msg_code = JERR_OUT_OF_MEMORY;
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
}

boolean chunkFull(j_compress_ptr info)
{
    keepChunk(info, sizeof destinationOf(info).chunk);
    startChunk(info);
    return TRUE;
}

void lastChunk(j_compress_ptr info)
{
    keepChunk(info, sizeof destinationOf(info).chunk - destinationOf(info).manager.free_in_buffer);
}

// The libjpeg calls under setjmp; whatever has a destructor lives in the caller. Huffman tables
// stay the standard ones: optimising them takes a second pass over every coefficient of the
// picture held in memory, about 6 bytes a pixel, for a file a few per cent smaller.
bool compress(jpeg_compress_struct& info, JpegWriteErrors& errors, VectorDestination& destination,
              const Picture& picture, int quality)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_compress(&info);
    destination.manager.init_destination = startChunk;
    destination.manager.empty_output_buffer = chunkFull;
    destination.manager.term_destination = lastChunk;
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    const int chromaStep = quality >= FULL_CHROMA_QUALITY ? 1 : 2;
    info.comp_info[0].h_samp_factor = chromaStep;  // luma's factors over chroma's 1 x 1
    info.comp_info[0].v_samp_factor = chromaStep;
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads the row; its interface has no const.
        JSAMPROW row = const_cast<JSAMPROW>(picture.rgb.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

bool writeJpeg(const Picture& picture, const std::string& path, const WriteSettings& settings)
{
    if (picture.width > JPEG_MAX_SIDE || picture.height > JPEG_MAX_SIDE)
        return false;
    const int quality = settings.quality == 0 ? JPEG_DEFAULT_QUALITY : std::clamp(settings.quality, 1, 100);
    std::vector<uint8_t> bytes;
    JpegWriteErrors errors{};
    VectorDestination destination{};
    destination.out = &bytes;
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegWriteFailed;
    const bool compressed = compress(info, errors, destination, picture, quality);
    jpeg_destroy_compress(&info);
    return compressed && writeWholeFile(path, bytes);
}
