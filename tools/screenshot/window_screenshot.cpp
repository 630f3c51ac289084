// Saves a window of the display in DISPLAY as a PNG: scripts/run's headless screenshots and the
// README's picture.
//   window_screenshot [--scale N] TITLE OUT.png
// TITLE is the window's name (WM_NAME), looked for among the top-level windows for up to ten
// seconds; --scale 2, 4 or 8 makes the picture that many times smaller, each pixel the mean of a
// block. Exit status 0 on success, 1 on failure, 2 for a usage error.
#include "picture/picture.h"
#include "screenshot/x_window.h"
#include "picture/writers.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr auto FIND_TIMEOUT = 10s;

// The window's pixels through the visual's channel masks, whatever the server's depth.
std::optional<Picture> capture(Display* display, Window window)
{
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(attributes.width),
                              static_cast<unsigned int>(attributes.height), XAllPlanes(), ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    Picture picture = makePicture(attributes.width, attributes.height, 0);
    for (int32_t y = 0; y < attributes.height; ++y) {
        for (int32_t x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint32_t rgb = 0;
            for (const unsigned long mask : masks) {
                const unsigned long channel = mask == 0 ? 0 : (pixel & mask) >> std::countr_zero(mask);
                const unsigned long top = mask == 0 ? 1 : mask >> std::countr_zero(mask);
                rgb = rgb << 8 | static_cast<uint32_t>(channel * 255 / top);
            }
            setPictureAt(picture, x, y, rgb);
        }
    }
    XDestroyImage(image);
    return picture;
}

}  // namespace

int main(int argc, char** argv)
{
    int32_t scale = 1;
    int first = 1;
    if (argc == 5 && std::strcmp(argv[1], "--scale") == 0) {
        const std::string value = argv[2];
        scale = value == "2" ? 2 : value == "4" ? 4 : value == "8" ? 8 : 0;
        first = 3;
    }
    if (argc - first != 2 || scale == 0) {
        std::fprintf(stderr, "usage: window_screenshot [--scale 2|4|8] TITLE OUT.png\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_screenshot: cannot open the display\n");
        return 1;
    }
    const std::optional<Window> window = findWindow(display, argv[first], FIND_TIMEOUT);
    const std::optional<Picture> picture = window ? capture(display, *window) : std::nullopt;
    XCloseDisplay(display);
    if (!picture) {
        std::fprintf(stderr, "window_screenshot: no window titled %s to read\n", argv[first]);
        return 1;
    }
    // downscaled needs the factor to divide both sides; the window's edge rows beyond it are cut.
    const Picture shot =
        scale > 1 ? downscaled(cropped(*picture, 0, 0, picture->width / scale * scale, picture->height / scale * scale), scale)
                  : *picture;
    if (!writePng(shot, argv[first + 1])) {
        std::fprintf(stderr, "window_screenshot: cannot write %s\n", argv[first + 1]);
        return 1;
    }
    return 0;
}
