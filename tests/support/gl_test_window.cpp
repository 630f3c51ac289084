/*
 * Gives the tests one shared OpenGL window: main registers a gtest environment whose SetUp opens
 * it, before the first test, at the viewer's size, and setViewerProjection loads the viewer's
 * perspective with identity matrices.
 */
#include "support/gl_test_window.h"

#include "main/view_parameters.h"
#include "platform/window.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

namespace {

struct GlWindowEnvironment : testing::Environment {
    void SetUp() override
    {
        ASSERT_EQ(openWindow(GL_TEST_WIDTH, GL_TEST_HEIGHT, BITS_PER_PIXEL), 0)
            << "cannot open the test window (is DISPLAY set?): " << windowError();
    }
};

}  // namespace

void setViewerProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, ASPECT, NEAR_PLANE, FAR_PLANE);
    // Switching back last leaves model-view current, so a test's own transforms land there.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // gtest owns and deletes the environment.
    testing::AddGlobalTestEnvironment(new GlWindowEnvironment);
    return RUN_ALL_TESTS();
}
