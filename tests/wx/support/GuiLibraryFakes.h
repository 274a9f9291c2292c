// Library doors for the GUI's tests. The scripted one answers from what the
// test gave it and touches no library; the recording one forwards every call
// to another door (the real library by default) and notes it. Both keep
// each call as one text line, "Operation(arguments)", the recording one
// with " -> result" appended.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <wx/string.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/ValueType.h"
#include "data/config/ConfigChannel.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/ConvertSettings.h"
#include "dll/FirmwareSettings.h"
#include "dll/LogSettings.h"
#include "dll/SocketSettings.h"
#include "dll/StreamListener.h"
#include "wx/app/GuiLibrary.h"

namespace studio::test {

// One sent command as the scripted library saw it.
struct SentCommand {
    std::wstring port;
    unsigned node = 0;
    std::wstring envelope;  // the envelope's text form
    std::vector<std::uint8_t> bytes;
};

// One configuration as the scripted library saw it: its item bytes, exactly
// what the link would send.
struct SentConfiguration {
    std::wstring port;
    unsigned node = 0;
    std::vector<std::uint8_t> bytes;
};

// One service request as the scripted library saw it.
struct SentServiceRequest {
    std::wstring port;
    unsigned group = 0;
    unsigned type = 0;
    unsigned version = 0;
    std::vector<unsigned char> payload;
    unsigned node = 0;
};

// One firmware request: "FirmwareValidate" or "FirmwareReprogram", with what it carried.
struct FirmwareRequest {
    wxString operation;
    std::wstring port;
    unsigned node = 0;
    tavorin::FirmwareSettings settings;
};

class ScriptedGuiLibrary : public GuiLibrary {
public:
    using NodeKey = std::pair<std::wstring, unsigned>;

    // Answers, changed by the tests through these members.
    std::map<NodeKey, std::vector<tavorin::Sample>> samples;  // handed out once
    std::map<NodeKey, std::pair<std::uint64_t, std::uint64_t>> stats;  // lost, received
    std::map<std::wstring, std::map<unsigned, std::vector<double>>> spectra;  // per port
    std::map<NodeKey, tavorin::DeviceInfo> deviceInfos;
    std::map<NodeKey, tavorin::TavorinConfig> configurations;
    std::map<NodeKey, double> samplingFrequencies;  // -1 for others
    std::map<std::uint64_t, std::map<std::uint32_t, tavorin::Channel>> customChannels;
    std::vector<tavorin::LogFileType> fileTypes{tavorin::LOG_FILE_TVLOG, tavorin::LOG_FILE_CSV};
    std::wstring version = L"3.8.1";
    std::wstring versionFull = L"3.8.1.0 (test)";
    bool sendResult = true;
    // Ports: the test machines have no USB or Bluetooth port and no extra
    // adapter, and the driver version is Linux's.
    std::map<std::wstring, std::wstring> serialPorts;
    std::map<std::wstring, std::wstring> bluetoothPorts;
    std::map<std::wstring, std::wstring> networkAdapters;
    long serialDriverVersion = 0;
    bool pcapFound = false;
    bool pcapAdapters = false;
    bool sendConfigurationResult = true;
    bool orientationEnabled = false;
    // The diagnostic log's level; DebugSetLevel changes it.
    int debugLevel = -2;
    bool connectionUpdateResult = true;
    // Links opened and closed by the real library instead (noted all the same).
    bool realConnections = false;
    // The links the scripted library reports as existing (a query, not noted).
    std::set<std::wstring> existingLinks;
    bool serviceRequestResult = true;
    // Handed out by NetworkUpdateConnection; empty: no connection made.
    std::shared_ptr<tavorin::StreamListener> networkListener = std::make_shared<tavorin::StreamListener>();
    // Forwarding connections the library reports (host, port); a remove takes its entry out.
    std::set<std::pair<std::wstring, unsigned>> networkConnections;
    // Operations that throw std::runtime_error with the text, after being noted.
    std::map<wxString, std::string> failures;

    // What reached the door.
    std::vector<wxString> calls;
    std::vector<SentCommand> sentCommands;
    std::vector<SentConfiguration> sentConfigurations;
    std::vector<std::shared_ptr<tavorin::StreamListener>> listeners;
    std::vector<tavorin::ConnectionSettings> connectionUpdates;
    std::vector<SentServiceRequest> serviceRequests;
    std::vector<std::pair<tavorin::SocketSettings, tavorin::StreamFilter>> networkUpdates;

    void FFTInit(unsigned power, unsigned interval, tavorin::FFTWindowFunction window, bool removeDC) override;
    void FFTStart(const tavorin::ChannelSpec& channel) override;
    void FFTStop() override;
    std::map<unsigned, std::vector<double>> FFTGet(const std::wstring& port, const tavorin::ChannelSpec& channel,
                                                   bool take) override;
    void ConnectionAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                               const std::wstring& port) override;
    std::map<std::uint32_t, tavorin::Channel> CustomChannelGet(std::uint64_t serialNumber) override;
    void DataClearStats(const std::wstring& port, unsigned node) override;
    std::vector<tavorin::Sample> DataGetSamples(const std::wstring& port, unsigned node, unsigned maxCount,
                                                bool newest) override;
    void DataGetStats(const std::wstring& port, unsigned node, std::uint64_t& lost, std::uint64_t& received) override;
    tavorin::TavorinConfig GetConfiguration(const std::wstring& port, unsigned node) override;
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring& port, unsigned node) override;
    double GetSamplingFrequency(const std::wstring& port, unsigned node, tavorin::ConfigType type,
                                std::uint32_t sensor, std::int32_t channel) override;
    bool SendCommand(const std::wstring& port, const tavorin::TavorinCommands& command, unsigned node) override;
    void SetAutoUpdateSensorSamplingRate(bool on) override;
    std::wstring GetLibraryVersion() override;
    std::wstring GetLibraryVersionFull() override;
    std::vector<tavorin::LogFileType> GetSupportedFileTypes() override;
    void OrientationEnable(bool on) override;
    void OrientationUpdateSettings(const tavorin::OrientationSettings& settings, const std::wstring& port,
                                   unsigned node, bool reset) override;
    std::map<std::wstring, std::wstring> GetSerialPortList() override;
    std::map<std::wstring, std::wstring> GetBluetoothPortList() override;
    std::map<std::wstring, std::wstring> GetNetworkAdapterList() override;
    long GetSerialDriverVersion() override;
    void GetPcapAvailable(bool& found, bool& adapters) override;
    bool SendConfiguration(const std::wstring& port, const tavorin::TavorinConfig& configuration,
                           unsigned node) override;
    void CustomChannelAdd(std::uint64_t serialNumber, std::int32_t channelNumber,
                          const tavorin::Channel& channel) override;
    void CustomChannelRemove(std::uint64_t serialNumber, std::int32_t channelNumber) override;
    bool OrientationIsEnabled() override;
    int DebugGetLevel() override;
    void DebugSetLevel(int level) override;
    void OrientationUpdate(const std::wstring& port, unsigned node) override;
    bool ConnectionUpdate(const tavorin::ConnectionSettings& settings) override;
    bool ConnectionRemove(const std::wstring& port) override;
    bool ConnectionFind(const std::wstring& port) override;
    bool SendServiceRequest(const std::wstring& port, const tavorin::ServiceRequest& request, unsigned node) override;
    void ConnectionRemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                  const std::wstring& port) override;
    std::shared_ptr<tavorin::StreamListener> NetworkUpdateConnection(const tavorin::SocketSettings& settings,
                                                                     const tavorin::StreamFilter& filter) override;
    bool NetworkFindConnection(const std::wstring& host, unsigned port) override;
    bool NetworkRemoveConnection(const std::wstring& host, unsigned port) override;
    bool LoggingUpdate(const std::wstring& port, const tavorin::LogWriterSettings& settings) override;
    std::wstring LoggingCheckFileName(const std::wstring& port, const tavorin::LogWriterSettings& settings) override;
    void PDREnable(bool on) override;
    void PDRAddListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener) override;
    void PDRRemoveListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener) override;
    void PDRSetSettings(const tavorin::pdr::PDRSettings& settings, const std::wstring& source,
                        unsigned node) override;
    void PDRReset(const std::wstring& source, unsigned node) override;
    // Step listeners added and removed, in order.
    std::vector<std::shared_ptr<tavorin::pdr::PDRListener>> pdrListeners;
    std::vector<std::shared_ptr<tavorin::pdr::PDRListener>> removedPdrListeners;


    // Recording to a log file: the records handed over, the answer, and the
    // file named (empty: the record's own file name).
    std::vector<std::pair<std::wstring, tavorin::LogWriterSettings>> loggingUpdates;
    bool loggingUpdateResult = true;
    std::wstring checkedFileName;

    void FirmwareValidate(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings) override;
    void FirmwareReprogram(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings) override;
    std::vector<FirmwareRequest> firmwareRequests;

    // Sensor calibration: the real library's when realCalibration is set,
    // else these answers (results absent from the map are the default
    // record). Noted either way; CalibrateUpdate notes the log file.
    std::set<unsigned> calibrationNodes;
    std::map<std::pair<unsigned, tavorin::ValueType>, tavorin::CalibrationResults> calibrationResults;
    // Per node: times, norms, calibrated norms.
    std::map<unsigned, std::array<std::vector<double>, 3>> calibrationData;
    bool calibrationRemoveResult = true;
    bool realCalibration = false;
    std::vector<tavorin::CalibrationSettings> calibrationUpdates;
    std::set<unsigned> CalibrateUpdate(const tavorin::CalibrationSettings& settings) override;
    tavorin::CalibrationResults CalibrateGetResults(const std::wstring& logFile, unsigned node,
                                                    tavorin::ValueType type) override;
    void CalibrateGetData(const std::wstring& logFile, unsigned node, const tavorin::CalibrationResults& results,
                          std::vector<double>& times, std::vector<double>& norms,
                          std::vector<double>& calibrated) override;
    bool CalibrateRemove(const std::wstring& logFile) override;
    // Flash downloads: the starts and stops handed over, the answer to a
    // start, and the names listed as queued or running per node (a start
    // adds the name; an empty port lists every node's).
    struct DownloadStart {
        std::wstring port;
        unsigned node = 0;
        std::wstring file;
        tavorin::LogWriterSettings settings;
    };
    bool DownloadFlashStart(const std::wstring& port, unsigned node, const std::wstring& file,
                            const tavorin::LogWriterSettings& settings) override;
    bool DownloadFlashStop(const std::wstring& port, unsigned node, const std::wstring& file) override;
    std::vector<std::wstring> DownloadFlashGetActive(const std::wstring& port, unsigned node) override;
    std::vector<DownloadStart> downloadStarts;
    std::vector<std::pair<NodeKey, std::wstring>> downloadStops;
    std::map<NodeKey, std::vector<std::wstring>> activeDownloads;
    bool downloadStartResult = true;
    // Uploads the same way: a start that is not refused is listed as active.
    bool UploadFlashStart(const std::wstring& port, unsigned node, const std::wstring& flashName,
                          const std::wstring& localFile) override;
    bool UploadFlashStop(const std::wstring& port, unsigned node, const std::wstring& flashName) override;
    std::vector<std::wstring> UploadFlashGetActive(const std::wstring& port, unsigned node) override;
    std::map<NodeKey, std::vector<std::wstring>> activeUploads;
    bool uploadStartResult = true;
    bool uploadStopResult = true;
    // The reason given for a refused download or upload.
    std::wstring FlashTransferRefusal(const std::wstring& port, unsigned node) override;
    std::wstring transferRefusal;

    // Conversions and merges. A start that is not refused hands out the
    // scripted output name (else the file name of the settings) and, with
    // `startedStayActive`, is listed as active until a stop. A name in
    // `failures` ("ConvertFileStart", "MergeFilesStart") throws instead.
    bool ConvertFileStart(const std::wstring& path, const tavorin::ConvertFileSettings& settings,
                          std::wstring& outName) override;
    void ConvertFileStop(const std::wstring& path) override;
    bool ConvertFileIsActive(const std::wstring& path) override;
    bool MergeFilesStart(const tavorin::LogWriterSettings& settings, const std::vector<std::wstring>& files,
                         std::wstring& outName) override;
    void MergeFilesStop(const std::wstring& name) override;
    bool MergeFilesIsActive(const std::wstring& name) override;
    struct ConvertStart {
        std::wstring path;
        tavorin::ConvertFileSettings settings;
    };
    struct MergeStart {
        tavorin::LogWriterSettings settings;
        std::vector<std::wstring> files;
    };
    std::vector<ConvertStart> convertStarts;
    std::vector<MergeStart> mergeStarts;
    std::map<std::wstring, std::wstring> convertOutNames;  // by source path
    std::map<std::wstring, std::wstring> mergeOutNames;    // by merge name
    bool convertStartResult = true;
    bool mergeStartResult = true;
    bool startedStayActive = false;
    std::set<std::wstring> activeConversions;
    std::set<std::wstring> activeMerges;

    // Commands to these nodes are refused (SendCommand answers false) and
    // noted all the same; the other nodes get `sendResult`.
    std::set<unsigned> refusedCommandNodes;

    // Replays. An update that is not refused makes the replay exist until
    // its remove; it is active while it exists and batches remain, each
    // ReplayGetSamples handing out the next batch. Progress answers the
    // scripted percentages in turn, then the last one again. The replay
    // functions may be called from another thread: the answers are read
    // there, so a test changes them only while no such thread runs.
    using SampleBatch = std::map<unsigned, std::vector<tavorin::Sample>>;
    bool replayUpdateResult = true;
    std::deque<SampleBatch> replayBatches;
    std::deque<unsigned> replayProgress;
    tavorin::LogWriterSourceInfo replaySourceInfo;
    // Names listed as active whatever their batches (until their remove),
    // and source information per name, over `replaySourceInfo`.
    std::set<std::wstring> activeReplays;
    std::map<std::wstring, tavorin::LogWriterSourceInfo> replaySourceInfos;
    std::shared_ptr<tavorin::StreamListener> fftListener = std::make_shared<tavorin::StreamListener>();
    // Called on the caller's thread at every ReplayIsActive, outside the
    // lock, with the number of batches handed out so far.
    std::function<void(std::size_t)> onReplayIsActive;
    bool ReplayUpdate(const tavorin::LogReaderSettings& settings) override;
    void ReplayAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                           const std::wstring& name) override;
    bool ReplayRemove(const std::wstring& name) override;
    bool ReplayIsActive(const std::wstring& name) override;
    SampleBatch ReplayGetSamples(const std::wstring& name, unsigned count) override;
    unsigned ReplayGetProgress(const std::wstring& name) override;
    tavorin::LogWriterSourceInfo ReplayGetSourceInfo(const std::wstring& name) override;
    std::shared_ptr<tavorin::StreamListener> FFTGetListener() override;
    std::vector<tavorin::LogReaderSettings> replayUpdates;
    std::vector<std::pair<std::shared_ptr<tavorin::StreamListener>, std::wstring>> replayListeners;
    std::set<std::wstring> existingReplays;
    std::size_t batchesHandedOut = 0;

    // Loss filling. A start that is not refused makes the job active until
    // its stop; `fillLossActive` lists jobs active whatever the starts.
    void FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t slots,
                                std::uint32_t maxFlashDiff, bool statistics) override;
    bool FillLossStart(const std::wstring& logFile, const std::wstring& port) override;
    void FillLossStop(const std::wstring& logFile) override;
    bool FillLossIsActive(const std::wstring& logFile) override;
    bool fillLossStartResult = true;
    std::set<std::wstring> fillLossActive;
    // The calls noted so far, read safely while another thread may note more.
    std::vector<wxString> CallsSoFar() const;
    // How many noted calls start with the text.
    std::size_t CountCalls(const wxString& prefix) const;

private:
    // Notes a call; every thread may note.
    void Note(const wxString& call);
    mutable std::recursive_mutex m_lock;
    // The names of the node, or of every node for an empty port.
    static std::vector<std::wstring> ActiveNames(const std::map<NodeKey, std::vector<std::wstring>>& active,
                                                 const std::wstring& port, unsigned node);
    // Throws the failure scripted for the operation, if any.
    void FailIfScripted(const wxString& operation) const;
};

class RecordingGuiLibrary : public GuiLibrary {
public:
    // Forwards to `inner`, or to the real library when it is empty.
    explicit RecordingGuiLibrary(std::shared_ptr<GuiLibrary> inner = nullptr);

    std::vector<wxString> calls;
    // Every sample DataGetSamples handed out, per node, in order.
    std::map<unsigned, std::vector<tavorin::Sample>> returnedSamples;

    void FFTInit(unsigned power, unsigned interval, tavorin::FFTWindowFunction window, bool removeDC) override;
    void FFTStart(const tavorin::ChannelSpec& channel) override;
    void FFTStop() override;
    std::map<unsigned, std::vector<double>> FFTGet(const std::wstring& port, const tavorin::ChannelSpec& channel,
                                                   bool take) override;
    void ConnectionAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                               const std::wstring& port) override;
    std::map<std::uint32_t, tavorin::Channel> CustomChannelGet(std::uint64_t serialNumber) override;
    void DataClearStats(const std::wstring& port, unsigned node) override;
    std::vector<tavorin::Sample> DataGetSamples(const std::wstring& port, unsigned node, unsigned maxCount,
                                                bool newest) override;
    void DataGetStats(const std::wstring& port, unsigned node, std::uint64_t& lost, std::uint64_t& received) override;
    tavorin::TavorinConfig GetConfiguration(const std::wstring& port, unsigned node) override;
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring& port, unsigned node) override;
    double GetSamplingFrequency(const std::wstring& port, unsigned node, tavorin::ConfigType type,
                                std::uint32_t sensor, std::int32_t channel) override;
    bool SendCommand(const std::wstring& port, const tavorin::TavorinCommands& command, unsigned node) override;
    void SetAutoUpdateSensorSamplingRate(bool on) override;
    std::wstring GetLibraryVersion() override;
    std::wstring GetLibraryVersionFull() override;
    std::vector<tavorin::LogFileType> GetSupportedFileTypes() override;
    void OrientationEnable(bool on) override;
    void OrientationUpdateSettings(const tavorin::OrientationSettings& settings, const std::wstring& port,
                                   unsigned node, bool reset) override;
    std::map<std::wstring, std::wstring> GetSerialPortList() override;
    std::map<std::wstring, std::wstring> GetBluetoothPortList() override;
    std::map<std::wstring, std::wstring> GetNetworkAdapterList() override;
    long GetSerialDriverVersion() override;
    void GetPcapAvailable(bool& found, bool& adapters) override;
    bool SendConfiguration(const std::wstring& port, const tavorin::TavorinConfig& configuration,
                           unsigned node) override;
    void CustomChannelAdd(std::uint64_t serialNumber, std::int32_t channelNumber,
                          const tavorin::Channel& channel) override;
    void CustomChannelRemove(std::uint64_t serialNumber, std::int32_t channelNumber) override;
    bool OrientationIsEnabled() override;
    int DebugGetLevel() override;
    void DebugSetLevel(int level) override;
    void OrientationUpdate(const std::wstring& port, unsigned node) override;
    bool ConnectionUpdate(const tavorin::ConnectionSettings& settings) override;
    bool ConnectionRemove(const std::wstring& port) override;
    bool ConnectionFind(const std::wstring& port) override;
    bool SendServiceRequest(const std::wstring& port, const tavorin::ServiceRequest& request, unsigned node) override;
    void ConnectionRemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                  const std::wstring& port) override;
    std::shared_ptr<tavorin::StreamListener> NetworkUpdateConnection(const tavorin::SocketSettings& settings,
                                                                     const tavorin::StreamFilter& filter) override;
    bool NetworkFindConnection(const std::wstring& host, unsigned port) override;
    bool NetworkRemoveConnection(const std::wstring& host, unsigned port) override;
    bool LoggingUpdate(const std::wstring& port, const tavorin::LogWriterSettings& settings) override;
    std::wstring LoggingCheckFileName(const std::wstring& port, const tavorin::LogWriterSettings& settings) override;
    void PDREnable(bool on) override;
    void PDRAddListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener) override;
    void PDRRemoveListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener) override;
    void PDRSetSettings(const tavorin::pdr::PDRSettings& settings, const std::wstring& source,
                        unsigned node) override;
    void PDRReset(const std::wstring& source, unsigned node) override;

    std::vector<std::pair<std::wstring, tavorin::LogWriterSettings>> loggingUpdates;

    bool ReplayUpdate(const tavorin::LogReaderSettings& settings) override;
    bool ReplayRemove(const std::wstring& name) override;
    bool ReplayIsActive(const std::wstring& name) override;
    std::map<unsigned, std::vector<tavorin::Sample>> ReplayGetSamples(const std::wstring& name,
                                                                     unsigned count) override;
    tavorin::LogWriterSourceInfo ReplayGetSourceInfo(const std::wstring& name) override;

    void FirmwareValidate(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings) override;
    void FirmwareReprogram(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings) override;
    std::vector<FirmwareRequest> firmwareRequests;

    // Starts and stops are noted; the active list is only passed on.
    bool DownloadFlashStart(const std::wstring& port, unsigned node, const std::wstring& file,
                            const tavorin::LogWriterSettings& settings) override;
    bool DownloadFlashStop(const std::wstring& port, unsigned node, const std::wstring& file) override;
    std::vector<std::wstring> DownloadFlashGetActive(const std::wstring& port, unsigned node) override;
    bool UploadFlashStart(const std::wstring& port, unsigned node, const std::wstring& flashName,
                          const std::wstring& localFile) override;
    bool UploadFlashStop(const std::wstring& port, unsigned node, const std::wstring& flashName) override;
    std::vector<std::wstring> UploadFlashGetActive(const std::wstring& port, unsigned node) override;
    std::wstring FlashTransferRefusal(const std::wstring& port, unsigned node) override;
    bool ConvertFileStart(const std::wstring& path, const tavorin::ConvertFileSettings& settings,
                          std::wstring& outName) override;
    void ConvertFileStop(const std::wstring& path) override;
    bool ConvertFileIsActive(const std::wstring& path) override;
    bool MergeFilesStart(const tavorin::LogWriterSettings& settings, const std::vector<std::wstring>& files,
                         std::wstring& outName) override;
    void MergeFilesStop(const std::wstring& name) override;
    bool MergeFilesIsActive(const std::wstring& name) override;
    void FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t slots,
                                std::uint32_t maxFlashDiff, bool statistics) override;
    bool FillLossStart(const std::wstring& logFile, const std::wstring& port) override;
    void FillLossStop(const std::wstring& logFile) override;
    bool FillLossIsActive(const std::wstring& logFile) override;

private:
    std::shared_ptr<GuiLibrary> m_inner;
};

// Installs a library door for the life of the object, the previous one after.
class GuiLibraryInstall {
public:
    explicit GuiLibraryInstall(std::shared_ptr<GuiLibrary> library) : m_previous(SetGuiLibrary(std::move(library))) {}
    ~GuiLibraryInstall() { SetGuiLibrary(m_previous); }
    GuiLibraryInstall(const GuiLibraryInstall&) = delete;
    GuiLibraryInstall& operator=(const GuiLibraryInstall&) = delete;

private:
    std::shared_ptr<GuiLibrary> m_previous;
};

}  // namespace studio::test
