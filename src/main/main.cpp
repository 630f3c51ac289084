#include "main/viewer.h"
#include "platform/window.h"
#include "sky/cube.h"

#include <cstdio>
#include <cstring>

namespace {

void printUsage()
{
    std::fputs("usage: skyview\n  Shows the sky box whose six faces are in the current directory:", stdout);
    for (const SkyFaceName& face : SKY_FACES)
        std::printf(" %s", face.fileName);
    std::fputs(".\n  Move the mouse to look around; Escape ends. A face that cannot be loaded shows\n"
               "  magenta: 'skyface check' says why.\n",
               stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    // The viewer takes no arguments; a mistyped one is said rather than silently ignored.
    if (argc > 1) {
        if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            printUsage();
            return 0;
        }
        std::fprintf(stderr, "skyview: takes no arguments, got '%s' (see skyview --help)\n", argv[1]);
        return 2;
    }

    // Window, projection, the six faces and the sky list; on failure one line on stderr says why.
    const int32_t status = startViewer();

    // The mouse-look loop: one frame after another until Escape is down.
    if (status == 0) {
        ViewState view;
        while (runFrame(view)) {
        }
    }

    // The one way out: closes the window and its OpenGL context.
    endProgram(status);
}
