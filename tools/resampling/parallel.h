#pragma once
// Sharing independent pieces of work (faces, mostly) among the machine's cores.
#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

// Runs work on the calling thread and on as many more as the machine has cores, up to most in
// all; every call of work takes its pieces from a counter of its own, so one thread may end up
// doing all of them, and a thread that cannot be started costs nothing but time.
template <typename Work>
void runOnCores(const Work& work, unsigned most = 2)
{
    std::vector<std::thread> helpers;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u));
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([&work] { work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}
