#include "dll/Quaternion.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

#include "calc/orientation/ComplementaryFilter.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

constexpr double kPi = 3.141592653589793;
// sin(π) as a double: the interpolation still divides by it for opposite
// quaternions.
constexpr double kSinPi = 1.2246467991473532e-16;
// Closer than this the running average simply takes the new element.
constexpr double kMinAngle = 0.0001;
// Beyond this the middle angle is at ±90° and the outer angles are coupled.
constexpr double kGimbalLimit = 0.9999999;

// One element of the rotation matrix of a (unit) quaternion, ±R[row][column]:
// an order needs five of the nine, so only those are computed.
struct Element {
    int sign;
    int row;
    int column;
    double Of(const Quaternion& q) const { return sign * Entry(q); }
    double Entry(const Quaternion& q) const
    {
        switch (row * 3 + column) {
        case 0: return 1 - 2 * (q.y * q.y + q.z * q.z);
        case 1: return 2 * (q.x * q.y - q.w * q.z);
        case 2: return 2 * (q.x * q.z + q.w * q.y);
        case 3: return 2 * (q.x * q.y + q.w * q.z);
        case 4: return 1 - 2 * (q.x * q.x + q.z * q.z);
        case 5: return 2 * (q.y * q.z - q.w * q.x);
        case 6: return 2 * (q.x * q.z - q.w * q.y);
        case 7: return 2 * (q.y * q.z + q.w * q.x);
        default: return 1 - 2 * (q.x * q.x + q.y * q.y);
        }
    }
};

// atan2 of two elements.
struct Arctangent {
    Element y;
    Element x;
    double Of(const Quaternion& q) const { return std::atan2(y.Of(q), x.Of(q)); }
};

enum Axis { X = 0, Y = 1, Z = 2 };

// One axis order: the middle angle is the arcsine of one element, the first
// and last axes take arctangents; at the gimbal the last axis is 0 and the
// first takes the whole remaining rotation.
struct EulerOrder {
    const wchar_t* name;
    Axis middleAxis;
    Element middle;
    Axis firstAxis;
    Arctangent first;
    Axis lastAxis;
    Arctangent last;
    Arctangent firstAtGimbal;
};

// The order of every decoded sample's angles comes first.
constexpr EulerOrder kOrders[] = {
    {L"ZYX", Y, {-1, 2, 0}, Z, {{1, 1, 0}, {1, 0, 0}}, X, {{1, 2, 1}, {1, 2, 2}}, {{-1, 0, 1}, {1, 1, 1}}},
    {L"XYZ", Y, {1, 0, 2}, X, {{-1, 1, 2}, {1, 2, 2}}, Z, {{-1, 0, 1}, {1, 0, 0}}, {{1, 2, 1}, {1, 1, 1}}},
    {L"XZY", Z, {-1, 0, 1}, X, {{1, 2, 1}, {1, 1, 1}}, Y, {{1, 0, 2}, {1, 0, 0}}, {{-1, 1, 2}, {1, 2, 2}}},
    {L"YXZ", X, {-1, 1, 2}, Y, {{1, 0, 2}, {1, 2, 2}}, Z, {{1, 1, 0}, {1, 1, 1}}, {{-1, 2, 0}, {1, 0, 0}}},
    {L"YZX", Z, {1, 1, 0}, Y, {{-1, 2, 0}, {1, 0, 0}}, X, {{-1, 1, 2}, {1, 1, 1}}, {{1, 0, 2}, {1, 2, 2}}},
    {L"ZXY", X, {1, 2, 1}, Z, {{-1, 0, 1}, {1, 1, 1}}, Y, {{-1, 2, 0}, {1, 2, 2}}, {{1, 1, 0}, {1, 0, 0}}},
};

// The angles of the order, in degrees about X, Y and Z.
inline void anglesOf(const EulerOrder& rule, const Quaternion& q, double& aboutX, double& aboutY, double& aboutZ)
{
    const double middle = std::clamp(rule.middle.Of(q), -1.0, 1.0);
    double angles[3] = {};
    angles[rule.middleAxis] = std::asin(middle);
    if (std::fabs(middle) < kGimbalLimit) {
        angles[rule.firstAxis] = rule.first.Of(q);
        angles[rule.lastAxis] = rule.last.Of(q);
    } else {
        angles[rule.firstAxis] = rule.firstAtGimbal.Of(q);
    }
    aboutX = angles[X] * 180.0 / kPi;
    aboutY = angles[Y] * 180.0 / kPi;
    aboutZ = angles[Z] * 180.0 / kPi;
}

}  // namespace

Quaternion::Quaternion(const double& w, const double& x, const double& y, const double& z) : w(w), x(x), y(y), z(z) {}

Quaternion Quaternion::normalize(const Quaternion& q)
{
    Quaternion result = q;
    imu_tools::normalizeQuaternion(result.w, result.x, result.y, result.z);
    return result;
}

Quaternion Quaternion::inverse(const Quaternion& q)
{
    Quaternion result;
    imu_tools::invertQuaternion(q.w, q.x, q.y, q.z, result.w, result.x, result.y, result.z);
    return result;
}

Quaternion Quaternion::multiply(const Quaternion& a, const Quaternion& b)
{
    Quaternion result;
    imu_tools::quaternionMultiplication(a.w, a.x, a.y, a.z, b.w, b.x, b.y, b.z, result.w, result.x, result.y,
                                        result.z);
    return result;
}

Quaternion Quaternion::average(const std::vector<Quaternion>& list)
{
    if (list.empty()) {
        return Quaternion();
    }
    Quaternion avg = list.front();
    for (std::size_t i = 1; i < list.size(); ++i) {
        const Quaternion& q = list[i];
        const double k = static_cast<double>(i + 1);
        // No hemisphere correction: a negative dot product interpolates the
        // long way round.
        const double d = avg.w * q.w + avg.x * q.x + avg.y * q.y + avg.z * q.z;
        double theta = 0.0;
        double s = 0.0;
        if (d > 1.0) {
            avg = q;
            continue;
        }
        if (d < -1.0) {
            theta = kPi;
            s = kSinPi;
        } else {
            theta = std::acos(d);
            if (theta < kMinAngle) {
                avg = q;
                continue;
            }
            s = std::sin(theta);
        }
        const double t = 0.5 / k;
        const double fromAvg = std::sin((1.0 - t) * theta) / s;
        const double fromQ = std::sin(t * theta) / s;
        avg = normalize(Quaternion(avg.w * fromAvg + q.w * fromQ, avg.x * fromAvg + q.x * fromQ,
                                   avg.y * fromAvg + q.y * fromQ, avg.z * fromAvg + q.z * fromQ));
    }
    return avg;
}

std::vector<double> Quaternion::toEulerAngles(const std::wstring& order) const
{
    std::vector<double> angles(3);
    toEulerAngles(order, angles[0], angles[1], angles[2]);
    return angles;
}

void Quaternion::toEulerAngles(const std::wstring& order, double& aboutX, double& aboutY, double& aboutZ) const
{
    // Compared character by character: every decoded orientation comes here.
    const EulerOrder* rule =
        std::find_if(std::begin(kOrders), std::end(kOrders), [&order](const EulerOrder& candidate) {
            return order.size() == 3 && order[0] == candidate.name[0] && order[1] == candidate.name[1] &&
                   order[2] == candidate.name[2];
        });
    if (rule == std::end(kOrders)) {
        TAVORIN_LOG(-2, L"Unsupported Euler order: " << order);
        aboutX = aboutY = aboutZ = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    anglesOf(*rule, *this, aboutX, aboutY, aboutZ);
}

void Quaternion::zyxAngles(double& aboutX, double& aboutY, double& aboutZ) const
{
    // The rule a constant: its element choices fold away.
    anglesOf(kOrders[0], *this, aboutX, aboutY, aboutZ);
}

double Quaternion::zyxAboutZ() const
{
    // Z is the first axis of the order: its arctangent, or at the gimbal the
    // whole remaining rotation; the middle angle's arcsine only decides which.
    const EulerOrder& rule = kOrders[0];
    const double middle = std::clamp(rule.middle.Of(*this), -1.0, 1.0);
    const double aboutZ = std::fabs(middle) < kGimbalLimit ? rule.first.Of(*this) : rule.firstAtGimbal.Of(*this);
    return aboutZ * 180.0 / kPi;
}

}  // namespace tavorin
