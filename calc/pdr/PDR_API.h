// The dead-reckoning interface: the settings of a source's step pipelines,
// the record of one walked step, the process-wide settings store with the
// enable flag, and the values of step records the GUI plots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/pdr/Coordinate.h"
#include "data/TextFormFwd.h"
#include "dll/Quaternion.h"

namespace tavorin {

struct ChannelSpec;
struct Sample;

namespace pdr {

// Settings of the step pipelines of a source and node. Only the window
// lengths (the four buffers) have range limits: 0 to 60 s.
class PDRSettings {
public:
    bool enableLogging = false;  // write the source's steps to a step log
    double posX = 0.0;           // m, start position of every new pipeline
    double posY = 0.0;
    double posZ = 0.0;
    double heading = 0.0;  // degrees, rotation of the track about the vertical
    double threshLow = 70.0;
    double threshHigh = 150.0;
    double timeStance = 0.075;     // s
    double timeLead = 0.2;         // s
    double timeStill = 5.0;        // s
    double maxLost = 0.025;        // s of lost samples above which the logs restart
    double gravityBuffer = 0.5;    // s
    double pressureBuffer = 0.1;   // s
    double magnitudeBuffer = 0.1;  // s
    double compassBuffer = 0.125;  // s
    bool usePressureAltitude = true;
    bool zeroInitialAltitude = true;
    std::uint32_t preserveInterval = 0;  // s a disconnected source's state survives
    bool autoCompassGain = false;

    PDRSettings() = default;
    // Options not described and words that are no options are ignored; an
    // option not given keeps its default. Throws std::runtime_error.
    explicit PDRSettings(const std::wstring& text);
    // The booleans first, then the numbers (not the field order).
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// One walked step. Records handed out by the pipelines are shared and never
// changed; IntegrateStep fills a caller's own record.
struct PDRStep {
    double timestamp = 0.0;     // s
    std::string name;           // the node id in decimal
    Coordinate location{};      // m, after the step
    Coordinate displacement{};  // m
    Coordinate error{};         // m/s, velocity correction of the step
    double duration = 0.0;      // s
    double avgPressure = 0.0;   // hPa
    Quaternion orientation;     // heading applied, at the step's end

    PDRStep() = default;
    // In the order of the step log's columns.
    PDRStep(double timestamp, std::string name, const Coordinate& location, const Quaternion& orientation,
            const Coordinate& displacement, const Coordinate& error, double duration, double avgPressure);

    // One line of the step log, without line end, at most 399 characters.
    std::string ToString() const;
};

// Settings for (source, node), else for (source, 0), else the defaults.
PDRSettings GetSettings(const std::wstring& source, unsigned int node);
// An empty source sets the defaults; otherwise the entry of (source, node).
void SetSettings(const PDRSettings& settings, const std::wstring& source, unsigned int node);
bool IsEnabled();
// Enabling registers the stream listener with every connection and replay;
// disabling unregisters it and drops every handler with its tracks. Stored
// settings stay.
void Enable(bool enable);
// Drops the pipelines of the node (0: every node) of the source (empty:
// every source), and the source's orientation estimators (empty: all of
// them), so that orientation and steps start afresh together. Settings
// changed with SetSettings reach a running source only this way.
void Reset(const std::wstring& source, unsigned int node);

// Receives every completed step. StepDetected runs on the delivering thread
// while the handlers' and the listeners' locks are held: return quickly and
// call no tavorin::pdr function from it (Reset, Enable, AddListener and
// RemoveListener would deadlock). A std::exception thrown is logged.
class PDRListener : public std::enable_shared_from_this<PDRListener> {
public:
    virtual ~PDRListener();
    virtual void StepDetected(const std::wstring& source, unsigned int node,
                              const std::shared_ptr<PDRStep>& step) const;
};

// Each listener is held once.
void AddListener(const std::shared_ptr<PDRListener>& listener);
void RemoveListener(const std::shared_ptr<PDRListener>& listener);

// Integrates one step of the caller's samples (those with valid timestamp,
// acceleration and orientation; gravity in m/s² taken from the vertical)
// into step's timestamp, displacement, error, duration, average pressure
// (NaN without pressure) and orientation (the last sample's). False, and
// step unchanged, when no sample is usable.
bool IntegrateStep(const std::vector<Sample>& samples, const double& gravity, PDRStep& step);

// A step value (value type VALUE_PDR, no value or group function, index
// 0 … 11) into value; false and NaN otherwise.
bool DataGetValue(const PDRStep& step, const ChannelSpec& channel, double& value);

}  // namespace pdr
}  // namespace tavorin
