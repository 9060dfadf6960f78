/*
 * Defines the OpenGL functions declared in gl.h as thin forwarders, so the rest of the program can
 * call them without linking to an OpenGL library. A call looks its name up through
 * gl::ProcAddress, which opens OSMesa if nothing has yet, and passes its arguments on unchanged.
 * State lives in the library's current context; what is kept here is a static pointer per
 * function. glNewList and glGenTextures are written out by hand because they also report what they
 * make to gl::NoteList and gl::NoteTextures.
 */
#include "platform/gl/gl.h"

#include "platform/gl/glproc.h"

// Each call goes to OSMesa's entry point of the same name, looked up once; without OSMesa
// (no context can be current then) it does nothing and returns zero.
#define ZV_GL_CALL(ret, name, params, args)                                                     \
    ret name params                                                                             \
    {                                                                                           \
        static const auto entry = reinterpret_cast<ret(*) params>(gl::ProcAddress(#name));      \
        if (!entry) return ret();                                                               \
        return entry args;                                                                      \
    }

// The parameter list serves both as the function's signature and as the type the looked-up pointer
// is cast to, so the compiler cannot check it against the library. If it differs from gl.h, it
// defines an overload and leaves the declared function undefined at link time. The name is also
// the lookup string and must be spelled exactly as OpenGL has it.
ZV_GL_CALL(void, glBegin, (GLenum mode), (mode))
ZV_GL_CALL(void, glEnd, (), ())
ZV_GL_CALL(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZV_GL_CALL(void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
void glNewList(GLuint list, GLenum mode)
{
    // The static is set on the first call and kept, a null result included, so a failed lookup is
    // not tried again.
    static const auto entry = reinterpret_cast<void (*)(GLuint, GLenum)>(gl::ProcAddress("glNewList"));
    if (!entry) return;
    // The caller chose the number, so it can be noted before the list is opened; without an entry
    // point nothing is made and nothing is noted.
    gl::NoteList(list);
    entry(list, mode);
}
// A missing library makes glIsList return GLboolean(), which is GL_FALSE.
ZV_GL_CALL(void, glEndList, (), ())
ZV_GL_CALL(void, glCallList, (GLuint list), (list))
ZV_GL_CALL(void, glDeleteLists, (GLuint list, GLsizei range), (list, range))
ZV_GL_CALL(GLboolean, glIsList, (GLuint list), (list))

ZV_GL_CALL(void, glMatrixMode, (GLenum mode), (mode))
ZV_GL_CALL(void, glLoadIdentity, (), ())
ZV_GL_CALL(void, glFrustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
           (l, r, b, t, n, f))
ZV_GL_CALL(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
           (l, r, b, t, n, f))
ZV_GL_CALL(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZV_GL_CALL(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))
ZV_GL_CALL(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZV_GL_CALL(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))

ZV_GL_CALL(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
ZV_GL_CALL(void, glClearDepth, (GLclampd depth), (depth))
ZV_GL_CALL(void, glClear, (GLbitfield mask), (mask))
ZV_GL_CALL(void, glFlush, (), ())
ZV_GL_CALL(void, glFinish, (), ())
ZV_GL_CALL(void, glEnable, (GLenum cap), (cap))
ZV_GL_CALL(void, glDisable, (GLenum cap), (cap))
ZV_GL_CALL(GLboolean, glIsEnabled, (GLenum cap), (cap))
ZV_GL_CALL(void, glGetIntegerv, (GLenum name, GLint* values), (name, values))
ZV_GL_CALL(void, glGetFloatv, (GLenum name, GLfloat* values), (name, values))
ZV_GL_CALL(GLenum, glGetError, (), ())
ZV_GL_CALL(void, glPixelStorei, (GLenum name, GLint value), (name, value))
ZV_GL_CALL(void, glCullFace, (GLenum mode), (mode))
ZV_GL_CALL(void, glShadeModel, (GLenum mode), (mode))
ZV_GL_CALL(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))

ZV_GL_CALL(void, glLightfv, (GLenum light, GLenum name, const GLfloat* values), (light, name, values))
ZV_GL_CALL(void, glLightf, (GLenum light, GLenum name, GLfloat value), (light, name, value))
ZV_GL_CALL(void, glLightModelfv, (GLenum name, const GLfloat* values), (name, values))
ZV_GL_CALL(void, glLightModeli, (GLenum name, GLint value), (name, value))
ZV_GL_CALL(void, glMaterialfv, (GLenum face, GLenum name, const GLfloat* values), (face, name, values))
ZV_GL_CALL(void, glMaterialf, (GLenum face, GLenum name, GLfloat value), (face, name, value))

void glGenTextures(GLsizei count, GLuint* names)
{
    static const auto entry = reinterpret_cast<void (*)(GLsizei, GLuint*)>(gl::ProcAddress("glGenTextures"));
    if (!entry) return;
    entry(count, names);
    // Noted only after the call, because the library writes the new names into the array; before
    // it the array holds nothing useful.
    gl::NoteTextures(count, names);
}
// Deleting only forwards: it does not tell the notes taken by glGenTextures.
ZV_GL_CALL(void, glDeleteTextures, (GLsizei count, const GLuint* names), (count, names))
ZV_GL_CALL(void, glBindTexture, (GLenum target, GLuint name), (target, name))
ZV_GL_CALL(void, glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))
ZV_GL_CALL(void, glTexEnvi, (GLenum target, GLenum name, GLint value), (target, name, value))
ZV_GL_CALL(void, glTexImage2D,
           (GLenum target, GLint level, GLint components, GLsizei w, GLsizei h, GLint border, GLenum format,
            GLenum type, const GLvoid* pixels),
           (target, level, components, w, h, border, format, type, pixels))
ZV_GL_CALL(void, glTexGeni, (GLenum coord, GLenum name, GLint value), (coord, name, value))
ZV_GL_CALL(void, glTexGenfv, (GLenum coord, GLenum name, const GLfloat* values), (coord, name, values))
