// OpenEXR through the library's C core (OpenEXRCore), which reports every failure as a result
// code and throws nothing: the bytes are handed over through a read callback, the first part is
// read (scanlines, or level 0 of tiles), its R, G and B channels or its Y alone, half or float,
// one chunk (a block of scanlines or a tile) at a time into floats, and tone-mapped as Radiance
// HDR is. Deep and subsampled data and integer channels are refused.
#include "decoders/format_readers.h"

#include "platform/byte_reader.h"

#include <openexr.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

struct ExrSource {
    const uint8_t* bytes;
    uint64_t size;
    bool readPastEnd;  // the library asked for bytes the file does not have
};

int64_t readExrBytes(exr_const_context_t, void* userData, void* buffer, uint64_t length, uint64_t offset,
                     exr_stream_error_func_ptr_t)
{
    ExrSource* source = static_cast<ExrSource*>(userData);
    const uint64_t available = offset < source->size ? source->size - offset : 0;
    const uint64_t count = std::min(length, available);
    if (count < length)
        source->readPastEnd = true;
    if (count > 0)
        std::memcpy(buffer, source->bytes + offset, count);
    return static_cast<int64_t>(count);  // at most the file's size, which fits
}

int64_t exrSize(exr_const_context_t, void* userData)
{
    return static_cast<int64_t>(static_cast<ExrSource*>(userData)->size);
}

void ignoreExrMessage(exr_const_context_t, exr_result_t, const char*)
{
    // The result codes say what failed; the library's own lines would go to standard error.
}

struct ExrContextCloser {
    void operator()(exr_context_t context) const { exr_finish(&context); }
};
using ExrContext = std::unique_ptr<std::remove_pointer_t<exr_context_t>, ExrContextCloser>;

// A NUL-terminated name; false when the bytes end first.
bool skipName(ByteReader& reader, bool& empty)
{
    const int64_t start = reader.position;
    while (has(reader, 1))
        if (read8(reader) == 0) {
            empty = reader.position - start == 1;
            return true;
        }
    return false;
}

// Whether the file's own bytes say that it goes on past its end, read without the library:
// the headers (each attribute a name, a type name, a 32-bit size and the value, each header
// ended by an empty name, a multi-part file's headers by an empty header), then the first
// part's chunkCount offsets, each to a chunk whose leader (part, position) ends in the size of
// its data. The library sees the same as bad offsets or a missing attribute; this tells a file
// that was cut from one damaged inside.
bool endsEarly(const uint8_t* bytes, uint64_t size, int64_t chunkCount, bool tiled)
{
    ByteReader reader{bytes, static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX)), 0};
    if (!has(reader, 8))
        return true;
    skip(reader, 4);
    const bool multipart = (read32(reader) & 0x1000) != 0;
    for (bool more = true; more;) {
        bool emptyHeader = true;
        for (;;) {
            bool empty = false;
            if (!skipName(reader, empty))
                return true;
            if (empty)
                break;
            emptyHeader = false;
            if (!skipName(reader, empty) || !has(reader, 4))
                return true;
            const int64_t length = static_cast<int32_t>(read32(reader));
            if (length < 0)
                return false;
            if (!has(reader, length))
                return true;
            skip(reader, length);
        }
        more = multipart && !emptyHeader;
    }
    if (!has(reader, chunkCount * 8))
        return true;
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

// The library's failure as the reader's error: "cut short" when a read went past the end of
// the file or the file's bytes say it goes on (chunkCount < 0 while the header is read).
std::string exrRefusal(exr_result_t code, const ExrSource& source, int64_t chunkCount, bool tiled)
{
    if (code == EXR_ERR_OUT_OF_MEMORY)
        return "out of memory";
    // While the header is read the library may ask for more than it needs: only the bytes count.
    const bool readPastEnd = chunkCount >= 0 && source.readPastEnd;
    if (readPastEnd || endsEarly(source.bytes, source.size, std::max<int64_t>(chunkCount, 0), tiled))
        return "cut short";
    if (code == EXR_ERR_FEATURE_NOT_IMPLEMENTED)
        return "bad EXR: a feature the library cannot decode";
    return chunkCount < 0 ? "bad EXR: damaged header" : "bad EXR: damaged pixel data";
}

// Which channels become red, green and blue (three times the same for Y alone); -1 when absent.
struct ExrChannels {
    int32_t index[3] = {-1, -1, -1};
    bool alpha = false;
    int64_t bytesPerPixel = 0;  // of every channel in the file, as the library unpacks them
};

std::string findChannels(const exr_attr_chlist_t& list, ExrChannels& found)
{
    int32_t luminance = -1;
    bool chroma = false;
    for (int32_t i = 0; i < list.num_channels; ++i) {
        const exr_attr_chlist_entry_t& entry = list.entries[i];
        const std::string name = entry.name.str != nullptr && entry.name.length > 0
                                     ? std::string(entry.name.str, static_cast<size_t>(entry.name.length))
                                     : std::string();
        // Held below 2^31, past every limit, so the memory sum in readExr cannot overflow.
        const int64_t bytes = entry.pixel_type == EXR_PIXEL_HALF ? 2 : 4;
        found.bytesPerPixel = std::min<int64_t>(found.bytesPerPixel + bytes, INT32_MAX);
        const size_t colour = std::string("RGB").find(name);
        const bool wanted = name.size() == 1 && (colour != std::string::npos || name == "Y");
        if (wanted && (entry.pixel_type != EXR_PIXEL_HALF && entry.pixel_type != EXR_PIXEL_FLOAT))
            return "bad EXR: channel " + name + " holds integers, not radiance";
        if (wanted && (entry.x_sampling != 1 || entry.y_sampling != 1))
            return "bad EXR: channel " + name + " is subsampled";
        if (name == "Y")
            luminance = i;
        else if (wanted)
            found.index[colour] = i;
        found.alpha = found.alpha || name == "A";
        chroma = chroma || name == "RY" || name == "BY";
    }
    if (chroma)
        return "bad EXR: luminance and chroma (Y, RY, BY), not RGB";
    if (found.index[0] >= 0 && found.index[1] >= 0 && found.index[2] >= 0)
        return {};
    if (found.index[0] < 0 && found.index[1] < 0 && found.index[2] < 0 && luminance >= 0) {
        std::fill(std::begin(found.index), std::end(found.index), luminance);
        return {};
    }
    return "bad EXR: no R, G and B channels (nor Y alone)";
}

// Where the chunks lie: whole-width blocks of scanlines, or tiles over level 0.
struct ExrChunking {
    bool tiled = false;
    int64_t chunkWidth = 0;   // the most pixels of a chunk each way, within the picture
    int64_t chunkHeight = 0;
    int64_t chunkCount = 0;   // in the file, every level included (the library holds their offsets)
    int32_t firstLine = 0;    // the data window's top: scanline chunks are asked for by their file y
};

exr_result_t findChunking(exr_context_t context, int64_t width, int64_t height, ExrChunking& chunking)
{
    exr_storage_t storage = EXR_STORAGE_LAST_TYPE;
    int32_t count = 0;
    exr_result_t code = exr_get_storage(context, 0, &storage);
    if (code == EXR_ERR_SUCCESS)
        code = exr_get_chunk_count(context, 0, &count);
    if (code != EXR_ERR_SUCCESS)
        return code;
    chunking.chunkCount = count;
    chunking.tiled = storage == EXR_STORAGE_TILED;
    chunking.chunkWidth = width;
    if (storage == EXR_STORAGE_SCANLINE) {
        int32_t lines = 0;
        code = exr_get_scanlines_per_chunk(context, 0, &lines);
        chunking.chunkHeight = std::min<int64_t>(lines, height);
        return code == EXR_ERR_SUCCESS && lines < 1 ? EXR_ERR_INVALID_ATTR : code;
    }
    if (storage != EXR_STORAGE_TILED)
        return EXR_ERR_FEATURE_NOT_IMPLEMENTED;  // deep data: samples per pixel, not a picture
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    exr_tile_level_mode_t levels = EXR_TILE_ONE_LEVEL;
    exr_tile_round_mode_t rounding = EXR_TILE_ROUND_DOWN;
    code = exr_get_tile_descriptor(context, 0, &tileWidth, &tileHeight, &levels, &rounding);
    chunking.chunkWidth = std::min<int64_t>(tileWidth, width);
    chunking.chunkHeight = std::min<int64_t>(tileHeight, height);
    return code == EXR_ERR_SUCCESS && (tileWidth < 1 || tileHeight < 1) ? EXR_ERR_INVALID_ATTR : code;
}

// One chunk's floats (3 a pixel, rows chunkWidth apart) into the picture at (left, top).
void toneMapChunk(const std::vector<float>& floats, int64_t chunkWidth, int64_t left, int64_t top, int64_t width,
                  int64_t height, double exposure, Picture& picture)
{
    for (int64_t y = 0; y < height; ++y) {
        const float* in = floats.data() + y * chunkWidth * 3;
        uint8_t* out = picture.rgb.data() + ((top + y) * picture.width + left) * 3;
        for (int64_t i = 0; i < width * 3; ++i)
            out[i] = toneMapped(in[i], exposure);
    }
}

// Where the decoder puts each channel of a chunk: red, green and blue as floats, 3 a pixel in
// rows chunkWidth apart; a channel left without a place is skipped.
void placeChannels(exr_decode_pipeline_t& decoder, const ExrChannels& channels, std::vector<float>& floats,
                   int64_t chunkWidth)
{
    for (int32_t c = 0; c < decoder.channel_count; ++c) {
        exr_coding_channel_info_t& channel = decoder.channels[c];
        channel.decode_to_ptr = nullptr;
        for (int32_t k = 0; k < 3; ++k)
            if (channels.index[k] == c && channel.decode_to_ptr == nullptr)
                channel.decode_to_ptr = reinterpret_cast<uint8_t*>(floats.data() + k);
        channel.user_bytes_per_element = 4;
        channel.user_data_type = EXR_PIXEL_FLOAT;
        channel.user_pixel_stride = 3 * 4;
        channel.user_line_stride = static_cast<int32_t>(chunkWidth * 3 * 4);
    }
}

// The chunk whose top-left pixel is (left, top) of the picture, which must be as wide and tall
// as the picture leaves it, or its pixels would land outside the buffer.
exr_result_t findChunk(exr_context_t context, const ExrChunking& chunking, int64_t left, int64_t top,
                       const Picture& picture, exr_chunk_info_t& chunk)
{
    const exr_result_t code =
        chunking.tiled ? exr_read_tile_chunk_info(context, 0, static_cast<int>(left / chunking.chunkWidth),
                                                  static_cast<int>(top / chunking.chunkHeight), 0, 0, &chunk)
                       : exr_read_scanline_chunk_info(context, 0, static_cast<int>(chunking.firstLine + top), &chunk);
    if (code != EXR_ERR_SUCCESS)
        return code;
    const bool fits = chunk.width == std::min(chunking.chunkWidth, picture.width - left) &&
                      chunk.height == std::min(chunking.chunkHeight, picture.height - top);
    return fits ? EXR_ERR_SUCCESS : EXR_ERR_BAD_CHUNK_LEADER;
}

// Decodes every chunk of level 0 into the picture; the first failure's code, else success.
exr_result_t decodeChunks(exr_context_t context, const ExrChunking& chunking, const ExrChannels& channels,
                          double exposure, Picture& picture)
{
    std::vector<float> floats(static_cast<size_t>(chunking.chunkWidth * chunking.chunkHeight * 3));
    // All zero, as EXR_DECODE_PIPELINE_INITIALIZER makes it, without clang's warning on that
    // macro's missing fields.
    exr_decode_pipeline_t decoder{};
    bool started = false;
    exr_result_t code = EXR_ERR_SUCCESS;
    for (int64_t top = 0; top < picture.height && code == EXR_ERR_SUCCESS; top += chunking.chunkHeight)
        for (int64_t left = 0; left < picture.width && code == EXR_ERR_SUCCESS; left += chunking.chunkWidth) {
            exr_chunk_info_t chunk{};
            code = findChunk(context, chunking, left, top, picture, chunk);
            if (code == EXR_ERR_SUCCESS)
                code = started ? exr_decoding_update(context, 0, &chunk, &decoder)
                               : exr_decoding_initialize(context, 0, &chunk, &decoder);
            if (code != EXR_ERR_SUCCESS)
                break;
            placeChannels(decoder, channels, floats, chunking.chunkWidth);
            if (!started)
                code = exr_decoding_choose_default_routines(context, 0, &decoder);
            started = true;
            if (code == EXR_ERR_SUCCESS)
                code = exr_decoding_run(context, 0, &decoder);
            if (code != EXR_ERR_SUCCESS)
                break;
            // Y alone went to the red place; grey copies it to green and blue.
            if (channels.index[0] == channels.index[1])
                for (size_t i = 0; i < floats.size(); i += 3)
                    floats[i + 1] = floats[i + 2] = floats[i];
            toneMapChunk(floats, chunking.chunkWidth, left, top, chunk.width, chunk.height, exposure, picture);
        }
    // The pipeline starts zeroed, so it may be destroyed whether or not it was set up.
    exr_decoding_destroy(context, &decoder);
    return code;
}

// What the first part's header says: its size, the channels shown and how its chunks lie.
struct ExrLayout {
    int64_t width = 0;
    int64_t height = 0;
    ExrChannels channels;
    ExrChunking chunking;
};

// Empty when the picture can be shown, else the refusal; the size is set once it is known.
std::string readLayout(exr_context_t context, const ExrSource& source, ExrLayout& layout)
{
    exr_attr_box2i_t window{};
    const exr_attr_chlist_t* list = nullptr;
    exr_result_t code = exr_get_data_window(context, 0, &window);
    if (code == EXR_ERR_SUCCESS)
        code = exr_get_channels(context, 0, &list);
    if (code != EXR_ERR_SUCCESS || list == nullptr)
        return exrRefusal(code, source, -1, false);
    // The data window's corners are inclusive 32-bit values: 64 bits hold their difference.
    layout.width = int64_t{window.max.x} - window.min.x + 1;
    layout.height = int64_t{window.max.y} - window.min.y + 1;
    const std::string unusable = findChannels(*list, layout.channels);
    if (!unusable.empty())
        return unusable;
    layout.chunking.firstLine = window.min.y;
    code = findChunking(context, layout.width, layout.height, layout.chunking);
    if (code == EXR_ERR_FEATURE_NOT_IMPLEMENTED)
        return "bad EXR: deep data";
    return code == EXR_ERR_SUCCESS ? std::string() : exrRefusal(code, source, -1, false);
}

}  // namespace

PictureRead readExr(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    ExrSource source{bytes, size, false};
    exr_context_initializer_t initializer = EXR_DEFAULT_CONTEXT_INITIALIZER;
    initializer.user_data = &source;
    initializer.read_fn = readExrBytes;
    initializer.size_fn = exrSize;
    initializer.error_handler_fn = ignoreExrMessage;
    // No guessing where chunks lie when the offset table is damaged: such a file is refused.
    initializer.flags = EXR_CONTEXT_FLAG_SILENT_HEADER_PARSE | EXR_CONTEXT_FLAG_DISABLE_CHUNK_RECONSTRUCTION;
    exr_context_t opened = nullptr;
    exr_result_t code = exr_start_read(&opened, "picture", &initializer);
    ExrContext context(opened);
    if (code != EXR_ERR_SUCCESS)
        return failed(result, exrRefusal(code, source, -1, false));
    source.readPastEnd = false;  // from here on, the library reads only what the chunks hold

    ExrLayout layout;
    const std::string refusal = readLayout(context.get(), source, layout);
    result.fileWidth = static_cast<int32_t>(std::clamp<int64_t>(layout.width, 0, INT32_MAX));
    result.fileHeight = static_cast<int32_t>(std::clamp<int64_t>(layout.height, 0, INT32_MAX));
    if (!refusal.empty())
        return failed(result, refusal);
    const std::string tooLarge = sizeRefusal(layout.width, layout.height, 3, options);
    if (!tooLarge.empty())
        return failed(result, tooLarge);
    // Beside the picture: one chunk as floats, the library's packed, unpacked and scratch buffers
    // for a chunk of every channel, and its table of chunk offsets. The sides are within limits,
    // so a chunk is at most 2^30 pixels and the sum stays below 2^62.
    const ExrChunking& chunking = layout.chunking;
    const int64_t chunkPixels = chunking.chunkWidth * chunking.chunkHeight;
    const int64_t beside = chunkPixels * (3 * 4 + 3 * layout.channels.bytesPerPixel) + chunking.chunkCount * 8;
    const std::string withChunk = sizeRefusal(layout.width, layout.height, 3, options, beside);
    if (!withChunk.empty())
        return failed(result, withChunk);

    result.picture = makePicture(static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height), 0);
    code = decodeChunks(context.get(), chunking, layout.channels, options.exposure, result.picture);
    if (code != EXR_ERR_SUCCESS)
        return failed(result, exrRefusal(code, source, chunking.chunkCount, chunking.tiled));
    result.notes |= NOTE_TONE_MAPPED;
    if (layout.channels.alpha)
        result.notes |= NOTE_ALPHA_DROPPED;
    return result;
}
