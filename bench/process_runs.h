#pragma once
// Whole programs timed as their users meet them, for the process benchmarks: each command a fresh
// process with its output thrown away, its wall time and peak resident size taken from wait4, and
// two commands compared in pairs that alternate which goes first, so that other work on the
// machine weighs on both alike. The medians come back as a record; each benchmark prints its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

struct ProcessRun {
    double seconds = 0;
    long peakKib = 0;
    int status = -1;  // the exit status; -1 when the process did not start or did not exit
};

// Runs arguments as a fresh process, found on PATH, with its output thrown away. Spawned rather
// than forked, so that the time is the process's own, not that of copying this one's page tables.
inline ProcessRun runProcess(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs work in a forked child and says whether it returned true. A spawned process counts the
// size of the one that spawned it in its peak until it starts its own program, so work that
// needs much memory, such as painting the inputs, is kept out of the process that runs the rest.
inline bool inChild(const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0)
        std::_Exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether program names an executable file in one of PATH's folders.
inline bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = (end > start ? folders.substr(start, end - start) : ".") + "/" + program;
        struct stat file{};
        if (stat(candidate.c_str(), &file) == 0 && S_ISREG(file.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Command {
    std::vector<std::string> arguments;
    int highestSuccess = 0;  // the highest exit status that still means the work was done
};

struct CommandPair {
    Command measured, baseline;
};

struct PairedMedians {
    bool succeeded = false;  // every run exited within its limit
    double ratio = 0;        // measured seconds over the baseline's, the median of the pairs'
    double measuredSeconds = 0, baselineSeconds = 0;
    double measuredPeakMib = 0, baselinePeakMib = 0;
};

// Runs the pairs, alternating which command goes first; the medians, or no success as soon as a
// run fails.
inline PairedMedians runPairs(const CommandPair& commands, int pairs)
{
    runProcess(commands.measured.arguments);  // both commands' files into the page cache first
    runProcess(commands.baseline.arguments);
    PairedMedians result;
    std::vector<double> ratios, measuredSeconds, baselineSeconds, measuredPeaks, baselinePeaks;
    for (int pair = 0; pair < pairs; ++pair) {
        ProcessRun measured, baseline;
        if (pair % 2 == 0) {
            measured = runProcess(commands.measured.arguments);
            baseline = runProcess(commands.baseline.arguments);
        } else {
            baseline = runProcess(commands.baseline.arguments);
            measured = runProcess(commands.measured.arguments);
        }
        const auto done = [](const ProcessRun& run, const Command& command) {
            return run.status >= 0 && run.status <= command.highestSuccess;
        };
        if (!done(measured, commands.measured) || !done(baseline, commands.baseline))
            return result;
        ratios.push_back(measured.seconds / baseline.seconds);
        measuredSeconds.push_back(measured.seconds);
        baselineSeconds.push_back(baseline.seconds);
        measuredPeaks.push_back(static_cast<double>(measured.peakKib) / 1024.0);
        baselinePeaks.push_back(static_cast<double>(baseline.peakKib) / 1024.0);
    }
    result.succeeded = true;
    result.ratio = median(ratios);
    result.measuredSeconds = median(measuredSeconds);
    result.baselineSeconds = median(baselineSeconds);
    result.measuredPeakMib = median(measuredPeaks);
    result.baselinePeakMib = median(baselinePeaks);
    return result;
}
