// skyview as a process, on its arguments alone: nothing here opens a window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// DISPLAY is emptied so that a viewer that wrongly went on to start could not open a window.
Outcome runViewer(const std::string& arguments)
{
    const std::string out = testing::TempDir() + "viewer_arguments_out.txt";
    const std::string err = testing::TempDir() + "viewer_arguments_err.txt";
    const std::string command = std::string("DISPLAY= WAYLAND_DISPLAY= '") + SKYVIEW_PATH + "' " + arguments + " >'" +
                                out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    return outcome;
}

TEST(ViewerArguments, HelpPrintsTheUsageAndExitsZero)
{
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const Outcome outcome = runViewer(help);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out.rfind("usage: skyview\n", 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find("skyup.bmp"), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(ViewerArguments, AnyOtherArgumentGetsOneLineAndStatusTwo)
{
    for (const char* arguments : {"sky", "--fullscreen", "--help extra", "-h -h"}) {
        SCOPED_TRACE(arguments);
        const Outcome outcome = runViewer(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        ASSERT_FALSE(outcome.err.empty());
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("skyview: ", 0), 0u) << outcome.err;
    }
}

}  // namespace
