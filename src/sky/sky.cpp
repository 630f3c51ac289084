#include "sky/sky.h"

#include <GL/gl.h>

uint32_t faceTextures[FACE_COUNT] = {};
uint32_t skyList = 0;

bool buildSkyList(const uint32_t textureNames[FACE_COUNT])
{
    const GLuint list = glGenLists(1);
    if (list == 0)
        return false;
    glNewList(list, GL_COMPILE);
    for (int32_t face = 0; face < FACE_COUNT; ++face) {
        // A binding cannot change between glBegin and glEnd, so every face is its own quad.
        glBindTexture(GL_TEXTURE_2D, textureNames[face]);
        glBegin(GL_QUADS);
        for (const SkyVertex& vertex : SKY_CUBE[face]) {
            glTexCoord2d(vertex.s, vertex.t);
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
        glEnd();
    }
    glEndList();
    // Freed only once its replacement exists, so the new list never takes the old one's name.
    if (skyList != 0)
        glDeleteLists(skyList, 1);
    skyList = list;
    return true;
}

void drawSky(float pitch, float yaw, float roll)
{
    glPushMatrix();
    glPushAttrib(GL_ENABLE_BIT);
    // The list binds each face's texture in turn; the caller gets back the one it had bound.
    GLint lastTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);

    // The cube sits at the eye, behind everything drawn after it: it needs no depth test, and its
    // depths must not hide what comes later, so the depth buffer is cleared once it is drawn.
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // Under the default texture environment white shows the textures' own colours. Not part of the
    // enable bits, so it stays white afterwards.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    // Rotation only: the caller's translation is dropped, so the cube is always centred on the eye.
    glLoadIdentity();
    glRotatef(pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(yaw, 0.0f, 1.0f, 0.0f);
    glRotatef(roll, 0.0f, 0.0f, 1.0f);
    glCallList(skyList);

    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    glPopAttrib();
    glPopMatrix();
    glClear(GL_DEPTH_BUFFER_BIT);
}
