/*
 * Runs a private Xvfb and the viewer as child processes for end-to-end tests, and drives them
 * through one Xlib connection. startXServer forks Xvfb, reads the display number it writes down a
 * pipe, then retries XOpenDisplay until the same deadline; stopXServer closes that connection
 * before ending the process. launchViewer forks the viewer with its output sent to files, and
 * waitForExit, isRunning and killViewer share its pid, which reap sets to -1 once the child has
 * been collected. Each input helper sends its requests and then calls XSync before returning, and
 * the process-wide error handler only records an error code that captureWindow clears and checks.
 */
#include "e2e/x_session.h"

#include "main/view_parameters.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Reading a window that has just gone away must fail the read, not end the test program.
int lastXError = 0;
// Returning 0 keeps Xlib's default handler, which exits the process, from running; captureWindow
// resets lastXError before its request and reads it afterwards.
int recordXError(Display*, XErrorEvent* event)
{
    lastXError = event->error_code;
    return 0;
}

// The child dies with the test program, so that a crashed test leaves no server or viewer behind.
void dieWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// If open fails, fd is left as it was, so the child keeps the parent's stream; mode 0644 applies
// only when flags include O_CREAT.
void redirect(int fd, const char* path, int flags)
{
    const int file = open(path, flags, 0644);
    if (file >= 0) {
        dup2(file, fd);
        close(file);
    }
}

// Gives the exit code, or 128 plus the signal number when a signal ended the child (SIGKILL, 9,
// gives 137). While the child still runs under WNOHANG, waitpid returns 0 and pid is kept;
// otherwise pid becomes -1, so the same child is never waited for twice. A failed waitpid also
// gives nullopt, which callers tell apart from "still running" by the cleared pid.
std::optional<int32_t> reap(pid_t& pid, bool wait)
{
    if (pid <= 0)
        return std::nullopt;
    int status = 0;
    const pid_t result = waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (result == 0)
        return std::nullopt;
    pid = -1;
    if (result < 0)
        return std::nullopt;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// Sends SIGTERM and polls every 10 ms for up to 5 s, then sends SIGKILL and blocks until the child
// is collected; the pid check ends the loop when waitpid failed and reap cleared pid without a
// status.
void stopProcess(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        if (reap(pid, false) || pid <= 0)
            return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    reap(pid, true);
}

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// Counts the zero bits below the lowest set bit: 0xff0000 gives 16 and 0x00ff00 gives 8. A zero
// mask gives 0 instead of looping forever.
int32_t lowestBit(unsigned long mask)
{
    int32_t shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

std::optional<XServer> startXServer(std::string& why)
{
    int fds[2];
    // Close-on-exec keeps both ends out of every exec'd child; the Xvfb child clears it on the
    // write end only.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    XServer server;
    server.pid = fork();
    if (server.pid == 0) {
        dieWithParent();
        // The write end must survive exec: Xvfb writes the display number it chose there.
        fcntl(fds[1], F_SETFD, 0);
        redirect(0, "/dev/null", O_RDONLY);
        redirect(1, "/dev/null", O_WRONLY);
        redirect(2, "/dev/null", O_WRONLY);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // Closed even when fork failed; while the parent holds a writer, the read below cannot see
    // end-of-file after Xvfb exits.
    close(fds[1]);
    if (server.pid < 0) {
        close(fds[0]);
        why = std::string("fork: ") + std::strerror(errno);
        return std::nullopt;
    }

    std::string number;
    const auto deadline = Clock::now() + 30s;
    // Reads until a newline arrives or 30 s pass, waiting at most 100 ms per poll so that the
    // deadline is checked between waits; a read of 0 or an error ends the loop early.
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd waiting = {fds[0], POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        why = "Xvfb did not report a display number (is Xvfb installed?)";
        stopProcess(server.pid);
        return std::nullopt;
    }
    // Everything before the first newline becomes the name: "1\n" gives ":1".
    server.name = ":" + number.substr(0, number.find('\n'));

    XSetErrorHandler(recordXError);
    // Retries every 50 ms against the same 30 s deadline that bounded the pipe read.
    while (Clock::now() < deadline && server.display == nullptr) {
        server.display = XOpenDisplay(server.name.c_str());
        if (server.display == nullptr)
            std::this_thread::sleep_for(50ms);
    }
    if (server.display == nullptr) {
        why = "cannot connect to Xvfb on " + server.name;
        stopProcess(server.pid);
        return std::nullopt;
    }
    return server;
}

void stopXServer(XServer& server)
{
    if (server.display != nullptr)
        XCloseDisplay(server.display);
    server.display = nullptr;
    stopProcess(server.pid);
}

ViewerProcess launchViewer(const std::string& viewerPath, const std::string& folder,
                           const std::string& displayName)
{
    ViewerProcess viewer;
    // Built from the folder name before chdir: folder /tmp/faces gives /tmp/faces.stdout and
    // /tmp/faces.stderr.
    viewer.stdoutPath = folder + ".stdout";
    viewer.stderrPath = folder + ".stderr";
    viewer.pid = fork();
    if (viewer.pid == 0) {
        dieWithParent();
        // Exit code 126 means the folder could not be entered, and 127 that exec failed;
        // waitForExit reports both like any other status.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        redirect(0, "/dev/null", O_RDONLY);
        redirect(1, viewer.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, viewer.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        setenv("DISPLAY", displayName.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // As under a bare X server with no login session: the viewer must still say nothing
        // but its own one line when no display answers.
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("SDL_VIDEODRIVER");
        // execl does not search PATH, so viewerPath must name the file itself.
        execl(viewerPath.c_str(), viewerPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return viewer;
}

// Polls every 10 ms. A changed pid with no status means waitpid failed, and the wait ends at once
// rather than at the deadline; once the child has been collected the pid is -1, so a second call
// returns nullopt immediately.
std::optional<int32_t> waitForExit(ViewerProcess& viewer, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (viewer.pid <= 0)
            return std::nullopt;
        const pid_t pid = viewer.pid;
        const std::optional<int32_t> status = reap(viewer.pid, false);
        if (status || viewer.pid != pid)
            return status;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

// With WNOHANG, waitid returns 0 and leaves si_pid at 0 while the child runs; a finished child
// fills si_pid, and a failed call returns -1, and either case gives false.
bool isRunning(const ViewerProcess& viewer)
{
    if (viewer.pid <= 0)
        return false;
    siginfo_t info = {};
    // WNOWAIT: look without reaping, so that waitForExit still gets the status.
    return waitid(P_PID, static_cast<id_t>(viewer.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void killViewer(ViewerProcess& viewer)
{
    if (viewer.pid <= 0)
        return;
    // SIGKILL cannot be caught, so the blocking reap returns soon afterwards and leaves pid at -1.
    kill(viewer.pid, SIGKILL);
    reap(viewer.pid, true);
}

// Gives an empty string for a file that cannot be opened.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string netWindowName(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string result;
    // Asks for up to 1024 32-bit units, so names longer than 4096 bytes are cut; the result stays
    // empty unless data comes back in 8-bit format.
    if (XGetWindowProperty(display, window, atom(display, "_NET_WM_NAME"), 0, 1024, False,
                           atom(display, "UTF8_STRING"), &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8)
            result.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return result;
}

std::array<int32_t, 2> windowSize(Display* display, Window window)
{
    XWindowAttributes attributes = {};
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
}

std::array<int32_t, 2> windowOrigin(Display* display, Window window)
{
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's own (0, 0) to the root window gives where its inside begins on the
    // screen, whatever its parents are.
    XTranslateCoordinates(display, window, XDefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

std::optional<Capture> captureWindow(Display* display, Window window)
{
    const std::array<int32_t, 2> size = windowSize(display, window);
    lastXError = 0;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(size[0]),
                              static_cast<unsigned int>(size[1]), XAllPlanes(), ZPixmap);
    // XSync makes sure that any error from XGetImage has reached recordXError before lastXError is
    // read.
    XSync(display, False);
    if (image == nullptr || lastXError != 0) {
        if (image != nullptr)
            XDestroyImage(image);
        return std::nullopt;
    }
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    Capture capture;
    capture.width = size[0];
    capture.height = size[1];
    capture.pixels.resize(static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]));
    for (int32_t y = 0; y < size[1]; ++y) {
        for (int32_t x = 0; x < size[0]; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            Rgb& rgb = capture.pixels[static_cast<size_t>(y) * static_cast<size_t>(size[0]) + static_cast<size_t>(x)];
            for (size_t c = 0; c < 3; ++c) {
                // Masks each channel and shifts it down without scaling: with masks 0xff0000,
                // 0xff00 and 0xff, the pixel 0x3366cc gives 51, 102 and 204.
                const unsigned long channel = (pixel & masks[c]) >> lowestBit(masks[c]);
                rgb[c] = static_cast<int32_t>(channel);
            }
        }
    }
    XDestroyImage(image);
    return capture;
}

void movePointer(Display* display, int32_t x, int32_t y)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

std::array<int32_t, 2> pointerPosition(Display* display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, XDefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    return {rootX, rootY};
}

void setKey(Display* display, unsigned long keysym, bool down)
{
    // A keysym that is not in the keymap gives keycode 0.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
    XSync(display, False);
}

void tapKey(Display* display, unsigned long keysym)
{
    // The keycode is looked up once, and both events are queued before a single XSync.
    const KeyCode key = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
}

void setAutoRepeat(Display* display, bool on)
{
    XKeyboardControl control = {};
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(display, KBAutoRepeatMode, &control);
    XSync(display, False);
}

bool waitForFrames(Display* display, Window window, Seconds timeout)
{
    const std::array<int32_t, 2> origin = windowOrigin(display, window);
    // Example: with the origin at (320, 256), the pointer is first moved to (160, 128).
    const std::array<int32_t, 2> centre = {origin[0] + CENTRE_X, origin[1] + CENTRE_Y};
    // Above and left of the window, which SDL centres on the screen.
    const std::array<int32_t, 2> outside = {origin[0] / 2, origin[1] / 2};
    const auto deadline = Clock::now() + timeout;
    // One deadline covers both rounds; each round moves the pointer out and then polls every 2 ms
    // until it reads exactly the centre.
    for (int32_t round = 0; round < 2; ++round) {
        movePointer(display, outside[0], outside[1]);
        while (pointerPosition(display) != centre) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    return true;
}

Window focusOtherWindow(Display* display, int32_t x, int32_t y)
{
    const int screen = XDefaultScreen(display);
    const Window other = XCreateSimpleWindow(display, XDefaultRootWindow(display), x, y, 64, 64, 0,
                                             XBlackPixel(display, screen), XWhitePixel(display, screen));
    XMapWindow(display, other);
    XSync(display, False);
    // Without a window manager mapping takes effect at once; focus needs a viewable window.
    XWindowAttributes attributes = {};
    const auto deadline = Clock::now() + 10s;
    // The loop stops when the window is viewable, when XGetWindowAttributes fails, or after 10 s;
    // focus is set in every case.
    while (XGetWindowAttributes(display, other, &attributes) != 0 && attributes.map_state != IsViewable &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    focusWindow(display, other);
    return other;
}

void focusWindow(Display* display, Window window)
{
    // RevertToPointerRoot sends the focus to the pointer root if the window stops being viewable.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

void sendCloseRequest(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    // Data carries the protocol atom in l[0] and a timestamp in l[1]; with an empty event mask,
    // XSendEvent delivers the event to the client that created the window.
    event.xclient.data.l[0] = static_cast<long>(atom(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}
