/*
 * Builds the projection, viewing and inverse matrices in plain arithmetic and hands the first two
 * to GL by multiplying them onto the current matrix. Un-projection chains MultiplyMatrices and
 * InvertMatrix and touches no GL state, while the stroke character draws directly and leaves the
 * matrix moved. Element (row, column) sits at index column * 4 + row throughout, so the builders,
 * the product and the GL calls agree on layout. Degenerate input is reported by an empty optional
 * or a 0 result, except in the look-at path, which always yields a matrix.
 */
#include "wx/controls/GlHelpers.h"

#include <cmath>

#include <GL/gl.h>

#include "wx/controls/StrokeFont.h"

namespace {

constexpr double kPerspectivePi = 3.14159265358979323846;

struct Vector3f {
    float x;
    float y;
    float z;
};

Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    // Right-handed product: (1,0,0) with (0,1,0) gives (0,0,1). Swapping the arguments flips the
    // sign, which would mirror the view built from it.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3f Normalised(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of turning into NaN. LookAtMatrix meets this when
    // eye and centre coincide or when up is parallel to the line of sight.
    if (length == 0.0f) {
        return v;
    }
    return {v.x / length, v.y / length, v.z / length};
}

GlMatrix Identity()
{
    GlMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

}  // namespace

std::optional<GlMatrix> PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar)
{
    // Half of the vertical angle, in radians: 45 degrees gives 22.5 degrees, about 0.393.
    const double radians = fovy / 2.0 * kPerspectivePi / 180.0;
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0) {
        return std::nullopt;
    }
    // For 45 degrees this is about 2.414. Dividing it by the aspect for x keeps proportions: at
    // aspect 2, m[0] is about 1.207.
    const double cotangent = std::cos(radians) / sine;
    GlMatrix m{};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    // Together with m[14] this maps depth to -1..1 after the division by w, which m[11] sets to
    // -z. With near 1 and far 50, m[10] is -51/49 and m[14] is -100/49, so z = -1 ends at -1 and z
    // = -50 ends at 1.
    m[10] = -(zFar + zNear) / depth;
    m[11] = -1.0;
    m[14] = -2.0 * zNear * zFar / depth;
    return m;
}

GlMatrix LookAtMatrix(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                      double upX, double upY, double upZ)
{
    const Vector3f forward = Normalised({static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                                         static_cast<float>(centerZ - eyeZ)});
    const Vector3f up{static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    const Vector3f side = Normalised(Cross(forward, up));
    // Needs no normalising, since side and forward are already unit length and perpendicular.
    const Vector3f upright = Cross(side, forward);
    // Rows S, U, -F.
    GlMatrix rotation = Identity();
    // A row is spread over indices four apart, so side fills 0, 4 and 8.
    rotation[0] = side.x;
    rotation[4] = side.y;
    rotation[8] = side.z;
    rotation[1] = upright.x;
    rotation[5] = upright.y;
    rotation[9] = upright.z;
    rotation[2] = -forward.x;
    rotation[6] = -forward.y;
    rotation[10] = -forward.z;
    GlMatrix move = Identity();
    move[12] = -eyeX;
    move[13] = -eyeY;
    move[14] = -eyeZ;
    // The move must act on a point first, hence it stands on the right. With the eye at (0, 0,
    // 2.5) looking at the origin and up along y, the rotation is the identity and the origin lands
    // at z = -2.5.
    return MultiplyMatrices(rotation, move);
}

GlMatrix MultiplyMatrices(const GlMatrix& a, const GlMatrix& b)
{
    GlMatrix product{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // Row of a times column of b; k walks a in steps of four and b in steps of one.
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            product[column * 4 + row] = sum;
        }
    }
    return product;
}

std::optional<GlMatrix> InvertMatrix(const GlMatrix& m)
{
    // Cofactors of the 4x4 matrix, then the adjugate over the determinant.
    GlMatrix inverse{};
    inverse[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
                 m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inverse[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
                 m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inverse[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
                 m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inverse[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
                  m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inverse[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
                 m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inverse[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
                 m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inverse[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
                 m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inverse[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
                  m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inverse[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
                 m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inverse[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
                 m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inverse[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
                  m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inverse[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
                  m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inverse[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
                 m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inverse[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
                 m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inverse[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
                  m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inverse[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
                  m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first column using cofactors already in place, so it has to run before the
    // division below overwrites them.
    const double determinant = m[0] * inverse[0] + m[1] * inverse[4] + m[2] * inverse[8] + m[3] * inverse[12];
    if (determinant == 0.0) {
        return std::nullopt;
    }
    // For a diagonal of 2s the adjugate holds 8 and the determinant is 16, giving 0.5.
    for (double& value : inverse) {
        value /= determinant;
    }
    return inverse;
}

void myGluPerspective(double fovy, double aspect, double zNear, double zFar)
{
    // Without a matrix the current GL matrix stays as it was.
    if (const auto matrix = PerspectiveMatrix(fovy, aspect, zNear, zFar)) {
        glMultMatrixd(matrix->data());
    }
}

void myGluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
                 double upY, double upZ)
{
    const GlMatrix matrix = LookAtMatrix(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
    glMultMatrixd(matrix.data());
}

int myGluUnProject(double winX, double winY, double winZ, const double* model, const double* proj,
                   const int* viewport, double* objX, double* objY, double* objZ)
{
    GlMatrix modelMatrix;
    GlMatrix projMatrix;
    for (int i = 0; i < 16; ++i) {
        modelMatrix[i] = model[i];
        projMatrix[i] = proj[i];
    }
    // Points go through model and then projection, so the inverse of this product leads from clip
    // space straight back to object space.
    const auto inverse = InvertMatrix(MultiplyMatrices(projMatrix, modelMatrix));
    if (!inverse) {
        return 0;
    }
    // Undoes the viewport mapping to -1..1. In an 800 wide viewport starting at 0, winX 400
    // becomes 0 and winX 0 becomes -1; winZ 0 is the near plane and 1 the far one.
    const double in[4] = {2.0 * (winX - viewport[0]) / viewport[2] - 1.0,
                          2.0 * (winY - viewport[1]) / viewport[3] - 1.0, 2.0 * winZ - 1.0, 1.0};
    double out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] = 0.0;
        for (int k = 0; k < 4; ++k) {
            out[row] += (*inverse)[k * 4 + row] * in[k];
        }
    }
    // Checked before the outputs are written, because the division by w has no result here.
    if (out[3] == 0.0) {
        return 0;
    }
    *objX = out[0] / out[3];
    *objY = out[1] / out[3];
    *objZ = out[2] / out[3];
    return 1;
}

void myGlutStrokeCharacter(unsigned int c)
{
    const strokefont::Glyph* glyph = strokefont::RomanGlyph(c);
    if (glyph == nullptr) {
        return;
    }
    // One strip per stroke, so that separate strokes are not joined by a line.
    for (int s = 0; s < glyph->strokeCount; ++s) {
        const strokefont::Stroke& stroke = glyph->strokes[s];
        glBegin(GL_LINE_STRIP);
        for (int p = 0; p < stroke.pointCount; ++p) {
            glVertex2f(stroke.points[p].x, stroke.points[p].y);
        }
        glEnd();
        // Points over the joints round them off when lines are thick.
        glBegin(GL_POINTS);
        for (int p = 0; p < stroke.pointCount; ++p) {
            glVertex2f(stroke.points[p].x, stroke.points[p].y);
        }
        glEnd();
    }
    // The advance stays in the current matrix, so successive calls set a string; a caller that
    // needs the old position must push and pop around them.
    glTranslatef(glyph->width, 0.0f, 0.0f);
}
