// Our own forms of the classic GL utility routines the 3-D view needs:
// perspective, look-at, un-projection and one stroke-font character. Each
// is a pure builder (tested without a GL context) plus a thin GL call that
// acts on the current matrix of the current context.
#pragma once

#include <array>
#include <optional>

// A 4x4 matrix, column-major as GL keeps it.
using GlMatrix = std::array<double, 16>;

// The perspective projection; none when the far and near planes coincide,
// the field of view is 0 or the aspect is 0.
std::optional<GlMatrix> PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
// The viewing transform: rotation (worked out in single precision) then the
// move by -eye.
GlMatrix LookAtMatrix(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                      double upX, double upY, double upZ);
// product = a · b.
GlMatrix MultiplyMatrices(const GlMatrix& a, const GlMatrix& b);
// The inverse; none when the determinant is 0.
std::optional<GlMatrix> InvertMatrix(const GlMatrix& m);

void myGluPerspective(double fovy, double aspect, double zNear, double zFar);
void myGluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
                 double upY, double upZ);
// Window to scene coordinates; 1 on success, 0 (outputs untouched) when the
// matrices cannot be inverted or the point lies at infinity.
int myGluUnProject(double winX, double winY, double winZ, const double* model, const double* proj,
                   const int* viewport, double* objX, double* objY, double* objZ);
// Draws one character of the Roman stroke font and moves the matrix on by
// its width; a character without a glyph draws nothing and does not move.
void myGlutStrokeCharacter(unsigned int c);
