#include "resampling/parallel.h"

#include <algorithm>
#include <system_error>

unsigned coresUpTo(unsigned most)
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u));
}

std::vector<std::thread> startHelpers(unsigned count, const std::function<void()>& work)
{
    std::vector<std::thread> helpers;
    for (unsigned i = 0; i < count; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones started and the caller share the work
        }
    }
    return helpers;
}
