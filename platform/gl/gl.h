// OpenGL 1.1 and the GLU calls the 3D text makes, drawn by OSMesa into the bitmap of a
// memory device context (see wgl.h). The functions reach the OSMesa context that wgl.h
// made current; they never bind to whatever other OpenGL library the process has loaded.
#pragma once

// These types must keep the size and signedness OSMesa was built with: gl.cpp casts the looked-up
// pointers to signatures made of them, and a wrong width would pass garbage without a compile
// error.
typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef void GLvoid;

// GL_FALSE and GL_NO_ERROR equal the zero that a call returns when OSMesa is absent.
#define GL_FALSE 0
#define GL_TRUE 1
#define GL_NO_ERROR 0

// The constants from here on carry OpenGL's own values, as they reach the library untranslated.
#define GL_LINES 0x0001
#define GL_LINE_LOOP 0x0002
#define GL_TRIANGLES 0x0004
#define GL_QUADS 0x0007

// Bits, to be joined with | in one glClear call.
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000

#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#define GL_CCW 0x0901
#define GL_LIGHTING 0x0B50
#define GL_LIGHT_MODEL_TWO_SIDE 0x0B52
#define GL_LIGHT_MODEL_AMBIENT 0x0B53
#define GL_CULL_FACE 0x0B44
#define GL_DEPTH_TEST 0x0B71
#define GL_VIEWPORT 0x0BA2
#define GL_TEXTURE_GEN_S 0x0C60
#define GL_TEXTURE_GEN_T 0x0C61
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_MAX_TEXTURE_SIZE 0x0D33
#define GL_TEXTURE_2D 0x0DE1

#define GL_UNSIGNED_BYTE 0x1401
#define GL_COMPILE 0x1300
#define GL_AMBIENT 0x1200
#define GL_DIFFUSE 0x1201
#define GL_SPECULAR 0x1202
#define GL_POSITION 0x1203
#define GL_SPOT_DIRECTION 0x1204
#define GL_SPOT_EXPONENT 0x1205
#define GL_SPOT_CUTOFF 0x1206
#define GL_EMISSION 0x1600
#define GL_SHININESS 0x1601
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#define GL_FLAT 0x1D00
#define GL_SMOOTH 0x1D01

#define GL_S 0x2000
#define GL_T 0x2001
#define GL_MODULATE 0x2100
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_TEXTURE_ENV 0x2300
#define GL_OBJECT_LINEAR 0x2401
#define GL_TEXTURE_GEN_MODE 0x2500
#define GL_OBJECT_PLANE 0x2501
#define GL_NEAREST 0x2600
#define GL_LINEAR 0x2601
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
#define GL_REPEAT 0x2901

// Lights are numbered consecutively, so light i is GL_LIGHT0 + i.
#define GL_LIGHT0 0x4000
#define GL_LIGHT1 0x4001

// Primitives and display lists.
void glBegin(GLenum mode);
// Must close each glBegin; most other calls, glGetError among them, are not allowed between the
// two.
void glEnd();
// Takes the normal and colour current at this moment, so glNormal3f has to come before the
// vertices it is meant for.
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void glNormal3f(GLfloat x, GLfloat y, GLfloat z);
// Records calls until glEndList and replaces a list that already has this number. With GL_COMPILE
// the calls are stored but not run.
void glNewList(GLuint list, GLenum mode);
void glEndList();
void glCallList(GLuint list);
// Deletes the numbers list to list + range - 1; those without a list are ignored.
void glDeleteLists(GLuint list, GLsizei range);
GLboolean glIsList(GLuint list);

// Transforms.
void glMatrixMode(GLenum mode);
void glLoadIdentity();
// Multiplies the current matrix, so glLoadIdentity usually comes first. zNear and zFar are
// distances in front of the eye and must both be positive.
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
// Multiplies the current matrix on the right, so of several transforms the one called last acts on
// the vertices first. At the end of a glyph's list it shifts whatever is drawn next, which is how
// consecutive lists form a line of text.
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
// The angle is in degrees, counter-clockwise about the axis (x, y, z).
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);

// Buffers and state.
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClearDepth(GLclampd depth);
void glClear(GLbitfield mask);
void glFlush();
void glFinish();
void glEnable(GLenum cap);
void glDisable(GLenum cap);
GLboolean glIsEnabled(GLenum cap);
// Leaves values untouched when OSMesa is absent, so set them to a usable default first, as
// RowBytes in scaleimage.cpp does.
void glGetIntegerv(GLenum name, GLint* values);
void glGetFloatv(GLenum name, GLfloat* values);
// Returns a recorded error and clears it. Without OSMesa it gives GL_NO_ERROR, so that answer does
// not prove that anything was drawn.
GLenum glGetError();
void glPixelStorei(GLenum name, GLint value);
void glCullFace(GLenum mode);
void glShadeModel(GLenum mode);
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);

// Lights and materials.
void glLightfv(GLenum light, GLenum name, const GLfloat* values);
void glLightf(GLenum light, GLenum name, GLfloat value);
void glLightModelfv(GLenum name, const GLfloat* values);
void glLightModeli(GLenum name, GLint value);
void glMaterialfv(GLenum face, GLenum name, const GLfloat* values);
void glMaterialf(GLenum face, GLenum name, GLfloat value);

// Textures.
void glGenTextures(GLsizei count, GLuint* names);
void glDeleteTextures(GLsizei count, const GLuint* names);
void glBindTexture(GLenum target, GLuint name);
void glTexParameteri(GLenum target, GLenum name, GLint value);
void glTexEnvi(GLenum target, GLenum name, GLint value);
// Reads rows padded to GL_UNPACK_ALIGNMENT, 4 by default: an RGB row of 5 pixels takes 16 bytes,
// not 15.
void glTexImage2D(GLenum target, GLint level, GLint components, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels);
void glTexGeni(GLenum coord, GLenum name, GLint value);
void glTexGenfv(GLenum coord, GLenum name, const GLfloat* values);

// Scales an image of unsigned bytes (GL_RGB or GL_RGBA, rows packed by the
// GL_UNPACK_ALIGNMENT / GL_PACK_ALIGNMENT given to glPixelStorei) by averaging the source
// pixels each target pixel covers. 0, or GLU_INVALID_ENUM / GLU_INVALID_VALUE /
// GLU_OUT_OF_MEMORY.
#define GLU_INVALID_ENUM 100900
// Given for a negative size, or for a null buffer when no size is zero.
#define GLU_INVALID_VALUE 100901
#define GLU_OUT_OF_MEMORY 100902
GLint gluScaleImage(GLenum format, GLint widthIn, GLint heightIn, GLenum typeIn, const void* dataIn, GLint widthOut,
                    GLint heightOut, GLenum typeOut, void* dataOut);
