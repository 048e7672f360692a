// What the web toolkit and its OpenGL emulation lack or get wrong, supplied
// under their own names so that the game's drawing code is the same as on
// the desktop.
#include <GL/glu.h>
#include <GL/glut.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A point of the sphere of `radius` at `polar` from the +z pole and `around`
// the z axis from +x, with its outward normal.
void sphereVertex(double radius, double polar, double around) {
    const double x = std::sin(polar) * std::cos(around);
    const double y = std::sin(polar) * std::sin(around);
    const double z = std::cos(polar);
    glNormal3f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
    glVertex3f(static_cast<GLfloat>(radius * x), static_cast<GLfloat>(radius * y), static_cast<GLfloat>(radius * z));
}

}  // namespace

// The toolkit's solid sphere, centred on the origin with its poles on the z
// axis, as quads: the emulation draws quads but not quad strips. Each quad
// runs counter-clockwise seen from outside, as the desktop toolkit's do.
void glutSolidSphere(GLdouble radius, GLint slices, GLint stacks) {
    glBegin(GL_QUADS);
    for (int stack = 0; stack < stacks; ++stack) {
        const double upper = kPi * stack / stacks;
        const double lower = kPi * (stack + 1) / stacks;
        for (int slice = 0; slice < slices; ++slice) {
            const double first = 2.0 * kPi * slice / slices;
            const double next = 2.0 * kPi * (slice + 1) / slices;
            sphereVertex(radius, upper, first);
            sphereVertex(radius, lower, first);
            sphereVertex(radius, lower, next);
            sphereVertex(radius, upper, next);
        }
    }
    glEnd();
}

// The camera transform: looks from the eye towards the centre, with `up`
// pointing up the screen. The emulation's own leaves the matrix unchanged.
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY, GLdouble centreZ,
               GLdouble upX, GLdouble upY, GLdouble upZ) {
    double f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    const double fLength = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f) {
        c /= fLength;
    }
    // side = forward x up, normalised; then the true up = side x forward.
    double s[3] = {f[1] * upZ - f[2] * upY, f[2] * upX - f[0] * upZ, f[0] * upY - f[1] * upX};
    const double sLength = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& c : s) {
        c /= sLength;
    }
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};

    // Column-major: the rows of the rotation are side, up and -forward.
    const GLfloat rotation[16] = {
        static_cast<GLfloat>(s[0]), static_cast<GLfloat>(u[0]), static_cast<GLfloat>(-f[0]), 0.0f,
        static_cast<GLfloat>(s[1]), static_cast<GLfloat>(u[1]), static_cast<GLfloat>(-f[1]), 0.0f,
        static_cast<GLfloat>(s[2]), static_cast<GLfloat>(u[2]), static_cast<GLfloat>(-f[2]), 0.0f,
        0.0f,                       0.0f,                       0.0f,                        1.0f,
    };
    glMultMatrixf(rotation);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}
