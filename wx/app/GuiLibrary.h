// The one door through which the main window and its widgets reach the core
// library's namespace functions. The default forwards each call unchanged;
// tests install a scripted or a recording implementation in its place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavorin {
class Channel;
class ConnectionSettings;
class ConvertFileSettings;
class DeviceInfo;
class FirmwareSettings;
class LogReaderSettings;
class LogWriterSettings;
class LogWriterSourceInfo;
class OrientationSettings;
class ServiceRequest;
class CalibrationSettings;
struct CalibrationResults;
class SocketSettings;
class StreamFilter;
class StreamListener;
class TavorinCommands;
class TavorinConfig;
struct ChannelSpec;
struct Sample;
enum ConfigType : unsigned int;
enum FFTWindowFunction : std::uint32_t;
enum LogFileType : std::uint32_t;
enum ValueType : std::uint32_t;
namespace pdr {
class PDRListener;
class PDRSettings;
}  // namespace pdr
}  // namespace tavorin

class GuiLibrary {
public:
    virtual ~GuiLibrary() = default;

    // Signal processing.
    virtual void FFTInit(unsigned power, unsigned interval, tavorin::FFTWindowFunction window, bool removeDC);
    virtual void FFTStart(const tavorin::ChannelSpec& channel);
    virtual void FFTStop();
    virtual std::map<unsigned, std::vector<double>> FFTGet(const std::wstring& port, const tavorin::ChannelSpec& channel,
                                                           bool take);
    // Taken spectra given back once shown, so the next ones reuse their buffers.
    virtual void FFTGiveBack(const std::wstring& port, std::map<unsigned, std::vector<double>>&& spectra);

    // The diagnostic log's level (tavorin::debug), process-wide.
    virtual int DebugGetLevel();
    virtual void DebugSetLevel(int level);

    // Connections, buffers and nodes.
    virtual void ConnectionAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                       const std::wstring& port);
    virtual std::map<std::uint32_t, tavorin::Channel> CustomChannelGet(std::uint64_t serialNumber);
    virtual void DataClearStats(const std::wstring& port, unsigned node);
    virtual std::vector<tavorin::Sample> DataGetSamples(const std::wstring& port, unsigned node, unsigned maxCount,
                                                        bool newest);
    virtual void DataGetStats(const std::wstring& port, unsigned node, std::uint64_t& lost, std::uint64_t& received);
    virtual tavorin::TavorinConfig GetConfiguration(const std::wstring& port, unsigned node);
    virtual tavorin::DeviceInfo GetDeviceInfo(const std::wstring& port, unsigned node);
    virtual double GetSamplingFrequency(const std::wstring& port, unsigned node, tavorin::ConfigType type,
                                        std::uint32_t sensor, std::int32_t channel);
    virtual bool SendCommand(const std::wstring& port, const tavorin::TavorinCommands& command, unsigned node);
    virtual void SetAutoUpdateSensorSamplingRate(bool on);

    // Versions and file types.
    virtual std::wstring GetLibraryVersion();
    virtual std::wstring GetLibraryVersionFull();
    virtual std::vector<tavorin::LogFileType> GetSupportedFileTypes();

    // Orientation.
    virtual void OrientationEnable(bool on);
    virtual void OrientationUpdateSettings(const tavorin::OrientationSettings& settings, const std::wstring& port,
                                           unsigned node, bool reset);
    // Ports.
    virtual std::map<std::wstring, std::wstring> GetSerialPortList();
    virtual std::map<std::wstring, std::wstring> GetBluetoothPortList();
    virtual std::map<std::wstring, std::wstring> GetNetworkAdapterList();
    virtual long GetSerialDriverVersion();
    virtual void GetPcapAvailable(bool& found, bool& adapters);

    // Node configurations, custom channels and orientation filters.
    virtual bool SendConfiguration(const std::wstring& port, const tavorin::TavorinConfig& configuration,
                                   unsigned node);
    virtual void CustomChannelAdd(std::uint64_t serialNumber, std::int32_t channelNumber,
                                  const tavorin::Channel& channel);
    virtual void CustomChannelRemove(std::uint64_t serialNumber, std::int32_t channelNumber);
    virtual bool OrientationIsEnabled();
    virtual void OrientationUpdate(const std::wstring& port, unsigned node);

    // Opening and closing links.
    virtual bool ConnectionUpdate(const tavorin::ConnectionSettings& settings);
    virtual bool ConnectionRemove(const std::wstring& port);
    virtual bool ConnectionFind(const std::wstring& port);

    // Service requests and TCP forwarding.
    virtual bool SendServiceRequest(const std::wstring& port, const tavorin::ServiceRequest& request, unsigned node);
    virtual void ConnectionRemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                          const std::wstring& port);
    virtual std::shared_ptr<tavorin::StreamListener> NetworkUpdateConnection(const tavorin::SocketSettings& settings,
                                                                             const tavorin::StreamFilter& filter);
    virtual bool NetworkFindConnection(const std::wstring& host, unsigned port);
    virtual bool NetworkRemoveConnection(const std::wstring& host, unsigned port);

    // Recording to a log file (blocking).
    virtual bool LoggingUpdate(const std::wstring& port, const tavorin::LogWriterSettings& settings);
    virtual std::wstring LoggingCheckFileName(const std::wstring& port, const tavorin::LogWriterSettings& settings);

    // Firmware update: both return at once; the results come as progress reports.
    virtual void FirmwareValidate(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings);
    virtual void FirmwareReprogram(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings);
    // Step tracking (tavorin::pdr).
    virtual void PDREnable(bool on);
    virtual void PDRAddListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener);
    virtual void PDRRemoveListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener);
    virtual void PDRSetSettings(const tavorin::pdr::PDRSettings& settings, const std::wstring& source, unsigned node);
    virtual void PDRReset(const std::wstring& source, unsigned node);

    // Sensor calibration from a recorded log (the update blocks while it reads).
    virtual std::set<unsigned> CalibrateUpdate(const tavorin::CalibrationSettings& settings);
    virtual tavorin::CalibrationResults CalibrateGetResults(const std::wstring& logFile, unsigned node,
                                                            tavorin::ValueType type);
    virtual void CalibrateGetData(const std::wstring& logFile, unsigned node,
                                  const tavorin::CalibrationResults& results, std::vector<double>& times,
                                  std::vector<double>& norms, std::vector<double>& calibrated);
    virtual bool CalibrateRemove(const std::wstring& logFile);
    // Downloads of files on a node's flash: queued and stopped at once, the
    // progress comes as reports; the names of those queued or running.
    virtual bool DownloadFlashStart(const std::wstring& port, unsigned node, const std::wstring& file,
                                    const tavorin::LogWriterSettings& settings);
    virtual bool DownloadFlashStop(const std::wstring& port, unsigned node, const std::wstring& file);
    virtual std::vector<std::wstring> DownloadFlashGetActive(const std::wstring& port, unsigned node);
    // Conversions of recorded files, named by their source path, and merges
    // of several own-format logs, named by their output path. The starts
    // return at once with the name the writer will use in `outName`; the
    // progress comes as reports; the stops wait for the worker.
    virtual bool ConvertFileStart(const std::wstring& path, const tavorin::ConvertFileSettings& settings,
                                  std::wstring& outName);
    virtual void ConvertFileStop(const std::wstring& path);
    virtual bool ConvertFileIsActive(const std::wstring& path);
    virtual bool MergeFilesStart(const tavorin::LogWriterSettings& settings, const std::vector<std::wstring>& files,
                                 std::wstring& outName);
    virtual void MergeFilesStop(const std::wstring& name);
    virtual bool MergeFilesIsActive(const std::wstring& name);
    // Uploads of local files into a node's flash, the same way.
    virtual bool UploadFlashStart(const std::wstring& port, unsigned node, const std::wstring& flashName,
                                  const std::wstring& localFile);
    virtual bool UploadFlashStop(const std::wstring& port, unsigned node, const std::wstring& flashName);
    virtual std::vector<std::wstring> UploadFlashGetActive(const std::wstring& port, unsigned node);
    // Why a refused download or upload of the node was refused; empty when
    // the library gives no reason.
    virtual std::wstring FlashTransferRefusal(const std::wstring& port, unsigned node);
    // Replays of recorded logs, named by the log's path (reported as
    // "log:" and the path), and the live spectra's listener.
    virtual bool ReplayUpdate(const tavorin::LogReaderSettings& settings);
    virtual void ReplayAddListener(const std::shared_ptr<tavorin::StreamListener>& listener, const std::wstring& name);
    virtual bool ReplayRemove(const std::wstring& name);
    virtual bool ReplayIsActive(const std::wstring& name);
    virtual std::map<unsigned, std::vector<tavorin::Sample>> ReplayGetSamples(const std::wstring& name,
                                                                              unsigned count);
    virtual unsigned ReplayGetProgress(const std::wstring& name);
    virtual tavorin::LogWriterSourceInfo ReplayGetSourceInfo(const std::wstring& name);
    virtual std::shared_ptr<tavorin::StreamListener> FFTGetListener();
    // Loss filling of recorded own logs, named by the log's path: the start
    // returns at once, the progress comes as reports; the stop also removes
    // a finished job.
    virtual void FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t slots,
                                        std::uint32_t maxFlashDiff, bool statistics);
    virtual bool FillLossStart(const std::wstring& logFile, const std::wstring& port);
    virtual void FillLossStop(const std::wstring& logFile);
    virtual bool FillLossIsActive(const std::wstring& logFile);
};

// The installed library door (the forwarding default until one is set).
GuiLibrary& GetGuiLibrary();
// Installs another door, or the default again with an empty pointer; returns
// the one it replaces. GUI thread only, never while a call runs through it.
std::shared_ptr<GuiLibrary> SetGuiLibrary(std::shared_ptr<GuiLibrary> library);
