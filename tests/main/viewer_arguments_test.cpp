// skyview as a process, on its arguments alone: nothing here opens a window.
#include "support/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// DISPLAY is emptied so that a viewer that wrongly went on to start could not open a window.
Outcome runViewer(const std::string& arguments)
{
    return runProgram(SKYVIEW_PATH, arguments, testing::TempDir(), {}, "DISPLAY= WAYLAND_DISPLAY= ");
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
