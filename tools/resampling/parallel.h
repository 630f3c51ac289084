#pragma once
// Sharing independent pieces of work (faces, mostly) among the machine's cores. One launcher
// starts every helper thread the tool uses, so a thread the system cannot give is met in one place.
#include <functional>
#include <thread>
#include <vector>

// The machine's cores, at least one and at most most.
unsigned coresUpTo(unsigned most);

// Starts up to count threads each running work and returns those started, for the caller to
// join: fewer, or none, when the system has no more threads to give (std::system_error).
std::vector<std::thread> startHelpers(unsigned count, const std::function<void()>& work);

// Runs work on the calling thread and on as many more as the machine has cores, up to most in
// all; every call of work takes its pieces from a counter of its own, so one thread may end up
// doing all of them, and a thread that cannot be started costs nothing but time.
template <typename Work>
void runOnCores(const Work& work, unsigned most = 2)
{
    std::vector<std::thread> helpers = startHelpers(coresUpTo(most) - 1, [&work] { work(); });
    work();
    for (std::thread& helper : helpers)
        helper.join();
}
