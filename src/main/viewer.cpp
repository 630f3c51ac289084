#include "main/viewer.h"

#include "platform/window.h"
#include "sky/sky.h"
#include "texture/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

namespace {

constexpr bool HIDDEN = false;
constexpr int32_t FULL_TURN = 360;

}  // namespace

ViewTurn turnView(const ViewState& view, const MouseReading& mouse)
{
    // A failed read (window inactive, or the pointer outside it) reports -1, -1; taken at face
    // value that would spin the view by (-513, -385) degrees every frame while the user is away.
    ViewTurn turn{0, 0, view.yaw, view.pitch};
    if (mouse.valid) {
        turn.dx = mouse.x - CENTRE_X;
        turn.dy = mouse.y - CENTRE_Y;
    }
    // Wrapped as they accumulate: the same picture, and no signed overflow or loss of float
    // precision however long the mouse keeps turning one way.
    turn.yaw = (view.yaw + turn.dx * DEGREES_PER_PIXEL) % FULL_TURN;
    turn.pitch = (view.pitch + turn.dy * DEGREES_PER_PIXEL) % FULL_TURN;
    return turn;
}

int32_t startViewer()
{
    // Window.
    if (openWindow(WINDOW_WIDTH, WINDOW_HEIGHT, BITS_PER_PIXEL) != 0) {
        // The reason already reads "cannot open a window: ..." or names the step that failed.
        std::fprintf(stderr, "skyview: %s\n", windowError());
        return 1;
    }

    // Projection, then the model-view matrix stays current for the frames.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, ASPECT, NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);

    // Faces, in SkyFace order. A missing or broken file still gives a (magenta) texture; only a
    // face whose image or texture could not be allocated comes back as 0, the window being open.
    // A face that did not load whole is named in skyface check's words, as the user would
    // otherwise see only magenta or a picture in one corner.
    bool allWhole = true;
    for (int32_t face = 0; face < FACE_COUNT; ++face) {
        const FaceLoadReport report = loadFaceTexture(faceTextures[face], SKY_FACES[face].fileName);
        if (faceTextures[face] == 0) {
            std::fprintf(stderr, "skyview: out of memory while loading %s\n", SKY_FACES[face].fileName);
            return 1;
        }
        if (!report.whole) {
            std::fprintf(stderr, "skyview: %s: %s\n", SKY_FACES[face].fileName, report.status.c_str());
            allWhole = false;
        }
    }
    if (!allWhole)
        std::fputs("skyview: run skyface check here for details\n", stderr);

    // Sky list, and the cursor at the centre so that the first frame reads no offset.
    if (!buildSkyList(faceTextures)) {
        std::fprintf(stderr, "skyview: out of memory while compiling the sky\n");
        return 1;
    }
    placeCursor(CENTRE_X, CENTRE_Y, HIDDEN);
    return 0;
}

bool runFrame(ViewState& view)
{
    const bool readOk = readMouse(&view.mouseX, &view.mouseY) == 0;
    placeCursor(CENTRE_X, CENTRE_Y, HIDDEN);
    const ViewTurn turn = turnView(view, {view.mouseX, view.mouseY, readOk});
    view.dx = turn.dx;
    view.dy = turn.dy;
    view.yaw = turn.yaw;
    view.pitch = turn.pitch;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    drawSky(static_cast<float>(view.pitch), static_cast<float>(view.yaw), static_cast<float>(view.roll));
    presentFrame();
    return keyState(ESCAPE_SCAN_CODE) == 0;
}
