#include "main/viewer.h"

#include <gtest/gtest.h>

namespace {

ViewState at(int32_t yaw, int32_t pitch)
{
    ViewState view;
    view.yaw = yaw;
    view.pitch = pitch;
    return view;
}

TEST(ViewTurn, OneReadingTurnsTheViewByItsOffsetFromTheCentre)
{
    struct Case {
        const char* what;
        ViewState view;
        MouseReading mouse;
        ViewTurn expected;  // dx, dy, yaw, pitch
    };
    const Case cases[] = {
        {"no move", at(0, 1), {512, 384, true}, {0, 0, 0, 1}},
        {"right 88", at(0, 1), {600, 384, true}, {88, 0, 88, 1}},
        {"left and up", at(10, 1), {467, 369, true}, {-45, -15, -35, -14}},
        {"down to the corner", at(0, 0), {1023, 767, true}, {511, 383, 151, 23}},
        {"up to the first pixel", at(0, 0), {0, 0, true}, {-512, -384, -152, -24}},
        {"failed read moves nothing", at(30, -20), {-1, -1, false}, {0, 0, 30, -20}},
        {"failed read ignores a stale position", at(5, 6), {600, 500, false}, {0, 0, 5, 6}},
        {"wraps past +360", at(350, 355), {532, 394, true}, {20, 10, 10, 5}},
        {"wraps past -360", at(-350, -355), {492, 374, true}, {-20, -10, -10, -5}},
        {"exactly a full turn", at(300, 0), {572, 384, true}, {60, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewTurn turn = turnView(c.view, c.mouse);
        EXPECT_EQ(turn.dx, c.expected.dx);
        EXPECT_EQ(turn.dy, c.expected.dy);
        EXPECT_EQ(turn.yaw, c.expected.yaw);
        EXPECT_EQ(turn.pitch, c.expected.pitch);
    }
}

TEST(ViewTurn, ALongRunOneWayStaysWithinOneTurnAndKeepsTheSum)
{
    // A million frames of the largest move the window allows: the sum would overflow 32 bits
    // unwrapped; wrapped, the angle stays the sum modulo 360.
    ViewState view = at(0, 1);
    int64_t yawSum = 0;
    int64_t pitchSum = 1;
    for (int32_t frame = 0; frame < 1'000'000; ++frame) {
        const ViewTurn turn = turnView(view, {1023, 767, true});
        view.yaw = turn.yaw;
        view.pitch = turn.pitch;
        yawSum += 511;
        pitchSum += 383;
        ASSERT_GT(view.yaw, -360);
        ASSERT_LT(view.yaw, 360);
        ASSERT_LT(view.pitch, 360);
    }
    EXPECT_EQ(view.yaw, yawSum % 360);
    EXPECT_EQ(view.pitch, pitchSum % 360);
}

TEST(ViewTurn, TheFirstFrameShowsTheStartView)
{
    // The cursor is placed at the centre before the first read, so the first frame is the start.
    const ViewTurn turn = turnView(ViewState{}, {CENTRE_X, CENTRE_Y, true});
    EXPECT_EQ(turn.yaw, 0);
    EXPECT_EQ(turn.pitch, 1);
}

}  // namespace
