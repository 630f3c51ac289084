#pragma once
// Finding a window of an X display by its name, as the screenshot tool and the end-to-end tests
// both do: among the root's viewable children, waiting a bounded time for it to come up.
#include <chrono>
#include <optional>
#include <string>

// Xlib's own declarations, without Xlib's macros (None, Bool, Status), which collide with gtest's.
typedef struct _XDisplay Display;
using Window = unsigned long;

// The window's WM_NAME, empty when it has none.
std::string windowName(Display* display, Window window);

// The first viewable top-level window named title, looked for until timeout has passed.
std::optional<Window> findWindow(Display* display, const std::string& title, std::chrono::duration<double> timeout);
