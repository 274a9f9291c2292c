// The library's namespace interface: the door through which the GUI, the
// TEDS library, the C interface, the remote console and the library's own
// modules drive the core. Every function forwards to the registry of one
// module; none keeps state or takes a lock of its own, and exceptions of
// the modules pass through unchanged. Failures show as false, empty,
// default or -1 results and in the module's own log line.
//
// Included by the GUI and the TEDS library: records are only declared here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dll/Version.h"

namespace tavorin {

class CalibrationSettings;
class Channel;
class ConnectionSettings;
class ConvertFileSettings;
class DeviceInfo;
class LogReaderSettings;
class LogWriterSettings;
class LogWriterSourceInfo;
class OrientationSettings;
class Quaternion;
class ServiceRequest;
class SocketSettings;
class StreamFilter;
class StreamListener;
class TavorinCommands;
class TavorinConfig;
struct CalibrationResults;
struct Sample;
enum ConfigType : unsigned int;
enum LogFileType : std::uint32_t;
enum ValueType : std::uint32_t;

// ---- Version, text and port lists ----
// major.minor.update.
std::wstring GetLibraryVersion();
// GetLibraryVersionFull is declared with the version texts (dll/Version.h).
// Words of a command line, separated by blanks, quotes undone.
std::vector<std::wstring> SplitCommandLine(const std::wstring& text);
// USB serial ports, Bluetooth serial ports left out.
std::map<std::wstring, std::wstring> GetSerialPortList();
// Bluetooth serial ports, then the Bluetooth LE devices by address.
std::map<std::wstring, std::wstring> GetBluetoothPortList();
std::map<std::wstring, std::wstring> GetNetworkAdapterList();
int GetSerialDriverVersion();
void GetPcapAvailable(bool& available, bool& adaptersFound);
std::vector<LogFileType> GetSupportedFileTypes();

// ---- Connections and listeners ----
// Updates the link of the settings' name, or makes one of its kind. The
// caller's own settings get back what the link hands out (an external
// link's reader, which the program pushes the device's bytes into); a
// const or temporary settings object cannot.
bool ConnectionUpdate(ConnectionSettings& settings);
bool ConnectionUpdate(const ConnectionSettings& settings);
bool ConnectionRemove(const std::wstring& name);
bool ConnectionFind(const std::wstring& name);
// An empty name: every connection, present and future; a name: that link,
// or the first link of that name.
void ConnectionAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
void ConnectionRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
bool SendServiceRequest(const std::wstring& name, const ServiceRequest& request, unsigned int node);
// Through the live link's transformer (its node validator keeps track);
// straight through the registry only when the link has none.
bool SendConfiguration(const std::wstring& name, const TavorinConfig& configuration, unsigned int node);
bool SendCommand(const std::wstring& name, const TavorinCommands& command, unsigned int node);
// Starts, replaces or stops the named link's log writer (and its step
// tracking log); false for a name without a link.
bool LoggingUpdate(const std::wstring& name, const LogWriterSettings& settings);
// The file the named link's writer has open, else the name the settings give.
std::wstring LoggingCheckFileName(const std::wstring& name, const LogWriterSettings& settings);

// ---- TCP forwarding ----
// The forwarding endpoint of the settings' host and port, made with the
// settings and filter when none is registered; empty when none can be made.
std::shared_ptr<StreamListener> NetworkUpdateConnection(const SocketSettings& settings, const StreamFilter& filter);
bool NetworkFindConnection(const std::wstring& host, std::uint32_t port);
// True also when none was registered.
bool NetworkRemoveConnection(const std::wstring& host, std::uint32_t port);

// ---- Sample buffers and statistics ----
std::vector<Sample> DataGetSamples(const std::wstring& name, unsigned int node, unsigned int count, bool newest);
// lost and received stay untouched when there is no such buffer.
void DataGetStats(const std::wstring& name, unsigned int node, std::uint64_t& lost, std::uint64_t& received);
void DataClearStats(const std::wstring& name, unsigned int node);

// ---- Replay ----
bool ReplayUpdate(const LogReaderSettings& settings);
bool ReplayRemove(const std::wstring& name);
// Registered and not finished.
bool ReplayIsActive(const std::wstring& name);
unsigned int ReplayGetProgress(const std::wstring& name);
std::map<unsigned int, std::vector<Sample>> ReplayGetSamples(const std::wstring& name, unsigned int count);
LogWriterSourceInfo ReplayGetSourceInfo(const std::wstring& name);
void ReplayAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
void ReplayRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);

// ---- Flash download and upload ----
bool DownloadFlashStart(const std::wstring& name, unsigned int node, const std::wstring& remoteFile,
                        const LogWriterSettings& settings);
bool DownloadFlashStop(const std::wstring& name, unsigned int node, const std::wstring& remoteFile);
std::vector<std::wstring> DownloadFlashGetActive(const std::wstring& name, unsigned int node);
bool UploadFlashStart(const std::wstring& name, unsigned int node, const std::wstring& localFile,
                      const std::wstring& remoteFile);
bool UploadFlashStop(const std::wstring& name, unsigned int node, const std::wstring& remoteFile);
std::vector<std::wstring> UploadFlashGetActive(const std::wstring& name, unsigned int node);
// Why a download or upload of the node cannot start now, in words; empty
// when it can.
std::wstring FlashTransferRefusal(const std::wstring& name, unsigned int node);

// ---- Loss filling, merging and conversion ----
// Only the low byte of changeNoSlots is kept.
void FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t changeNoSlots,
                            std::uint32_t maxFlashDiff, bool enableStatistics);
bool FillLossStart(const std::wstring& logFile, const std::wstring& secondName);
void FillLossStop(const std::wstring& logFile);
bool FillLossIsActive(const std::wstring& logFile);
bool MergeFilesStart(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                     std::wstring& mergeName);
void MergeFilesStop(const std::wstring& mergeName);
bool MergeFilesIsActive(const std::wstring& mergeName);
// False when the file is being converted or the library shuts down;
// fileName receives the target's name (for per-node CSV with "-[nodeID]"
// and "[_No]" in it). A target that cannot be created throws, and the file
// may be started again. Progress arrives as type 4 reports; ConvertFileStop
// returns after the worker ended and must not be called from its reports.
bool ConvertFileStart(const std::wstring& logFile, const ConvertFileSettings& settings, std::wstring& fileName);
void ConvertFileStop(const std::wstring& logFile);
bool ConvertFileIsActive(const std::wstring& logFile);

// ---- Orientation ----
void OrientationEnable(bool enable);
bool OrientationIsEnabled();
OrientationSettings OrientationGetSettings(const std::wstring& name, unsigned int node);
// ("", 0): the defaults of every estimator.
void OrientationUpdateSettings(const OrientationSettings& settings, const std::wstring& name, unsigned int node,
                               bool reset);
// A new estimator for (name, node).
void OrientationUpdate(const std::wstring& name, unsigned int node);
// Node 0: every node of the name; ("", 0): all of them.
void OrientationRemove(const std::wstring& name, unsigned int node);
// False, with an error line, for a zero, near-zero or non-finite quaternion.
bool OrientationSet(const std::wstring& name, unsigned int node, const Quaternion& orientation);
void OrientationCalculate(const std::wstring& name, unsigned int node, Sample& sample);

// ---- Custom channels ----
// Both invalidate the timing of the serial number on every link, also when
// the change itself was refused.
void CustomChannelAdd(std::uint64_t serialNumber, std::int32_t index, const Channel& channel);
// Index -1: every channel of the serial number.
void CustomChannelRemove(std::uint64_t serialNumber, std::int32_t index);
std::map<std::uint32_t, Channel> CustomChannelGet(std::uint64_t serialNumber);

// ---- Calibration ----
// The node ids found in the calibrated log; empty when no calibration could
// be made.
std::set<unsigned int> CalibrateUpdate(const CalibrationSettings& settings);
CalibrationResults CalibrateGetResults(const std::wstring& logFile, unsigned int node, ValueType type);
void CalibrateGetData(const std::wstring& logFile, unsigned int node, const CalibrationResults& results,
                      std::vector<double>& raw, std::vector<double>& applied, std::vector<double>& reference);
bool CalibrateRemove(const std::wstring& logFile);

// ---- Node ids, configuration, device information and flags ----
std::vector<unsigned int> GetNodeIDs(const std::wstring& name);
void ClearNodeIDs(const std::wstring& name, const std::vector<unsigned int>& nodes, bool validationOnly);
TavorinConfig GetConfiguration(const std::wstring& name, unsigned int node);
// -1 when no transformer serves the name.
double GetSamplingFrequency(const std::wstring& name, unsigned int node, ConfigType type, std::uint32_t sensorID,
                            std::int32_t instance);
// The transformer, then the loss filler, then the calibration; else the
// record of serial number 0.
DeviceInfo GetDeviceInfo(const std::wstring& name, unsigned int node);
void SetAutoUpdateSensorSamplingRate(bool on);
void SetUseRawADCSamples(bool on);

// Ends the library: stops every module in order, then the I/O threads.
void Destruct();

}  // namespace tavorin
