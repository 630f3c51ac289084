// The built viewer end to end: each test starts an X server of its own, runs skyview on it as a
// separate process in a folder of test faces, moves the real pointer and presses real keys through
// XTest, and reads the window back from the server.
#include "e2e/test_sky.h"
#include "e2e/x_session.h"
#include "main/view_parameters.h"
#include "support/bmp_writer.h"

#include <X11/keysym.h>
#include <csignal>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Generous bounds for a loaded machine; every wait ends as soon as its condition holds.
constexpr Seconds START_TIMEOUT = 60s;
constexpr Seconds VIEW_TIMEOUT = 30s;
constexpr Seconds EXIT_TIMEOUT = 30s;
constexpr Seconds FRAME_TIMEOUT = 30s;
// Dozens of frames even on a loaded machine: a tap not taken by then was lost, not slow.
constexpr Seconds TAP_TIMEOUT = 2s;
constexpr int32_t MOTION_ATTEMPTS = 5;

constexpr ViewAngles FIRST_VIEW = {1, 0};

class ViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/skyview-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/sky";
        std::filesystem::create_directory(folder);
        std::string why;
        std::optional<XServer> started = startXServer(why);
        ASSERT_TRUE(started) << why;
        server = *started;
        display = server.display;
    }

    void TearDown() override
    {
        if (display != nullptr)
            setKey(display, XK_Escape, false);
        killViewer(viewer);
        stopXServer(server);
        if (!root.empty())
            std::filesystem::remove_all(root);
    }

    // Runs the viewer on the test sky, less the faces missing, and waits for its window.
    void start(const std::vector<SkyFace>& missing = {})
    {
        missingFaces = missing;
        writeTestSky(folder, missing);
        ASSERT_NO_FATAL_FAILURE(launch());
    }

    // Runs the viewer on the faces already in the folder and waits for its window.
    void launch()
    {
        viewer = launchViewer(SKYVIEW_PATH, folder, server.name);
        const std::optional<Window> found = findWindow(display, "skyview", START_TIMEOUT);
        ASSERT_TRUE(found) << "no viewable window titled skyview; the viewer said: " << readFile(viewer.stderrPath);
        window = *found;
        origin = windowOrigin(display, window);
        centre = {origin[0] + CENTRE_X, origin[1] + CENTRE_Y};
        // Without a window manager nobody else hands out the keyboard focus.
        focusWindow(display, window);
    }

    bool shows(ViewAngles view, Comparison* comparison = nullptr)
    {
        const std::optional<Capture> frame = captureWindow(display, window);
        if (!frame)
            return false;
        const Comparison result = compareView(*frame, view, missingFaces);
        if (comparison != nullptr)
            *comparison = result;
        // A comparison that skipped nearly everything would prove nothing.
        return result.mismatches.empty() && result.compared > 1000;
    }

    // Waits until the window shows this view.
    void expectView(ViewAngles view)
    {
        const auto deadline = Clock::now() + VIEW_TIMEOUT;
        Comparison last;
        while (!shows(view, &last)) {
            ASSERT_LT(Clock::now(), deadline) << "the window never showed pitch " << view.pitch << ", yaw "
                                              << view.yaw << ": " << describe(last);
            std::this_thread::sleep_for(50ms);
        }
    }

    // The window shows this view now, and goes on showing it for frames to come.
    void expectSteadyView(ViewAngles view)
    {
        Comparison comparison;
        EXPECT_TRUE(shows(view, &comparison))
            << "pitch " << view.pitch << ", yaw " << view.yaw << ": " << describe(comparison);
        ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
        EXPECT_TRUE(shows(view, &comparison))
            << "pitch " << view.pitch << ", yaw " << view.yaw << " a few frames later: " << describe(comparison);
    }

    // Moves the pointer to (x, y) of the drawing area and waits for the view to turn from one view
    // to the other. The viewer puts the cursor back at the centre at the start of every frame; a
    // motion the server handles just before that placement, with both reaching the viewer in the
    // same frame, is overtaken by it and lost, as a real mouse's would be. Such an attempt is
    // recognised (the old view still showing frames later) and made again.
    void turn(int32_t x, int32_t y, ViewAngles from, ViewAngles to)
    {
        for (int32_t attempt = 0; attempt < MOTION_ATTEMPTS; ++attempt) {
            movePointer(display, origin[0] + x, origin[1] + y);
            const auto deadline = Clock::now() + VIEW_TIMEOUT;
            for (;;) {
                if (shows(to))
                    return;
                if (pointerPosition(display) == centre) {
                    // Placed back: the motion has been taken or lost; frames after it tell which.
                    ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
                    if (shows(to))
                        return;
                    Comparison comparison;
                    ASSERT_TRUE(shows(from, &comparison))
                        << "after moving the pointer to (" << x << ", " << y << ") the window shows neither pitch "
                        << to.pitch << ", yaw " << to.yaw << " nor the view before: " << describe(comparison);
                    std::printf("pointer motion lost to the viewer's own cursor placement; moving again\n");
                    break;
                }
                ASSERT_LT(Clock::now(), deadline) << "the pointer was never put back at the window centre";
                std::this_thread::sleep_for(5ms);
            }
        }
        FAIL() << "the view did not turn in " << MOTION_ATTEMPTS << " attempts";
    }

    // Presses Escape and expects the viewer to end with status 0, having written nothing but what
    // it said on standard error as it started.
    void quitWithEscape(const std::string& saidOnStart = "")
    {
        setKey(display, XK_Escape, true);
        const std::optional<int32_t> status = waitForExit(viewer, EXIT_TIMEOUT);
        setKey(display, XK_Escape, false);
        ASSERT_TRUE(status) << "the viewer did not end on Escape";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(readFile(viewer.stdoutPath), "");
        EXPECT_EQ(readFile(viewer.stderrPath), saidOnStart);
    }

    std::string root, folder;
    std::vector<SkyFace> missingFaces;
    XServer server;
    Display* display = nullptr;
    ViewerProcess viewer;
    Window window = 0;
    std::array<int32_t, 2> origin = {0, 0};  // of the drawing area, in root coordinates
    std::array<int32_t, 2> centre = {0, 0};
};

TEST_F(ViewerTest, WindowIsTitledSkyviewWithTheViewersDrawingArea)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(windowName(display, window), "skyview");
    EXPECT_EQ(netWindowName(display, window), "skyview");
    EXPECT_EQ(windowSize(display, window), (std::array<int32_t, 2>{WINDOW_WIDTH, WINDOW_HEIGHT}));
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

// One pointer position in drawing-area pixels, and the view the window shows once the viewer has
// taken it: angles as the viewer adds them up, unwrapped, since a full turn shows the same picture.
// The same view as before means the position turns nothing.
struct PointerStep {
    int32_t x, y;
    ViewAngles after;
};

struct SessionCase {
    const char* name;
    std::vector<SkyFace> missing;
    bool closeRequestFirst;  // the window's close button pressed before the first step
    std::vector<PointerStep> steps;
    const char* saysOnStart;  // standard error by the first frame, and still all of it at the end
};

// What gtest prints beside the case's name (which the test name already carries).
void PrintTo(const SessionCase& session, std::ostream* out)
{
    *out << "pointer steps: " << session.steps.size();
    if (!session.missing.empty())
        *out << ", faces missing: " << session.missing.size();
    if (session.closeRequestFirst)
        *out << ", close request first";
}

const SessionCase SESSION_CASES[] = {
    // Nothing between the first frame and Escape.
    {"FirstFrameShowsPitchOneAndYawZeroAndEscapeEndsIt", {}, false, {}, ""},
    {"PointerMovedRightTurnsTheViewRightOnceAndTheCentreAddsNothing", {}, false,
     {
         {600, CENTRE_Y, {1, 88}},  // 88 pixels right of the centre, 88 degrees
         // The viewer has put the cursor back itself; the pointer resting at the centre turns nothing.
         {CENTRE_X, CENTRE_Y, {1, 88}},
     },
     ""},
    {"PointerMovedDownTiltsTheViewDown", {}, false, {{CENTRE_X, CENTRE_Y + 30, {31, 0}}}, ""},
    {"TurnsAccumulateAllTheWayRoundAndShowEveryFace", {}, false,
     {
         {CENTRE_X + 100, CENTRE_Y, {1, 100}},      // the right face
         {CENTRE_X + 100, CENTRE_Y, {1, 200}},      // the front face
         {CENTRE_X + 100, CENTRE_Y, {1, 300}},      // the left face
         {CENTRE_X + 100, CENTRE_Y, {1, 400}},      // past a full turn
         {CENTRE_X, CENTRE_Y - 91, {-90, 400}},     // straight up: the up face
         {CENTRE_X, CENTRE_Y + 180, {90, 400}},     // straight down: the down face
         {CENTRE_X - 40, CENTRE_Y - 89, {1, 360}},  // the back face again, where the view began
     },
     ""},
    // Tilted down, the lower part of the window shows the missing face below the back face. Each
    // face that did not load is named in skyface check's words, then skyface check is named.
    {"MissingFaceShowsMagentaAndTheOthersTheirPictures", {FACE_DOWN}, false, {{CENTRE_X, CENTRE_Y + 30, {31, 0}}},
     "skyview: skydn.bmp: magenta: missing\n"
     "skyview: run skyface check here for details\n"},
    {"TwoMissingFacesAreNamedOnceAtTheStartAndShowMagenta", {FACE_RIGHT, FACE_FRONT}, false,
     {
         {CENTRE_X + 100, CENTRE_Y, {1, 100}},  // the right face
         {CENTRE_X + 100, CENTRE_Y, {1, 200}},  // the front face
     },
     "skyview: skyrt.bmp: magenta: missing\n"
     "skyview: skyft.bmp: magenta: missing\n"
     "skyview: run skyface check here for details\n"},
    // Still drawing, and still turning with the pointer.
    {"CloseRequestLeavesTheViewerRunningAndDrawing", {}, true, {{CENTRE_X + 45, CENTRE_Y, {1, 45}}}, ""},
    // The pointer just inside and just outside each edge of the drawing area, the window active:
    // inside, the offset from the centre turns the view; outside, the mouse read fails and the
    // frame turns nothing.
    {"PointerOnTheEdgesOfTheDrawingArea", {}, false,
     {
         {-1, CENTRE_Y, {1, 0}},
         {0, CENTRE_Y, {1, -512}},
         {WINDOW_WIDTH - 1, CENTRE_Y, {1, -1}},
         {WINDOW_WIDTH, CENTRE_Y, {1, -1}},
         {CENTRE_X, -1, {1, -1}},
         {CENTRE_X, 0, {-383, -1}},
         {CENTRE_X, WINDOW_HEIGHT - 1, {0, -1}},
         {CENTRE_X, WINDOW_HEIGHT, {0, -1}},
     },
     ""},
};

// A session with the viewer: it starts on the test sky (less the missing faces) showing the first
// view, having said on standard error what the case says, tells that view from one a degree away,
// keeps showing it, takes every pointer step in turn and ends on Escape with status 0, having said
// nothing more.
class ViewerSession : public ViewerTest, public testing::WithParamInterface<SessionCase> {
protected:
    // Moves the pointer to (x, y) of the drawing area and waits until the viewer has put it back
    // at the centre, so that a frame has begun since the server handled the motion.
    void moveWithoutTurning(int32_t x, int32_t y)
    {
        movePointer(display, origin[0] + x, origin[1] + y);
        const auto deadline = Clock::now() + FRAME_TIMEOUT;
        while (pointerPosition(display) != centre) {
            ASSERT_LT(Clock::now(), deadline) << "the pointer was never put back at the window centre";
            std::this_thread::sleep_for(2ms);
        }
    }
};

TEST_P(ViewerSession, ShowsEachViewAndEndsOnEscape)
{
    const SessionCase& session = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(session.missing));
    ASSERT_NO_FATAL_FAILURE(expectView(FIRST_VIEW));
    EXPECT_EQ(readFile(viewer.stderrPath), session.saysOnStart);
    // The comparison tells a single degree apart, in either angle and either direction.
    for (const ViewAngles nearby : {ViewAngles{0, 0}, ViewAngles{2, 0}, ViewAngles{1, 1}, ViewAngles{1, -1}})
        EXPECT_FALSE(shows(nearby)) << "pitch " << nearby.pitch << ", yaw " << nearby.yaw;
    ASSERT_NO_FATAL_FAILURE(expectSteadyView(FIRST_VIEW));

    if (session.closeRequestFirst) {
        sendCloseRequest(display, window);
        ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
        EXPECT_TRUE(isRunning(viewer)) << "the close request ended the viewer";
    }

    ViewAngles view = FIRST_VIEW;
    for (const PointerStep& step : session.steps) {
        SCOPED_TRACE(testing::Message() << "pointer to (" << step.x << ", " << step.y << ")");
        if (step.after.pitch == view.pitch && step.after.yaw == view.yaw)
            ASSERT_NO_FATAL_FAILURE(moveWithoutTurning(step.x, step.y));
        else
            ASSERT_NO_FATAL_FAILURE(turn(step.x, step.y, view, step.after));
        // Turned once, not again in the frames that follow.
        ASSERT_NO_FATAL_FAILURE(expectSteadyView(step.after));
        view = step.after;
    }

    ASSERT_TRUE(isRunning(viewer));
    ASSERT_NO_FATAL_FAILURE(quitWithEscape(session.saysOnStart));
}

INSTANTIATE_TEST_SUITE_P(Sessions, ViewerSession, testing::ValuesIn(SESSION_CASES),
                         [](const testing::TestParamInfo<SessionCase>& session) { return std::string(session.param.name); });

// Faces that load, but not whole, are named as well; here two the first view does not show.
TEST_F(ViewerTest, PartialAndCutShortFacesAreNamedOnStandardError)
{
    writeTestSky(folder);
    const BmpFixture small = picture24(256, 256, [](int32_t, int32_t) { return 0x336699U; });
    ASSERT_TRUE(writeFileBytes(folder + "/skyup.bmp", encodeBmp(small)));
    // Headers, then 260 whole rows of 1536 bytes stored bottom row first: the top 252 are missing.
    std::filesystem::resize_file(folder + "/skyft.bmp", 54 + 1536 * 260);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(expectView(FIRST_VIEW));
    const std::string said = "skyview: skyup.bmp: ok 256 x 256, 24 bits, partial\n"
                             "skyview: skyft.bmp: magenta: rows 0-251 from the top are missing (512 x 512, 24 bits)\n"
                             "skyview: run skyface check here for details\n";
    EXPECT_EQ(readFile(viewer.stderrPath), said);
    ASSERT_NO_FATAL_FAILURE(expectSteadyView(FIRST_VIEW));
    ASSERT_NO_FATAL_FAILURE(quitWithEscape(said));
}

TEST_F(ViewerTest, InstantEscapeTapsEachEndTheProgramWithStatusZero)
{
    // Press and release land between two of the viewer's key reads, so the key is never down
    // when it looks; each tap on a fresh viewer, as a user's single tap would be.
    constexpr int32_t TAPS = 10;
    int32_t lost = 0;
    for (int32_t tap = 1; tap <= TAPS; ++tap) {
        SCOPED_TRACE(testing::Message() << "tap " << tap << " of " << TAPS);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(expectView(FIRST_VIEW));
        tapKey(display, XK_Escape);
        const std::optional<int32_t> status = waitForExit(viewer, TAP_TIMEOUT);
        if (!status) {
            ++lost;
            killViewer(viewer);
            continue;
        }
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(readFile(viewer.stderrPath), "");
    }
    EXPECT_EQ(lost, 0) << lost << " of " << TAPS << " taps left the viewer running";
}

TEST_F(ViewerTest, EscapeHeldFromTheStartEndsTheProgramWithStatusZero)
{
    // No autorepeat: only the key's state, never a repeated key press, can tell the viewer.
    setAutoRepeat(display, false);
    setKey(display, XK_Escape, true);
    writeTestSky(folder);
    viewer = launchViewer(SKYVIEW_PATH, folder, server.name);
    const auto deadline = Clock::now() + START_TIMEOUT + EXIT_TIMEOUT;
    bool focused = false;
    std::optional<int32_t> status;
    while (!status && Clock::now() < deadline) {
        if (!focused) {
            if (const std::optional<Window> found = findWindow(display, "skyview", 0s)) {
                focusWindow(display, *found);
                focused = true;
            }
        }
        status = waitForExit(viewer, 20ms);
    }
    setKey(display, XK_Escape, false);
    ASSERT_TRUE(status) << "the viewer did not end with Escape held";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(readFile(viewer.stderrPath), "");
}

TEST_F(ViewerTest, TerminationSignalsEndTheProgram)
{
    // SDL would otherwise turn them into a quit event that nobody reads.
    for (const int signal : {SIGTERM, SIGINT}) {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(expectView(FIRST_VIEW));
        ASSERT_EQ(kill(viewer.pid, signal), 0);
        const std::optional<int32_t> status = waitForExit(viewer, EXIT_TIMEOUT);
        ASSERT_TRUE(status) << "the viewer outlived signal " << signal;
        EXPECT_EQ(*status, 128 + signal);
    }
}

TEST_F(ViewerTest, WhileAnotherWindowIsActiveNeitherPointerNorEscapeReachTheViewer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(expectView(FIRST_VIEW));
    focusOtherWindow(display, 0, 0);
    ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));

    // Pointer motion over the inactive window: the cursor is still put back, the view stays.
    movePointer(display, centre[0] + 88, centre[1] + 40);
    ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
    ASSERT_NO_FATAL_FAILURE(expectSteadyView(FIRST_VIEW));

    setKey(display, XK_Escape, true);
    ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
    EXPECT_TRUE(isRunning(viewer)) << "Escape reached the viewer while another window was active";
    setKey(display, XK_Escape, false);

    // A tap would be taken in the frame after the one that handled it; two rounds of frames
    // prove that frame has ended.
    tapKey(display, XK_Escape);
    ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
    ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
    EXPECT_TRUE(isRunning(viewer)) << "an Escape tap reached the viewer while another window was active";

    // Active again: the same key ends it.
    focusWindow(display, window);
    ASSERT_TRUE(waitForFrames(display, window, FRAME_TIMEOUT));
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

TEST_F(ViewerTest, NoReachableDisplayGivesOneClearLineAndStatusOne)
{
    // A display number with no server behind it: no socket and no lock file.
    int32_t number = 200;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    writeTestSky(folder);
    viewer = launchViewer(SKYVIEW_PATH, folder, ":" + std::to_string(number));
    const std::optional<int32_t> status = waitForExit(viewer, EXIT_TIMEOUT);
    ASSERT_TRUE(status) << "the viewer did not end without a display";
    EXPECT_EQ(*status, 1);
    const std::string said = readFile(viewer.stderrPath);
    EXPECT_EQ(said.rfind("skyview: cannot open a window: ", 0), 0U) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "not exactly one line: " << said;
    EXPECT_EQ(readFile(viewer.stdoutPath), "");
}

}  // namespace
