// What the web toolkit and its OpenGL emulation lack or get wrong, supplied
// under their own names so that the game's drawing code is the same as on
// the desktop.
#include <emscripten.h>

#include <array>
#include <cmath>

#include "platform/toolkit.h"

namespace {

// The colour last given with glColor outside glBegin and glEnd, as the
// emulation keeps it: red, green, blue and alpha. OpenGL's own way to read
// it back (GL_CURRENT_COLOR) is not in the emulation.
// clang-format off
EM_JS(void, readCurrentColour, (GLfloat* rgba), {
    HEAPF32.set(GLImmediate.clientColor, rgba >> 2);
});
// clang-format on

constexpr double kPi = 3.14159265358979323846;

using Vec3 = std::array<double, 3>;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 normalised(const Vec3& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// A point of the sphere of `radius` at `polar` from the +z pole and `around`
// the z axis from +x, in `colour`.
void sphereVertex(const std::array<GLfloat, 4>& colour, double radius, double polar, double around) {
    const double x = std::sin(polar) * std::cos(around);
    const double y = std::sin(polar) * std::sin(around);
    const double z = std::cos(polar);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glVertex3f(static_cast<GLfloat>(radius * x), static_cast<GLfloat>(radius * y), static_cast<GLfloat>(radius * z));
}

}  // namespace

// GLUT's solid sphere, centred on the origin with its poles on the z
// axis, as quads: the emulation draws quads but not quad strips. Each quad
// runs counter-clockwise seen from outside, as freeglut's do.
//
// Each point carries its position and the current colour. The emulation
// builds a shader program for each set of values its points carry; the
// game's quads carry a position and a colour, so a sphere that carries the
// same is drawn by the same program, and a frame needs one. Normals would
// make a second program for nothing: lighting is off.
void glutSolidSphere(GLdouble radius, GLint slices, GLint stacks) {
    std::array<GLfloat, 4> colour{};
    readCurrentColour(colour.data());
    glBegin(GL_QUADS);
    for (int stack = 0; stack < stacks; ++stack) {
        const double upper = kPi * stack / stacks;
        const double lower = kPi * (stack + 1) / stacks;
        for (int slice = 0; slice < slices; ++slice) {
            const double first = 2.0 * kPi * slice / slices;
            const double next = 2.0 * kPi * (slice + 1) / slices;
            sphereVertex(colour, radius, upper, first);
            sphereVertex(colour, radius, lower, first);
            sphereVertex(colour, radius, lower, next);
            sphereVertex(colour, radius, upper, next);
        }
    }
    glEnd();
}

// The camera transform: looks from the eye towards the centre, with `up`
// pointing up the screen. The emulation's own leaves the matrix unchanged.
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY, GLdouble centreZ,
               GLdouble upX, GLdouble upY, GLdouble upZ) {
    const Vec3 forward = normalised({centreX - eyeX, centreY - eyeY, centreZ - eyeZ});
    const Vec3 side = normalised(cross(forward, {upX, upY, upZ}));
    const Vec3 up = cross(side, forward);

    // Column-major: the rows of the rotation are side, up and -forward.
    const auto single = [](double value) { return static_cast<GLfloat>(value); };
    // clang-format off
    const GLfloat rotation[16] = {
        single(side[0]), single(up[0]), single(-forward[0]), 0.0f,
        single(side[1]), single(up[1]), single(-forward[1]), 0.0f,
        single(side[2]), single(up[2]), single(-forward[2]), 0.0f,
        0.0f,            0.0f,          0.0f,                1.0f,
    };
    // clang-format on
    glMultMatrixf(rotation);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

// The shading model. The emulation always shades smoothly, which is the model
// the game asks for; its own version only warns that it is not written.
void glShadeModel(GLenum /*mode*/) {}
