// Extended Kalman filter of the orientation quaternion and the gyroscope
// bias: the gyroscope predicts, the accelerometer (gravity direction) and the
// compass (horizontal field direction) correct. The matrices are kept as
// plain column-major arrays so that this header needs no matrix library.
#pragma once

#include <array>

namespace tavorin {

class EKF3D {
public:
    using Vector3 = std::array<double, 3>;
    using Vector4 = std::array<double, 4>;
    // Quaternion (w, x, y, z), then bias (x, y, z) in rad/s.
    using State = std::array<double, 7>;
    // Row-major.
    using Matrix3 = std::array<double, 9>;
    using Matrix3x4 = std::array<double, 12>;

    EKF3D();

    // Diagonal entries of the measurement noise (accelerometer, compass) and
    // of the process noise (quaternion, bias).
    void setAccNoise(double v);
    void setCompassNoise(double v);
    void setGyroNoise(double v);
    void setGyroBiasNoise(double v);

    // M(q): world vectors into the sensor frame.
    static void getRotMat(const Vector4& q, Matrix3& m);
    void getQuaternion(double& w, double& x, double& y, double& z) const;
    // Unnormalised; the bias stays.
    void setOrientation(double w, double x, double y, double z);
    // qx(roll) ⊗ qy(pitch) ⊗ qz(yaw), radians.
    void setOrientation(double roll, double pitch, double yaw);
    // Radians.
    void getEulerAngles(double& roll, double& pitch, double& yaw) const;
    // ∂(M(q)·v)/∂(w, x, y, z) at the quaternion saved by the last predict.
    void getJacobianMatrix(const Vector3& v, Matrix3x4& jacobian) const;

    // Time update; ω in rad/s. Always followed by update with the same flag.
    void predict(bool compass, double wx, double wy, double wz, double dt);
    // Measurement update; both vectors are normalised. Skipped (the state and
    // covariance keep their predicted values) when the innovation covariance
    // cannot be inverted.
    void update(bool compass, double ax, double ay, double az, double mx, double my, double mz);

    const State& getState() const { return x; }
    const State& getPredictedState() const { return predictedX; }
    double getProcessNoise(int i) const { return q[static_cast<std::size_t>(i)]; }
    double getMeasurementNoise(int i) const { return r[static_cast<std::size_t>(i)]; }

    // The compass measurement: the reading turned into the world frame by
    // M(q)ᵀ, its vertical part dropped, normalised (unless zero) and turned
    // back by M(q).
    static Vector3 compassMeasurement(const Matrix3& m, const Vector3& reading);

private:
    struct Matrices;

    // Noise (diagonals).
    std::array<double, 7> q;
    std::array<double, 6> r;

    // State.
    State x{1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    State predictedX{};
    State savedX{};
    std::array<double, 6> h{};
    std::array<double, 49> p{};
    std::array<double, 49> predictedP{};
    std::array<double, 42> jacobianH{};
};

}  // namespace tavorin
