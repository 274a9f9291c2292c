// The orientation value of the whole system: a unit quaternion (w, x, y, z)
// with normalise, inverse, product, average and Euler angles in degrees.
#pragma once

#include <string>
#include <vector>

namespace tavorin {

class Quaternion {
public:
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // The identity.
    Quaternion() = default;
    Quaternion(const double& w, const double& x, const double& y, const double& z);

    // A zero quaternion comes back unchanged.
    static Quaternion normalize(const Quaternion& q);
    // The conjugate; the inverse only of a unit quaternion.
    static Quaternion inverse(const Quaternion& q);
    // The Hamilton product a ⊗ b.
    static Quaternion multiply(const Quaternion& a, const Quaternion& b);
    // Running spherical interpolation: each further element pulls the result
    // 0.5/k of the way toward itself. The identity for an empty list.
    static Quaternion average(const std::vector<Quaternion>& list);

    // Angles in degrees about X, Y and Z, in that order whatever the order of
    // the rotations ("XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"; R = R_first ·
    // R_second · R_third). Any other order gives three NaN and a log line.
    std::vector<double> toEulerAngles(const std::wstring& order) const;
    // The same without building a vector, for the per-sample path.
    void toEulerAngles(const std::wstring& order, double& aboutX, double& aboutY, double& aboutZ) const;
    // The angle about Z that toEulerAngles(L"ZYX") gives, bit for bit,
    // without computing the other two.
    double zyxAboutZ() const;
    // The three angles toEulerAngles(L"ZYX") gives, bit for bit, without
    // matching an order: every decoded orientation's angles.
    void zyxAngles(double& aboutX, double& aboutY, double& aboutZ) const;
};

}  // namespace tavorin
