// Quaternion and vector arithmetic shared by the orientation filters, step
// integration and tavorin::Quaternion, and the quaternion complementary
// filter. Quaternions are (w, x, y, z) = (q0, q1, q2, q3); inputs come by
// value, results through references.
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

// Pulls a correction quaternion toward the identity by gain · dt · 200 (the
// gains are defined for 200 Hz), clamped to 0 … 1: spherical interpolation
// for dq0 < 0, linear otherwise; the result is normalised.
void scaleQuaternion(double gain, double dt, double& dq0, double& dq1, double& dq2, double& dq3);

// The gyroscope predicts, then the accelerometer corrects the tilt and the
// compass the heading, each by a small rotation scaled by its gain. It keeps
// the inverse of the orientation; the setter and getter convert. Every step
// leaves a finite unit quaternion.
class ComplementaryFilter {
public:
    ComplementaryFilter() = default;
    virtual ~ComplementaryFilter() = default;

    // Accepts 0 … 1; otherwise false and the gain stays.
    bool setGainAcc(double gain);
    bool setGainMag(double gain);
    double getGainAcc() const { return gainAcc; }
    double getGainMag() const { return gainMag; }
    void setDoAdaptiveGain(bool adaptive) { doAdaptiveGain = adaptive; }
    bool getDoAdaptiveGain() const { return doAdaptiveGain; }
    // The gravity magnitude against which the adaptive gain measures.
    void setAccMagnitude(double magnitude) { accMagnitude = magnitude; }

    // The orientation (sensor to world), stored unnormalised.
    void setOrientation(double w, double x, double y, double z);
    void getOrientation(double& w, double& x, double& y, double& z) const;

    // One step; ω in rad/s, dt in seconds. The compass only with useMag.
    void update(double ax, double ay, double az, double wx, double wy, double wz, double mx, double my, double mz,
                bool useMag, double dt);

    // alpha, reduced to nothing as |a| leaves the gravity magnitude by 10 to 20 %.
    double getAdaptiveGain(double alpha, double ax, double ay, double az) const;
    // The stored quaternion advanced by the angular rate, normalised.
    void getPrediction(double wx, double wy, double wz, double dt, double& p0, double& p1, double& p2,
                       double& p3) const;
    // The rotation taking the predicted gravity onto the measured one.
    void getAccCorrection(double ax, double ay, double az, double p0, double p1, double p2, double p3, double& dq0,
                          double& dq1, double& dq2, double& dq3) const;
    // The rotation about the vertical that turns the compass onto the world's
    // x-z plane. False (and nothing to correct) when the compass points along
    // the vertical, where the heading is undefined.
    bool getMagCorrection(double mx, double my, double mz, double p0, double p1, double p2, double p3, double& dq0,
                          double& dq1, double& dq2, double& dq3) const;

private:
    // Settings.
    double gainAcc = 0.01;
    double gainMag = 0.01;
    bool doAdaptiveGain = true;

    // State: the inverse of the orientation.
    double q0 = 1.0;
    double q1 = 0.0;
    double q2 = 0.0;
    double q3 = 0.0;
    double accMagnitude = 9.80665;
};

}  // namespace imu_tools
