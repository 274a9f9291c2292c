/*
 * Puts one object between the GUI and the tavorin library: GuiLibrary's members pass their
 * arguments to free functions, mostly of the same name, and hand back the results.
 * UploadFlashStart alone changes the order of the arguments. The tavorin:: in front of each call
 * is essential, since inside a member the bare name would find the member itself and recurse.
 * Nothing is cached, locked or caught here, so failures and exceptions reach the caller as the
 * library gives them. GetGuiLibrary returns the installed object and SetGuiLibrary exchanges it.
 */
#include "wx/app/GuiLibrary.h"

#include <utility>

#include "calc/FFT.h"
#include "calc/pdr/PDR_API.h"
#include "data/config/ConfigChannel.h"
#include "data/ChannelSpec.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConvertSettings.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/SocketSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "io/FFTHandler.h"
#include "io/RRPHandler.h"

// Two unsigned values stand side by side, so exchanging power and interval would compile; the
// order here must stay that of the library's function.
void GuiLibrary::FFTInit(unsigned power, unsigned interval, tavorin::FFTWindowFunction window, bool removeDC)
{
    tavorin::FFTInit(power, interval, window, removeDC);
}

void GuiLibrary::FFTStart(const tavorin::ChannelSpec& channel) { tavorin::FFTStart(channel); }

void GuiLibrary::FFTStop() { tavorin::FFTStop(); }

// The level functions live in the nested debug namespace and lose their Debug prefix there.
int GuiLibrary::DebugGetLevel() { return tavorin::debug::GetLevel(); }

void GuiLibrary::DebugSetLevel(int level) { tavorin::debug::SetLevel(level); }

// The map comes back by value and has the type that FFTGiveBack accepts, so a caller can move the
// same object back.
std::map<unsigned, std::vector<double>> GuiLibrary::FFTGet(const std::wstring& port,
                                                           const tavorin::ChannelSpec& channel, bool take)
{
    return tavorin::FFTGet(port, channel, take);
}

void GuiLibrary::FFTGiveBack(const std::wstring& port, std::map<unsigned, std::vector<double>>&& spectra)
{
    // A named rvalue reference is itself an lvalue; without this move the call would not hand on
    // the caller's map as an rvalue.
    tavorin::FFTGiveBack(port, std::move(spectra));
}

// The pointer is passed on by reference and no copy is kept here, so this object does not prolong
// the listener's life.
void GuiLibrary::ConnectionAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                       const std::wstring& port)
{
    tavorin::ConnectionAddListener(listener, port);
}

// The keys are unsigned, while CustomChannelAdd and CustomChannelRemove take a signed number; code
// that compares the two has to convert.
std::map<std::uint32_t, tavorin::Channel> GuiLibrary::CustomChannelGet(std::uint64_t serialNumber)
{
    return tavorin::CustomChannelGet(serialNumber);
}

void GuiLibrary::DataClearStats(const std::wstring& port, unsigned node) { tavorin::DataClearStats(port, node); }

std::vector<tavorin::Sample> GuiLibrary::DataGetSamples(const std::wstring& port, unsigned node, unsigned maxCount,
                                                        bool newest)
{
    return tavorin::DataGetSamples(port, node, maxCount, newest);
}

// Both counters are references of one type, lost before received. They are not set here, so a
// caller should initialise them rather than rely on this function.
void GuiLibrary::DataGetStats(const std::wstring& port, unsigned node, std::uint64_t& lost, std::uint64_t& received)
{
    tavorin::DataGetStats(port, node, lost, received);
}

tavorin::TavorinConfig GuiLibrary::GetConfiguration(const std::wstring& port, unsigned node)
{
    return tavorin::GetConfiguration(port, node);
}

tavorin::DeviceInfo GuiLibrary::GetDeviceInfo(const std::wstring& port, unsigned node)
{
    return tavorin::GetDeviceInfo(port, node);
}

// The sensor is unsigned and the channel signed: -1 arrives unchanged as a channel, but as
// 4294967295 when given as the sensor.
double GuiLibrary::GetSamplingFrequency(const std::wstring& port, unsigned node, tavorin::ConfigType type,
                                        std::uint32_t sensor, std::int32_t channel)
{
    return tavorin::GetSamplingFrequency(port, node, type, sensor, channel);
}

// The result is the sole sign of a refusal at this level: false is passed on without a log entry
// or a retry.
bool GuiLibrary::SendCommand(const std::wstring& port, const tavorin::TavorinCommands& command, unsigned node)
{
    return tavorin::SendCommand(port, command, node);
}

void GuiLibrary::SetAutoUpdateSensorSamplingRate(bool on) { tavorin::SetAutoUpdateSensorSamplingRate(on); }

std::wstring GuiLibrary::GetLibraryVersion() { return tavorin::GetLibraryVersion(); }

std::wstring GuiLibrary::GetLibraryVersionFull() { return tavorin::GetLibraryVersionFull(); }

std::vector<tavorin::LogFileType> GuiLibrary::GetSupportedFileTypes() { return tavorin::GetSupportedFileTypes(); }

std::map<std::wstring, std::wstring> GuiLibrary::GetSerialPortList() { return tavorin::GetSerialPortList(); }

std::map<std::wstring, std::wstring> GuiLibrary::GetBluetoothPortList() { return tavorin::GetBluetoothPortList(); }

std::map<std::wstring, std::wstring> GuiLibrary::GetNetworkAdapterList() { return tavorin::GetNetworkAdapterList(); }

long GuiLibrary::GetSerialDriverVersion() { return tavorin::GetSerialDriverVersion(); }

// Two bool references in the order found, adapters; exchanging them would compile unnoticed.
void GuiLibrary::GetPcapAvailable(bool& found, bool& adapters) { tavorin::GetPcapAvailable(found, adapters); }

void GuiLibrary::OrientationEnable(bool on) { tavorin::OrientationEnable(on); }

// The settings come before the port and node here, unlike in SendConfiguration, which starts with
// the port.
void GuiLibrary::OrientationUpdateSettings(const tavorin::OrientationSettings& settings, const std::wstring& port,
                                           unsigned node, bool reset)
{
    tavorin::OrientationUpdateSettings(settings, port, node, reset);
}

bool GuiLibrary::SendConfiguration(const std::wstring& port, const tavorin::TavorinConfig& configuration,
                                   unsigned node)
{
    return tavorin::SendConfiguration(port, configuration, node);
}

void GuiLibrary::CustomChannelAdd(std::uint64_t serialNumber, std::int32_t channelNumber,
                                  const tavorin::Channel& channel)
{
    tavorin::CustomChannelAdd(serialNumber, channelNumber, channel);
}

void GuiLibrary::CustomChannelRemove(std::uint64_t serialNumber, std::int32_t channelNumber)
{
    tavorin::CustomChannelRemove(serialNumber, channelNumber);
}

bool GuiLibrary::OrientationIsEnabled() { return tavorin::OrientationIsEnabled(); }

void GuiLibrary::OrientationUpdate(const std::wstring& port, unsigned node) { tavorin::OrientationUpdate(port, node); }

bool GuiLibrary::ConnectionUpdate(const tavorin::ConnectionSettings& settings)
{
    return tavorin::ConnectionUpdate(settings);
}

bool GuiLibrary::ConnectionRemove(const std::wstring& port) { return tavorin::ConnectionRemove(port); }

bool GuiLibrary::ConnectionFind(const std::wstring& port) { return tavorin::ConnectionFind(port); }

bool GuiLibrary::SendServiceRequest(const std::wstring& port, const tavorin::ServiceRequest& request, unsigned node)
{
    return tavorin::SendServiceRequest(port, request, node);
}

void GuiLibrary::ConnectionRemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                          const std::wstring& port)
{
    tavorin::ConnectionRemoveListener(listener, port);
}

// The returned pointer is shared with the caller and has the type that ConnectionAddListener and
// ReplayAddListener take.
std::shared_ptr<tavorin::StreamListener> GuiLibrary::NetworkUpdateConnection(const tavorin::SocketSettings& settings,
                                                                             const tavorin::StreamFilter& filter)
{
    return tavorin::NetworkUpdateConnection(settings, filter);
}

// Here the port is a number beside a host name; in the connection calls above it is a wide string
// that names the connection.
bool GuiLibrary::NetworkFindConnection(const std::wstring& host, unsigned port)
{
    return tavorin::NetworkFindConnection(host, port);
}

bool GuiLibrary::NetworkRemoveConnection(const std::wstring& host, unsigned port)
{
    return tavorin::NetworkRemoveConnection(host, port);
}

bool GuiLibrary::LoggingUpdate(const std::wstring& port, const tavorin::LogWriterSettings& settings)
{
    return tavorin::LoggingUpdate(port, settings);
}

// Takes the same arguments as LoggingUpdate, so a caller can pass one settings object to both; the
// text comes back uninterpreted.
std::wstring GuiLibrary::LoggingCheckFileName(const std::wstring& port, const tavorin::LogWriterSettings& settings)
{
    return tavorin::LoggingCheckFileName(port, settings);
}

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation. It
// returns a reference to the pointer itself, which lets SetGuiLibrary replace it.
std::shared_ptr<GuiLibrary>& InstalledLibrary()
{
    static std::shared_ptr<GuiLibrary> installed = std::make_shared<GuiLibrary>();
    return installed;
}

}  // namespace

// The reference owns nothing. Once SetGuiLibrary has replaced the object, it lives only as long as
// someone holds its shared pointer, so fetch it anew rather than store the reference.
GuiLibrary& GetGuiLibrary() { return *InstalledLibrary(); }

std::shared_ptr<GuiLibrary> SetGuiLibrary(std::shared_ptr<GuiLibrary> library)
{
    // Moving leaves the installed pointer empty until the next statement fills it, and
    // GetGuiLibrary dereferences without a check; no other thread may use the library during the
    // exchange.
    std::shared_ptr<GuiLibrary> previous = std::move(InstalledLibrary());
    // An empty argument installs a fresh GuiLibrary, so the pointer is set again on return.
    // Passing the returned pointer to a later call brings the earlier object back.
    InstalledLibrary() = library ? std::move(library) : std::make_shared<GuiLibrary>();
    return previous;
}

// Has the same parameters as FirmwareReprogram, so calling one in place of the other compiles;
// only the name tells the check from the write.
void GuiLibrary::FirmwareValidate(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings)
{
    tavorin::FirmwareValidate(port, node, settings);
}

void GuiLibrary::FirmwareReprogram(const std::wstring& port, unsigned node, const tavorin::FirmwareSettings& settings)
{
    tavorin::FirmwareReprogram(port, node, settings);
}
// The PDR calls go to the nested pdr namespace, whose functions carry no PDR prefix: PDREnable
// becomes pdr::Enable.
void GuiLibrary::PDREnable(bool on) { tavorin::pdr::Enable(on); }

void GuiLibrary::PDRAddListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener)
{
    tavorin::pdr::AddListener(listener);
}

void GuiLibrary::PDRRemoveListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener)
{
    tavorin::pdr::RemoveListener(listener);
}

// Settings first, then source and node, whereas PDRReset takes just the last two.
void GuiLibrary::PDRSetSettings(const tavorin::pdr::PDRSettings& settings, const std::wstring& source, unsigned node)
{
    tavorin::pdr::SetSettings(settings, source, node);
}

void GuiLibrary::PDRReset(const std::wstring& source, unsigned node) { tavorin::pdr::Reset(source, node); }

std::set<unsigned> GuiLibrary::CalibrateUpdate(const tavorin::CalibrationSettings& settings)
{
    return tavorin::CalibrateUpdate(settings);
}

tavorin::CalibrationResults GuiLibrary::CalibrateGetResults(const std::wstring& logFile, unsigned node,
                                                            tavorin::ValueType type)
{
    return tavorin::CalibrateGetResults(logFile, node, type);
}

// Three vectors of one type are filled by position: times, norms, calibrated. A caller that mixes
// them up gets no compile error, only the wrong series.
void GuiLibrary::CalibrateGetData(const std::wstring& logFile, unsigned node,
                                  const tavorin::CalibrationResults& results, std::vector<double>& times,
                                  std::vector<double>& norms, std::vector<double>& calibrated)
{
    tavorin::CalibrateGetData(logFile, node, results, times, norms, calibrated);
}

bool GuiLibrary::CalibrateRemove(const std::wstring& logFile) { return tavorin::CalibrateRemove(logFile); }
bool GuiLibrary::DownloadFlashStart(const std::wstring& port, unsigned node, const std::wstring& file,
                                    const tavorin::LogWriterSettings& settings)
{
    return tavorin::DownloadFlashStart(port, node, file, settings);
}

bool GuiLibrary::DownloadFlashStop(const std::wstring& port, unsigned node, const std::wstring& file)
{
    return tavorin::DownloadFlashStop(port, node, file);
}

std::vector<std::wstring> GuiLibrary::DownloadFlashGetActive(const std::wstring& port, unsigned node)
{
    return tavorin::DownloadFlashGetActive(port, node);
}

// All four names except the node are wide strings, so the compiler cannot notice a wrong order. A
// flashName "a.log" and a localFile "/tmp/b" reach the library as "/tmp/b", "a.log".
bool GuiLibrary::UploadFlashStart(const std::wstring& port, unsigned node, const std::wstring& flashName,
                                  const std::wstring& localFile)
{
    // The library takes the local file first.
    return tavorin::UploadFlashStart(port, node, localFile, flashName);
}

// Takes the name in flash, not the local file that UploadFlashStart was also given.
bool GuiLibrary::UploadFlashStop(const std::wstring& port, unsigned node, const std::wstring& flashName)
{
    return tavorin::UploadFlashStop(port, node, flashName);
}

std::vector<std::wstring> GuiLibrary::UploadFlashGetActive(const std::wstring& port, unsigned node)
{
    return tavorin::UploadFlashGetActive(port, node);
}

std::wstring GuiLibrary::FlashTransferRefusal(const std::wstring& port, unsigned node)
{
    return tavorin::FlashTransferRefusal(port, node);
}

// outName is an output that the library may write through the reference; ConvertFileStop and
// ConvertFileIsActive take a path instead.
bool GuiLibrary::ConvertFileStart(const std::wstring& path, const tavorin::ConvertFileSettings& settings,
                                  std::wstring& outName)
{
    return tavorin::ConvertFileStart(path, settings, outName);
}

void GuiLibrary::ConvertFileStop(const std::wstring& path) { tavorin::ConvertFileStop(path); }

bool GuiLibrary::ConvertFileIsActive(const std::wstring& path) { return tavorin::ConvertFileIsActive(path); }

// The settings come before the files, the reverse of ConvertFileStart, where the path leads.
bool GuiLibrary::MergeFilesStart(const tavorin::LogWriterSettings& settings, const std::vector<std::wstring>& files,
                                 std::wstring& outName)
{
    return tavorin::MergeFilesStart(settings, files, outName);
}

void GuiLibrary::MergeFilesStop(const std::wstring& name) { tavorin::MergeFilesStop(name); }

bool GuiLibrary::MergeFilesIsActive(const std::wstring& name) { return tavorin::MergeFilesIsActive(name); }

bool GuiLibrary::ReplayUpdate(const tavorin::LogReaderSettings& settings) { return tavorin::ReplayUpdate(settings); }

void GuiLibrary::ReplayAddListener(const std::shared_ptr<tavorin::StreamListener>& listener, const std::wstring& name)
{
    tavorin::ReplayAddListener(listener, name);
}

bool GuiLibrary::ReplayRemove(const std::wstring& name) { return tavorin::ReplayRemove(name); }

bool GuiLibrary::ReplayIsActive(const std::wstring& name) { return tavorin::ReplayIsActive(name); }

// Returns a map of sample lists under unsigned keys, where DataGetSamples returns one flat list
// for the node it is asked about.
std::map<unsigned, std::vector<tavorin::Sample>> GuiLibrary::ReplayGetSamples(const std::wstring& name, unsigned count)
{
    return tavorin::ReplayGetSamples(name, count);
}

unsigned GuiLibrary::ReplayGetProgress(const std::wstring& name) { return tavorin::ReplayGetProgress(name); }

tavorin::LogWriterSourceInfo GuiLibrary::ReplayGetSourceInfo(const std::wstring& name)
{
    return tavorin::ReplayGetSourceInfo(name);
}

// The caller receives a share in the listener, of the type that the add and remove calls for
// connections take.
std::shared_ptr<tavorin::StreamListener> GuiLibrary::FFTGetListener() { return tavorin::FFTGetListener(); }

// bool and std::uint32_t convert into each other silently, so a wrong order compiles: starting
// with (true, 3) would give retries 1 and keepBackup true.
void GuiLibrary::FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t slots,
                                        std::uint32_t maxFlashDiff, bool statistics)
{
    tavorin::FillLossUpdateSettings(retries, keepBackup, slots, maxFlashDiff, statistics);
}

// The log file comes first and the port second, the reverse of LoggingUpdate's port-first order,
// and both are wide strings. FillLossStop and FillLossIsActive take the log file alone.
bool GuiLibrary::FillLossStart(const std::wstring& logFile, const std::wstring& port)
{
    return tavorin::FillLossStart(logFile, port);
}

void GuiLibrary::FillLossStop(const std::wstring& logFile) { tavorin::FillLossStop(logFile); }

bool GuiLibrary::FillLossIsActive(const std::wstring& logFile) { return tavorin::FillLossIsActive(logFile); }
