/*
 * Finds a top-level X window by its WM_NAME. findWindow polls the root's direct children every 50
 * ms and returns the first viewable one whose name, read through windowName, equals the title
 * exactly. The body runs at least once, so a zero timeout still makes one pass.
 */
#include "screenshot/x_window.h"

#include <X11/Xlib.h>

#include <thread>

std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string result;
    // A window without a name gives an empty string, so an empty title matches unnamed windows.
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        result = name;
        XFree(name);
    }
    return result;
}

std::optional<Window> findWindow(Display* display, const std::string& title, std::chrono::duration<double> timeout)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<Window> found;
        if (XQueryTree(display, XDefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes = {};
                if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable && windowName(display, children[i]) == title)
                    found = children[i];
            }
            // The child list is freed after every pass, matched or not.
            XFree(children);
        }
        if (found)
            return found;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}
