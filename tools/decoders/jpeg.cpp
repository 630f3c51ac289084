// JPEG through libjpeg-turbo's libjpeg interface: the header picks the scale (1/2, 1/4 or 1/8 when
// the minimums allow), the scanline decode puts rows straight into the picture and reports them.
// Failures and warnings are told apart by libjpeg's message codes; the text is only shown.
#include "decoders/format_readers.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace {

// Each progressive scan is a pass over the whole picture: a small file of endless scans would
// decode for ever, so more than this many are refused (TurboJPEG's own limit).
constexpr int MAX_SCANS = 500;

// What a warning means for the picture. A warning not in the table refuses it: libjpeg warns so
// when data is corrupt, and goes on with grey or garbled blocks where it could not decode.
enum class WarningEffect { NOTE, CUT_SHORT };
struct WarningRule {
    int code;
    WarningEffect effect;
    const char* note;  // NOTE: on the summary line; the pixels are all there
};
constexpr WarningRule WARNING_RULES[] = {
    {JWRN_EXTRANEOUS_DATA, WarningEffect::NOTE, "extraneous bytes before a marker"},
    {JWRN_JFIF_MAJOR, WarningEffect::NOTE, "unknown JFIF revision"},
    {JWRN_ADOBE_XFORM, WarningEffect::NOTE, "unknown Adobe colour transform"},
    {JWRN_BOGUS_ICC, WarningEffect::NOTE, "bad ICC marker"},
    // The source ran out: libjpeg would fill the rest with grey.
    {JWRN_JPEG_EOF, WarningEffect::CUT_SHORT, nullptr},
};
static_assert(std::size(WARNING_RULES) <= 32, "one bit each in JpegErrors::notedRules");

// Why a decode stopped, where libjpeg's own code does not say it.
enum class Stop { LIBJPEG, NO_FRAME, TOO_MANY_SCANS, UNEXPECTED_LAYOUT, OUT_OF_MEMORY };

// Everything libjpeg's callbacks touch; it lives in readJpeg's frame, outside the setjmp
// function, and holds nothing with a destructor. The manager comes first: libjpeg hands back a
// pointer to it.
struct JpegErrors {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    Stop stop;
    bool cutShort;
    uint32_t notedRules;  // bit i: WARNING_RULES[i] was seen
    char message[JMSG_LENGTH_MAX];
};

JpegErrors& errorsOf(j_common_ptr info)
{
    return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void stopDecoding(j_common_ptr info, Stop stop)
{
    errorsOf(info).stop = stop;
    std::longjmp(errorsOf(info).jump, 1);
}

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    JpegErrors& errors = errorsOf(info);
    (*info->err->format_message)(info, errors.message);
    const int code = info->err->msg_code;
    errors.cutShort = code == JERR_INPUT_EOF;
    stopDecoding(info, code == JERR_OUT_OF_MEMORY ? Stop::OUT_OF_MEMORY : Stop::LIBJPEG);
}

// level < 0 is a warning, decided by the table; higher levels are trace messages.
void jpegWarned(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    JpegErrors& errors = errorsOf(info);
    const int code = info->err->msg_code;
    for (size_t i = 0; i < std::size(WARNING_RULES); ++i) {
        if (WARNING_RULES[i].code != code)
            continue;
        if (WARNING_RULES[i].effect == WarningEffect::NOTE) {
            errors.notedRules |= uint32_t{1} << i;
            return;
        }
        errors.cutShort = true;
        stopDecoding(info, Stop::LIBJPEG);
    }
    (*info->err->format_message)(info, errors.message);
    stopDecoding(info, Stop::LIBJPEG);
}

void jpegScanned(j_common_ptr info)
{
    const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (info->is_decompressor && decompress->input_scan_number > MAX_SCANS)
        stopDecoding(info, Stop::TOO_MANY_SCANS);
}

// The smallest of 1/2, 1/4, 1/8 whose size keeps both minimums; 1 when none is asked for.
// libjpeg rounds a scaled side up, as the minimums expect.
unsigned int chosenDenominator(jpeg_decompress_struct& info, const ReadOptions& options)
{
    info.scale_num = 1;
    if (options.minWidth > 0 || options.minHeight > 0) {
        for (const unsigned int denominator : {8u, 4u, 2u}) {
            info.scale_denom = denominator;
            jpeg_calc_output_dimensions(&info);
            if (info.output_width >= static_cast<JDIMENSION>(options.minWidth) &&
                info.output_height >= static_cast<JDIMENSION>(options.minHeight))
                return denominator;
        }
    }
    return 1;
}

// The header, the limits and the scale, under decodeJpeg's setjmp. False with result.error set
// when the limits refuse the picture.
bool startJpeg(jpeg_decompress_struct& info, const ReadOptions& options, PictureRead& result, bool& cmyk)
{
    // A stream of tables only ends with its end marker before any frame; one cut short before
    // its frame has warned already.
    if (jpeg_read_header(&info, FALSE) != JPEG_HEADER_OK)
        stopDecoding(reinterpret_cast<j_common_ptr>(&info), Stop::NO_FRAME);
    result.fileWidth = static_cast<int32_t>(info.image_width);
    result.fileHeight = static_cast<int32_t>(info.image_height);
    // CMYK comes out as CMYK only; it is turned to RGB below.
    cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    result.error = sizeRefusal(info.image_width, info.image_height, cmyk ? 4 : 3, options);
    if (!result.error.empty())
        return false;
    const unsigned int denominator = chosenDenominator(info, options);
    info.scale_denom = denominator;
    result.decodedAt = static_cast<int32_t>(denominator);
    if (cmyk)
        result.notes |= NOTE_CMYK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != (cmyk ? 4 : 3) || info.output_width == 0 || info.output_height == 0)
        stopDecoding(reinterpret_cast<j_common_ptr>(&info), Stop::UNEXPECTED_LAYOUT);
    return true;
}

// The libjpeg calls, under setjmp. This frame holds no object with a destructor, and what it sets
// is read after a longjmp only through references to the caller's objects. Rows go straight into
// the picture (through cmykRow for CMYK, turned to RGB there), each reported to onRows once final.
bool decodeJpeg(jpeg_decompress_struct& info, JpegErrors& errors, const uint8_t* bytes, size_t size,
                const ReadOptions& options, PictureRead& result, std::vector<uint8_t>& cmykRow)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    info.progress = &errors.progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    bool cmyk = false;
    if (!startJpeg(info, options, result, cmyk))
        return false;
    // Every row is written below; a decode that stops short drops the picture.
    result.picture = unfilledPicture(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height));
    const size_t width = info.output_width;
    cmykRow.resize(cmyk ? width * 4 : 0);
    const auto tell = [&](JDIMENSION rowsFinal) {
        if (options.onRows)
            options.onRows(result.picture, static_cast<int32_t>(rowsFinal));
    };
    tell(0);
    while (info.output_scanline < info.output_height) {
        uint8_t* to = result.picture.rgb.data() + size_t{info.output_scanline} * width * 3;
        JSAMPROW row = cmyk ? cmykRow.data() : to;
        jpeg_read_scanlines(&info, &row, 1);
        // Decoded CMYK is stored inverted (as Adobe writes it): 255 is no ink, so each channel is
        // its value times black's, over 255.
        for (size_t x = 0; cmyk && x < width; ++x) {
            const uint32_t black = cmykRow[x * 4 + 3];
            for (size_t c = 0; c < 3; ++c)
                to[x * 3 + c] = static_cast<uint8_t>((cmykRow[x * 4 + c] * black + 127) / 255);
        }
        tell(info.output_scanline);
    }
    jpeg_finish_decompress(&info);
    return true;
}

std::string stopText(const JpegErrors& errors)
{
    if (errors.cutShort)
        return "cut short";
    switch (errors.stop) {
    case Stop::NO_FRAME: return "bad JPEG: no frame";
    case Stop::TOO_MANY_SCANS: return "bad JPEG: more than " + std::to_string(MAX_SCANS) + " progressive scans";
    case Stop::UNEXPECTED_LAYOUT: return "bad JPEG: unexpected row layout";
    case Stop::OUT_OF_MEMORY: return "out of memory";
    default: return std::string("bad JPEG: ") + errors.message;
    }
}

}  // namespace

PictureRead readJpeg(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    if (size > ULONG_MAX)
        return failed(result, "bad JPEG: too large");
    JpegErrors errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegWarned;
    errors.progress.progress_monitor = jpegScanned;
    std::vector<uint8_t> cmykRow;
    bool decoded = false;
    try {
        decoded = decodeJpeg(info, errors, bytes, size, options, result, cmykRow);
    } catch (const std::bad_alloc&) {
        // Thrown by allocations in decodeJpeg's own code or onRows, never from inside libjpeg.
        errors.stop = Stop::OUT_OF_MEMORY;
    }
    jpeg_destroy_decompress(&info);
    if (decoded) {
        for (size_t i = 0; i < std::size(WARNING_RULES); ++i)
            if ((errors.notedRules & uint32_t{1} << i) != 0)
                result.warnings.push_back(WARNING_RULES[i].note);
        return result;
    }
    // Whoever was shown the picture lets go of it before it is freed.
    if (options.onRows && !result.picture.rgb.empty())
        options.onRows(result.picture, ROWS_ABANDONED);
    if (!result.error.empty())
        return failed(result, result.error);
    return failed(result, stopText(errors));
}
