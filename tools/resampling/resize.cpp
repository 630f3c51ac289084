#include "resampling/resize.h"

#include "resampling/pixel_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Which source pixels make one output pixel along one axis, and by how much.
struct Taps {
    std::vector<int32_t> start;  // per output pixel, its first entry in index and weight
    std::vector<int32_t> index;
    std::vector<float> weight;
};

Taps axisTaps(int32_t from, int32_t to)
{
    Taps taps;
    const double ratio = static_cast<double>(from) / to;
    for (int32_t o = 0; o < to; ++o) {
        taps.start.push_back(static_cast<int32_t>(taps.index.size()));
        if (from == to) {
            taps.index.push_back(o);
            taps.weight.push_back(1);
        } else if (from > to) {
            // The span [lo, hi) of source pixels this one covers; the end pixels count by the share
            // they lie inside it, so ratios like 3:2 keep every source pixel's total weight equal.
            const double lo = o * ratio;
            const double hi = (o + 1) * ratio;
            const int32_t last = std::min(from, static_cast<int32_t>(std::ceil(hi)));
            for (int32_t i = static_cast<int32_t>(std::floor(lo)); i < last; ++i) {
                const double share = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
                if (share > 0) {
                    taps.index.push_back(i);
                    taps.weight.push_back(static_cast<float>(share / ratio));
                }
            }
        } else {
            // Pixel centres line up: the output's centre o + 0.5 lies at (o + 0.5) * ratio.
            const double centre = (o + 0.5) * ratio - 0.5;
            const double below = std::floor(centre);
            const float fraction = static_cast<float>(centre - below);
            const int32_t i = static_cast<int32_t>(below);
            taps.index.push_back(std::clamp(i, 0, from - 1));
            taps.weight.push_back(1 - fraction);
            taps.index.push_back(std::clamp(i + 1, 0, from - 1));
            taps.weight.push_back(fraction);
        }
    }
    taps.start.push_back(static_cast<int32_t>(taps.index.size()));
    return taps;
}

// Whole blocks of factorX x factorY: integer sums, so blocks of one colour stay that colour.
Picture blockReduced(const Picture& source, int32_t factorX, int32_t factorY)
{
    Picture small = makePicture(source.width / factorX, source.height / factorY, 0);
    const uint32_t count = static_cast<uint32_t>(factorX * factorY);
    // Rounded division by count as a multiply and shift by 2^40 / count rounded up: exact while
    // the largest sum (256 count) times count stays under 2^40, so for blocks under 65536 pixels.
    const bool byReciprocal = count < 65536;
    const uint64_t reciprocal = ((uint64_t{1} << 40) + count - 1) / count;
    const size_t sourceRow = static_cast<size_t>(source.width) * 3;
    std::vector<uint32_t> columnSums(sourceRow);
    for (int32_t y = 0; y < small.height; ++y) {
        // Down the block's rows first, in one straight run over whole rows.
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int32_t dy = 0; dy < factorY; ++dy) {
            const uint8_t* from = source.rgb.data() + byteIndex(source.width, 0, y * factorY + dy);
            for (size_t i = 0; i < sourceRow; ++i)
                columnSums[i] += from[i];
        }
        const uint32_t* sum = columnSums.data();
        uint8_t* to = small.rgb.data() + byteIndex(small.width, 0, y);
        for (int32_t x = 0; x < small.width; ++x, to += 3) {
            uint32_t block[3] = {count / 2, count / 2, count / 2};
            for (int32_t dx = 0; dx < factorX; ++dx, sum += 3) {
                block[0] += sum[0];
                block[1] += sum[1];
                block[2] += sum[2];
            }
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(byReciprocal ? (block[c] * reciprocal) >> 40 : block[c] / count);
        }
    }
    return small;
}

}  // namespace

Picture resized(const Picture& source, int32_t width, int32_t height)
{
    if (width == source.width && height == source.height)
        return source;
    if (width <= source.width && height <= source.height && source.width % width == 0 && source.height % height == 0)
        return blockReduced(source, source.width / width, source.height / height);
    const Taps across = axisTaps(source.width, width);
    const Taps downward = axisTaps(source.height, height);
    Picture out = makePicture(width, height, 0);
    // One source-wide row of the vertical pass at a time, so a large source costs no second copy.
    std::vector<float> row(static_cast<size_t>(source.width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int32_t k = downward.start[static_cast<size_t>(y)]; k < downward.start[static_cast<size_t>(y) + 1]; ++k) {
            const float weight = downward.weight[static_cast<size_t>(k)];
            const uint8_t* from = source.rgb.data() + byteIndex(source.width, 0, downward.index[static_cast<size_t>(k)]);
            for (size_t i = 0; i < row.size(); ++i)
                row[i] += weight * from[i];
        }
        uint8_t* to = out.rgb.data() + byteIndex(width, 0, y);
        for (int32_t x = 0; x < width; ++x, to += 3) {
            float sum[3] = {0, 0, 0};
            for (int32_t k = across.start[static_cast<size_t>(x)]; k < across.start[static_cast<size_t>(x) + 1]; ++k) {
                const float weight = across.weight[static_cast<size_t>(k)];
                const size_t at = static_cast<size_t>(across.index[static_cast<size_t>(k)]) * 3;
                sum[0] += weight * row[at];
                sum[1] += weight * row[at + 1];
                sum[2] += weight * row[at + 2];
            }
            to[0] = rounded(sum[0]);
            to[1] = rounded(sum[1]);
            to[2] = rounded(sum[2]);
        }
    }
    return out;
}
