// Sensor calibration of the nodes recorded in one log: scale and offset per
// axis, by a sphere fit (accelerometer, compass) or as the offsets that make
// every axis' mean zero (gyroscope).
#pragma once

#include <boost/numeric/ublas/fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ValueType.h"
#include "data/config/ConfigType.h"
#include "dll/CalibrationSettings.h"

namespace tavorin {

class DeviceInfo;
class LogReaderSettings;
struct Sample;

namespace calibration {
// Only the forward declarations of the matrix library here: its templates
// stay in the sources that compute.
using Matrix = boost::numeric::ublas::matrix<double>;
using Vector = boost::numeric::ublas::vector<double>;
}  // namespace calibration

// Inverse by Gauss-Jordan elimination without pivot search: only an exact
// zero counts as singular. Instantiated for double.
template <class T>
boost::numeric::ublas::matrix<T> gjInvert(const boost::numeric::ublas::matrix<T>& a, bool& singular);

class Calibrate {
public:
    using Matrix = calibration::Matrix;
    using Vector = calibration::Vector;

    // What the node's configuration held for one sensor while the log was
    // recorded; the samples already carry it.
    struct ScaleOffsetInfo {
        std::int32_t configType = CONFIG_NONE;
        std::uint32_t sensorID = 0xFFFFFFFFu;
        double offsetX = 0.0;
        double offsetY = 0.0;
        double offsetZ = 0.0;
        double scaleX = 1.0;
        double scaleY = 1.0;
        double scaleZ = 1.0;
    };

    // The replay functions a read goes through; tests wrap them.
    struct ReplayAccess {
        std::function<bool(const LogReaderSettings&)> update;
        std::function<std::map<unsigned, std::vector<Sample>>(const std::wstring&, unsigned)> getSamples;
        std::function<bool(const std::wstring&)> remove;
    };
    // Installs the functions (empty members: the library's) and returns
    // the ones replaced.
    static ReplayAccess SetReplayAccess(ReplayAccess access);

    // ---- The registry of calibrations by log file ----
    // The job of the settings' log file, created when there is none; an
    // existing one takes the new settings and keeps what it read.
    static std::shared_ptr<Calibrate> Update(const CalibrationSettings& settings);
    static std::shared_ptr<Calibrate> Find(const std::wstring& logfile);
    // True when one was registered.
    static bool Remove(const std::wstring& logfile);
    static void RemoveAll();

    // Replays the log once, in this thread, and returns the nodes that had
    // samples; later calls return them without reading again.
    std::set<unsigned> ReadLogfile();
    // What the node's configuration in the log held per value type, and its
    // device information, once some configuration was decoded.
    void getScaleOffset(unsigned node);
    // The plot curves of every sample of the results' kind: timestamps, the
    // logged magnitudes and those with the results applied.
    void GetCalibrationData(unsigned node, const CalibrationResults& results, std::vector<double>& times,
                            std::vector<double>& norms, std::vector<double>& applied) const;
    // Built from serial number 0 when the log gave none.
    DeviceInfo getDeviceInfo(unsigned node) const;
    std::vector<double> getTimestamps(unsigned node, ValueType t) const;
    // Every setting but the log file.
    void UpdateSettings(const CalibrationSettings& settings);

    explicit Calibrate(const CalibrationSettings& settings);
    ~Calibrate();
    Calibrate(const Calibrate&) = delete;
    Calibrate& operator=(const Calibrate&) = delete;

    const CalibrationSettings& Settings() const { return settings_; }

    // Filled by the reading of the log; the rows are (x, y, z) in the
    // samples' units.
    void SetSamples(unsigned node, ValueType type, const Matrix& samples);
    void SetScaleOffsetInfo(unsigned node, ValueType type, const ScaleOffsetInfo& info);

    // On matrices.
    // Rows taken while still: an eleven-row window whose mean divides by
    // ten, so a row of constant values passes only above 1.1 times its mean
    // absolute value per column. The first ten rows pass whenever
    // threshold > 0.
    static Matrix filter(const Matrix& m, double threshold);
    // (sx, sy, sz, ox, oy, oz) mapping each column's extremes to ±target.
    static std::vector<double> getMinMax(const Matrix& m, const double& target);
    static std::vector<double> getZeroOffset(const Matrix& m);
    static Vector getResiduals(const Matrix& m, const Vector& beta);
    static Matrix getJacobian(const Matrix& m, const Vector& beta);
    static double squaredSum(Vector v);
    // Gauss-Newton on beta in place; returns the squared length of the last
    // step (1 when no step could be taken).
    static double getBeta(const Matrix& m, Vector& beta);
    // Empty when the sphere fit so (scale, offset as from betaToScaleOffset)
    // of m is sound, else the reason: it must be finite, and m must hold at
    // least six still poses, rows at least half the target apart, whose
    // directions from the fitted centre come within 60° of each of ±x, ±y
    // and ±z.
    static std::wstring sphereFitProblem(const Matrix& m, const std::vector<double>& so, double target);
    static std::vector<double> getNorms(const Matrix& m);
    static std::vector<double> getAppliedNorms(const Matrix& m, const std::vector<double>& so);

    // By node and value type; value types other than 1-3 give neutral
    // results.
    std::vector<double> getMinMax(unsigned node, ValueType t) const;
    std::vector<double> getZeroOffset(unsigned node, ValueType t) const;
    double getBeta(unsigned node, ValueType t, Vector& beta) const;
    double getBeta(unsigned node, ValueType t, std::vector<double>& beta) const;
    std::vector<double> getNorms(unsigned node, ValueType t) const;
    std::vector<double> getAppliedNorms(unsigned node, ValueType t, const std::vector<double>& so) const;
    std::vector<double> scaleOffsetToBeta(ValueType t, const std::vector<double>& so) const;
    std::vector<double> betaToScaleOffset(ValueType t, const std::vector<double>& beta) const;
    void relToAbs(unsigned node, ValueType t, CalibrationResults& r) const;
    void absToRel(unsigned node, ValueType t, CalibrationResults& r) const;

    // Zero offsets or sphere fit as the settings say, in absolute terms when
    // the node's configuration is known. Samples that allow no result give a
    // neutral one with its error set, and an error line; without samples of
    // the sensor the neutral result carries no error.
    CalibrationResults getResults(unsigned node, ValueType t) const;

private:
    struct TypeSettings {
        bool filter;
        double threshold;
        double target;
        bool zeroOffset;
    };
    // Empty for value types other than 1-3.
    bool typeSettings(ValueType t, TypeSettings& out) const;
    double target(ValueType t) const;
    // The sample matrix, filtered when the type's switch says so.
    Matrix workingData(unsigned node, ValueType t) const;
    const Matrix* samples(unsigned node, ValueType t) const;
    const ScaleOffsetInfo* info(unsigned node, ValueType t) const;

    CalibrationSettings settings_;
    // Not empty once the log was read.
    std::set<unsigned> nodeIds_;
    std::map<unsigned, std::map<ValueType, ScaleOffsetInfo>> scaleOffsets_;
    // Per value type 1-3, node id to matrix.
    struct SampleStore;
    std::unique_ptr<SampleStore> samples_;
};

}  // namespace tavorin
