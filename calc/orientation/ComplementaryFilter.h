// Quaternion and vector arithmetic shared by the orientation filters, step
// integration and tavorin::Quaternion. Quaternions are (w, x, y, z) =
// (q0, q1, q2, q3); inputs come by value, results through references.
#pragma once

namespace imu_tools {

// Divides by the Euclidean norm; a zero vector stays as it is.
void normalizeVector(double& x, double& y, double& z);

// Divides by the norm; a zero quaternion stays as it is.
void normalizeQuaternion(double& q0, double& q1, double& q2, double& q3);

// The conjugate: the inverse of a unit quaternion, nothing is divided.
void invertQuaternion(double q0, double q1, double q2, double q3, double& r0, double& r1, double& r2, double& r3);

// The Hamilton product p ⊗ q.
void quaternionMultiplication(double p0, double p1, double p2, double p3, double q0, double q1, double q2, double q3,
                              double& r0, double& r1, double& r2, double& r3);

// r = R(q)·v. q is taken as given: a non-unit q scales the result by its
// squared norm.
void rotateVectorByQuaternion(double x, double y, double z, double q0, double q1, double q2, double q3, double& rx,
                              double& ry, double& rz);

}  // namespace imu_tools
