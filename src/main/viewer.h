#pragma once
// The viewer: start-up (window, projection, faces, sky list) and one frame of the mouse-look loop.
// main repeats the frame until it says stop; tests drive the same procedures.
#include "main/view_parameters.h"

#include <cstdint>

// The loop's state, in degrees and drawing-area pixels.
struct ViewState {
    int32_t mouseX = 0, mouseY = 0;
    int32_t dx = 0, dy = 0;
    int32_t pitch = START_PITCH;
    int32_t yaw = START_YAW;
    int32_t roll = 0;
};

// One mouse read: the position in drawing-area pixels, and whether the read succeeded.
struct MouseReading {
    int32_t x, y;
    bool valid;
};

struct ViewTurn {
    int32_t dx, dy;      // the cursor's offset from the centre, 0 for a failed read
    int32_t yaw, pitch;  // the new angles, wrapped into (-360, 360)
};

// The turn one mouse reading gives the view.
ViewTurn turnView(const ViewState& view, const MouseReading& mouse);

// Opens the window, sets the projection, loads the six faces from the current directory, compiles
// the sky list and places the cursor at the centre. Each face that did not load whole gets a line
// on stderr ("skyview: skyft.bmp: magenta: missing"), then one line points to skyface check. 0 on
// success; otherwise one line on stderr has said why and the result is 1.
int32_t startViewer();

// Reads the mouse, turns the view, redraws and presents; false once Escape is down.
bool runFrame(ViewState& view);
