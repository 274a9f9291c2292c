/*
 * Gives tests two ways to watch the calls the GUI makes into its library. The scripted one answers
 * from maps, queues and flags that the test fills beforehand, and for connections and calibration
 * it can be switched to the real library. The recording one passes calls to an inner library, a
 * plain GuiLibrary when none is given, and adds the answer to the line. Both build their lines
 * with the same helpers, so a call reads alike in either journal. Scripted methods note a call
 * before acting on it, while the recording ones, two replay reads aside, note it once the inner
 * call has returned.
 */
#include "wx/support/GuiLibraryFakes.h"

#include <algorithm>
#include <stdexcept>

#include "calc/FFT.h"
#include "calc/pdr/PDR_API.h"
#include "data/ChannelSpec.h"
#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "dll/OrientationSettings.h"
#include "dll/StreamListener.h"
#include "wx/app/CallJournal.h"

namespace studio::test {

namespace {

using journal::Arguments;

// The quotes keep an empty port or file name visible in a line: it shows as a pair of quotes
// instead of nothing. Quotes inside the text are not escaped.
wxString Quoted(const std::wstring& text) { return "\"" + wxString(text) + "\""; }

// Tells just whether a listener was given. An address would differ from run to run, and journal
// lines could no longer be compared with fixed text.
wxString ListenerText(const std::shared_ptr<tavorin::StreamListener>& listener)
{
    return listener ? "listener" : "null";
}

wxString ListenerText(const std::shared_ptr<tavorin::pdr::PDRListener>& listener)
{
    return listener ? "listener" : "null";
}

// An empty argument text still gets its parentheses, so FFTStop becomes "FFTStop()". Searches by
// prefix can therefore include the opening parenthesis to end the operation's name.
wxString Call(const wxString& operation, const wxString& arguments) { return operation + "(" + arguments + ")"; }

// Appends the answer after an arrow: a version of 2.0 gives "GetLibraryVersion() -> 2.0". The
// scripted library does not use this form, as its answers are the test's own.
wxString Returned(const wxString& call, const wxString& result) { return call + " -> " + result; }

}  // namespace

// ---- scripted ----

void ScriptedGuiLibrary::FFTInit(unsigned power, unsigned interval, tavorin::FFTWindowFunction window, bool removeDC)
{
    // Leaves nothing but the journal line. What FFTGet hands out later comes from `spectra`,
    // whatever power, interval or window was set here.
    Note(Call("FFTInit", Arguments(power, interval, window, removeDC)));
}

void ScriptedGuiLibrary::FFTStart(const tavorin::ChannelSpec& channel)
{
    Note(Call("FFTStart", channel.ToString()));
}

void ScriptedGuiLibrary::FFTStop() { Note(Call("FFTStop", "")); }

// Spectra are found by port alone; the channel goes into the journal but does not select anything.
// A port the test has not filled gives an empty map.
std::map<unsigned, std::vector<double>> ScriptedGuiLibrary::FFTGet(const std::wstring& port,
                                                                   const tavorin::ChannelSpec& channel, bool take)
{
    Note(Call("FFTGet", Arguments(Quoted(port), channel.ToString(), take)));
    const auto found = spectra.find(port);
    if (found == spectra.end()) {
        return {};
    }
    // Copied before the entry may be erased, since erasing ends the life of what the iterator
    // points to.
    std::map<unsigned, std::vector<double>> result = found->second;
    // With `take` the spectra are handed out once: a second call for the same port finds nothing
    // until the test fills it again. Without it, they stay for the next call.
    if (take) {
        spectra.erase(found);
    }
    return result;
}

void ScriptedGuiLibrary::ConnectionAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                               const std::wstring& port)
{
    Note(Call("ConnectionAddListener", Arguments(ListenerText(listener), Quoted(port))));
    // Kept without the port and without a check for duplicates, so a listener added for two ports
    // stands in the list twice. ConnectionRemoveListener takes out both at once.
    listeners.push_back(listener);
}

std::map<std::uint32_t, tavorin::Channel> ScriptedGuiLibrary::CustomChannelGet(std::uint64_t serialNumber)
{
    Note(Call("CustomChannelGet", Arguments(serialNumber)));
    // Looked up with find and not with the index operator, so that asking for an unknown serial
    // number does not create an entry for it.
    const auto found = customChannels.find(serialNumber);
    return found == customChannels.end() ? std::map<std::uint32_t, tavorin::Channel>() : found->second;
}

void ScriptedGuiLibrary::DataClearStats(const std::wstring& port, unsigned node)
{
    Note(Call("DataClearStats", Arguments(Quoted(port), node)));
    // Clears the lost count and leaves the received count alone: {3, 100} becomes {0, 100}, which
    // the next DataGetStats reports. An unknown port and node are noted and otherwise ignored.
    if (const auto found = stats.find({port, node}); found != stats.end()) {
        found->second.first = 0;
    }
}

// Works as a queue for each port and node: what is returned here is gone from `samples`, so
// repeated calls walk through the scripted samples in order. `newest` is noted but does not change
// which end they come from.
std::vector<tavorin::Sample> ScriptedGuiLibrary::DataGetSamples(const std::wstring& port, unsigned node,
                                                                unsigned maxCount, bool newest)
{
    Note(Call("DataGetSamples", Arguments(Quoted(port), node, maxCount, newest)));
    const auto found = samples.find({port, node});
    if (found == samples.end()) {
        return {};
    }
    std::vector<tavorin::Sample>& queued = found->second;
    // Limits the count to what is queued, which keeps both iterator ranges below inside the
    // vector. With 3 samples queued and a maxCount of 10, all 3 are taken; with a maxCount of 2,
    // one remains for the next call.
    const std::size_t count = std::min<std::size_t>(maxCount, queued.size());
    std::vector<tavorin::Sample> taken(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(count));
    // The samples were copied out first; the erase then moves the rest to the front, where the
    // next call starts.
    queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(count));
    return taken;
}

void ScriptedGuiLibrary::DataGetStats(const std::wstring& port, unsigned node, std::uint64_t& lost,
                                      std::uint64_t& received)
{
    Note(Call("DataGetStats", Arguments(Quoted(port), node)));
    // For an unknown port and node the two outputs keep the values the caller passed in, so a
    // caller sees zeros there just when it set them itself.
    if (const auto found = stats.find({port, node}); found != stats.end()) {
        lost = found->second.first;
        received = found->second.second;
    }
}

tavorin::TavorinConfig ScriptedGuiLibrary::GetConfiguration(const std::wstring& port, unsigned node)
{
    Note(Call("GetConfiguration", Arguments(Quoted(port), node)));
    const auto found = configurations.find({port, node});
    // Without a scripted entry the answer is a default-made configuration, not an error. A test
    // that needs particular content must fill `configurations` for this exact port and node.
    return found == configurations.end() ? tavorin::TavorinConfig() : found->second;
}

tavorin::DeviceInfo ScriptedGuiLibrary::GetDeviceInfo(const std::wstring& port, unsigned node)
{
    Note(Call("GetDeviceInfo", Arguments(Quoted(port), node)));
    const auto found = deviceInfos.find({port, node});
    return found == deviceInfos.end() ? tavorin::DeviceInfo(0) : found->second;
}

double ScriptedGuiLibrary::GetSamplingFrequency(const std::wstring& port, unsigned node, tavorin::ConfigType type,
                                                std::uint32_t sensor, std::int32_t channel)
{
    Note(Call("GetSamplingFrequency", Arguments(Quoted(port), node, type, sensor, channel)));
    const auto found = samplingFrequencies.find({port, node});
    // -1.0 is the answer for a port and node without a scripted frequency. The type, sensor and
    // channel are noted but not looked up, so one scripted value serves all of a node's sensors.
    return found == samplingFrequencies.end() ? -1.0 : found->second;
}

bool ScriptedGuiLibrary::SendCommand(const std::wstring& port, const tavorin::TavorinCommands& command, unsigned node)
{
    Note(Call("SendCommand", Arguments(Quoted(port), command.ToString(), node)));
    // Recorded before the result is worked out, so refused commands are found here too. The text
    // serves for readable comparisons and the bytes for exact ones.
    sentCommands.push_back({port, node, command.ToString(), command.GetBytes()});
    // Two ways to script a refusal: `sendResult` refuses for all nodes, `refusedCommandNodes` for
    // single ones. With `sendResult` true and node 7 in the set, a command to node 7 fails and one
    // to node 5 succeeds.
    return sendResult && refusedCommandNodes.count(node) == 0;
}

void ScriptedGuiLibrary::SetAutoUpdateSensorSamplingRate(bool on)
{
    Note(Call("SetAutoUpdateSensorSamplingRate", Arguments(on)));
}

std::wstring ScriptedGuiLibrary::GetLibraryVersion()
{
    Note(Call("GetLibraryVersion", ""));
    return version;
}

std::wstring ScriptedGuiLibrary::GetLibraryVersionFull()
{
    Note(Call("GetLibraryVersionFull", ""));
    return versionFull;
}

std::vector<tavorin::LogFileType> ScriptedGuiLibrary::GetSupportedFileTypes()
{
    Note(Call("GetSupportedFileTypes", ""));
    return fileTypes;
}

void ScriptedGuiLibrary::OrientationEnable(bool on) { Note(Call("OrientationEnable", Arguments(on))); }

// The settings are kept as text in the journal line and nowhere else, so a test checks them
// through `calls`. OrientationIsEnabled is not affected by this, nor by OrientationEnable; it
// answers from its own scripted flag.
void ScriptedGuiLibrary::OrientationUpdateSettings(const tavorin::OrientationSettings& settings,
                                                   const std::wstring& port, unsigned node, bool reset)
{
    Note(Call("OrientationUpdateSettings", Arguments(settings.ToString(), Quoted(port), node, reset)));
}

std::map<std::wstring, std::wstring> ScriptedGuiLibrary::GetSerialPortList()
{
    Note(Call("GetSerialPortList", ""));
    return serialPorts;
}

std::map<std::wstring, std::wstring> ScriptedGuiLibrary::GetBluetoothPortList()
{
    Note(Call("GetBluetoothPortList", ""));
    return bluetoothPorts;
}

std::map<std::wstring, std::wstring> ScriptedGuiLibrary::GetNetworkAdapterList()
{
    Note(Call("GetNetworkAdapterList", ""));
    return networkAdapters;
}

long ScriptedGuiLibrary::GetSerialDriverVersion()
{
    Note(Call("GetSerialDriverVersion", ""));
    return serialDriverVersion;
}

// Both flags are written on each call, so the caller's earlier values do not survive, unlike in
// DataGetStats.
void ScriptedGuiLibrary::GetPcapAvailable(bool& found, bool& adapters)
{
    Note(Call("GetPcapAvailable", ""));
    found = pcapFound;
    adapters = pcapAdapters;
}

bool ScriptedGuiLibrary::SendConfiguration(const std::wstring& port, const tavorin::TavorinConfig& configuration,
                                           unsigned node)
{
    Note(Call("SendConfiguration", Arguments(Quoted(port), configuration.ToString(), node)));
    const std::vector<unsigned char> bytes = configuration.GetBytes();
    // Keeps the bytes next to the port and node so that a test can compare exactly what would have
    // been sent. The entry is made even when `sendConfigurationResult` reports a failure.
    sentConfigurations.push_back({port, node, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    return sendConfigurationResult;
}

void ScriptedGuiLibrary::CustomChannelAdd(std::uint64_t serialNumber, std::int32_t channelNumber,
                                          const tavorin::Channel& channel)
{
    Note(Call("CustomChannelAdd", Arguments(serialNumber, channelNumber)));
    // The index operators create the serial number's map on the first channel and replace an
    // earlier channel of the same number. CustomChannelGet sees the change at once. The journal
    // line leaves out the channel's content, so that has to be checked here.
    customChannels[serialNumber][static_cast<std::uint32_t>(channelNumber)] = channel;
}

void ScriptedGuiLibrary::CustomChannelRemove(std::uint64_t serialNumber, std::int32_t channelNumber)
{
    Note(Call("CustomChannelRemove", Arguments(serialNumber, channelNumber)));
    // -1 stands for all channels of the serial number. It must be tested before the cast below,
    // which would turn it into 4294967295 and look for a channel of that number.
    if (channelNumber == -1) {
        customChannels.erase(serialNumber);
    } else if (const auto found = customChannels.find(serialNumber); found != customChannels.end()) {
        // Removing the last channel leaves an empty map under the serial number. For
        // CustomChannelGet that makes no difference, as both cases return an empty map.
        found->second.erase(static_cast<std::uint32_t>(channelNumber));
    }
}

bool ScriptedGuiLibrary::OrientationIsEnabled()
{
    Note(Call("OrientationIsEnabled", ""));
    return orientationEnabled;
}

int ScriptedGuiLibrary::DebugGetLevel()
{
    // Noted under the library's namespace form, "debug::GetLevel", not under the method's name. A
    // search of the journal has to use that form; the pdr calls follow the same habit.
    Note(Call("debug::GetLevel", ""));
    return debugLevel;
}

void ScriptedGuiLibrary::DebugSetLevel(int level)
{
    Note(Call("debug::SetLevel", Arguments(level)));
    // Stored so that DebugGetLevel returns what was set last, as code that saves and later
    // restores the level expects.
    debugLevel = level;
}

void ScriptedGuiLibrary::OrientationUpdate(const std::wstring& port, unsigned node)
{
    Note(Call("OrientationUpdate", Arguments(Quoted(port), node)));
}

// Notes and stores the settings in either mode, then lets the real library open the link or
// returns the scripted result. In scripted mode a success does not add the port to
// `existingLinks`; a test that wants ConnectionFind to see the link must put it there.
bool ScriptedGuiLibrary::ConnectionUpdate(const tavorin::ConnectionSettings& settings)
{
    Note(Call("ConnectionUpdate", settings.ToString()));
    connectionUpdates.push_back(settings);
    return realConnections ? GuiLibrary::ConnectionUpdate(settings) : connectionUpdateResult;
}

bool ScriptedGuiLibrary::ConnectionRemove(const std::wstring& port)
{
    Note(Call("ConnectionRemove", Quoted(port)));
    // In scripted mode removal succeeds for any port, known or not, and `existingLinks` stays as
    // the test left it.
    return realConnections ? GuiLibrary::ConnectionRemove(port) : true;
}

// Leaves no line in the journal, just as in the recording library, so tests that compare whole
// journals need not count these queries.
bool ScriptedGuiLibrary::ConnectionFind(const std::wstring& port)
{
    return realConnections ? GuiLibrary::ConnectionFind(port) : existingLinks.count(port) == 1;
}

// Lets a test make an operation throw, with the text stored under its name in `failures`. An entry
// takes effect just for the methods that call this, and the key is the name they pass, such as
// "CalibrateUpdate". The callers note the call first, so a failed attempt is still in the journal.
void ScriptedGuiLibrary::FailIfScripted(const wxString& operation) const
{
    if (const auto failure = failures.find(operation); failure != failures.end()) {
        throw std::runtime_error(failure->second);
    }
}

bool ScriptedGuiLibrary::SendServiceRequest(const std::wstring& port, const tavorin::ServiceRequest& request,
                                            unsigned node)
{
    Note(Call("SendServiceRequest", Arguments(Quoted(port), request.ToString(), node)));
    // Stored in its parts before the possible throw, so a test can look at a request that was made
    // to fail.
    serviceRequests.push_back({port, request.GetGroup(), request.GetType(), request.GetVersion(),
                               request.GetPayload(), node});
    FailIfScripted("SendServiceRequest");
    return serviceRequestResult;
}

void ScriptedGuiLibrary::ConnectionRemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                                  const std::wstring& port)
{
    Note(Call("ConnectionRemoveListener", Arguments(ListenerText(listener), Quoted(port))));
    // Throws before the list is touched: after a scripted failure the listener is still
    // registered, and a test can check how the caller deals with that.
    FailIfScripted("ConnectionRemoveListener");
    // Removes each entry equal to the listener, whatever port it was added for, since the list
    // holds no ports. A listener that was never added changes nothing.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Records the settings and filter and returns the one scripted listener for any of them. It does
// not enter the host and port in `networkConnections`, which the find and remove calls below
// answer from; the test fills that set itself.
std::shared_ptr<tavorin::StreamListener> ScriptedGuiLibrary::NetworkUpdateConnection(
    const tavorin::SocketSettings& settings, const tavorin::StreamFilter& filter)
{
    Note(Call("NetworkUpdateConnection", Arguments(settings.ToString(), filter.ToString())));
    networkUpdates.emplace_back(settings, filter);
    FailIfScripted("NetworkUpdateConnection");
    return networkListener;
}

bool ScriptedGuiLibrary::NetworkFindConnection(const std::wstring& host, unsigned port)
{
    Note(Call("NetworkFindConnection", Arguments(Quoted(host), port)));
    FailIfScripted("NetworkFindConnection");
    return networkConnections.count({host, port}) != 0;
}

bool ScriptedGuiLibrary::NetworkRemoveConnection(const std::wstring& host, unsigned port)
{
    Note(Call("NetworkRemoveConnection", Arguments(Quoted(host), port)));
    FailIfScripted("NetworkRemoveConnection");
    // The number of erased entries is the answer: the first removal of a known host and port
    // returns true, a second one false. After a scripted failure the entry is still there.
    return networkConnections.erase({host, port}) != 0;
}

bool ScriptedGuiLibrary::LoggingUpdate(const std::wstring& port, const tavorin::LogWriterSettings& settings)
{
    // The line shows just the port and whether logging is on, which keeps it short. The complete
    // settings go into `loggingUpdates`, also when the scripted result is false.
    Note(Call("LoggingUpdate", Arguments(Quoted(port), settings.fileSettings.enableLogging)));
    loggingUpdates.emplace_back(port, settings);
    return loggingUpdateResult;
}

std::wstring ScriptedGuiLibrary::LoggingCheckFileName(const std::wstring& port,
                                                      const tavorin::LogWriterSettings& settings)
{
    Note(Call("LoggingCheckFileName", Arguments(Quoted(port))));
    // With no scripted name the asked one is returned unchanged, as if the file could be written
    // under it. Setting `checkedFileName` plays a library that picks another name, for any port.
    return checkedFileName.empty() ? settings.fileSettings.logfile : checkedFileName;
}

void ScriptedGuiLibrary::PDREnable(bool on) { Note(Call("pdr::Enable", Arguments(on))); }

void ScriptedGuiLibrary::PDRAddListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener)
{
    Note(Call("pdr::AddListener", ListenerText(listener)));
    pdrListeners.push_back(listener);
}

void ScriptedGuiLibrary::PDRRemoveListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener)
{
    Note(Call("pdr::RemoveListener", ListenerText(listener)));
    // The listener is put on a second list and stays in `pdrListeners`. A test can then compare
    // the two and see that what was added was also removed.
    removedPdrListeners.push_back(listener);
}

void ScriptedGuiLibrary::PDRSetSettings(const tavorin::pdr::PDRSettings& settings, const std::wstring& source,
                                        unsigned node)
{
    Note(Call("pdr::SetSettings", Arguments(settings.ToString(), Quoted(source), node)));
}

void ScriptedGuiLibrary::PDRReset(const std::wstring& source, unsigned node)
{
    Note(Call("pdr::Reset", Arguments(Quoted(source), node)));
}

namespace {

// One wording for both libraries' ReplayUpdate, so their lines differ just by the result the
// recording one appends. The file type is cast to unsigned so that it goes in as a plain number.
wxString ReplayUpdateCall(const tavorin::LogReaderSettings& settings)
{
    return Call("ReplayUpdate", Arguments(Quoted(settings.logfile), settings.readInterval, settings.autoRead,
                                          static_cast<unsigned>(settings.logFileType)));
}

}  // namespace

std::set<unsigned> ScriptedGuiLibrary::CalibrateUpdate(const tavorin::CalibrationSettings& settings)
{
    Note(Call("CalibrateUpdate", Quoted(settings.logfile)));
    // Stored before the scripted failure and before the switch to the real library, so the
    // settings can be checked in all three cases: thrown, real and scripted.
    calibrationUpdates.push_back(settings);
    FailIfScripted("CalibrateUpdate");
    return realCalibration ? GuiLibrary::CalibrateUpdate(settings) : calibrationNodes;
}

// The scripted results are found by node and value type. The log file is noted but not compared,
// so one set of results serves any file; an unknown pair gives default-made results.
tavorin::CalibrationResults ScriptedGuiLibrary::CalibrateGetResults(const std::wstring& logFile, unsigned node,
                                                                    tavorin::ValueType type)
{
    Note(Call("CalibrateGetResults", Arguments(Quoted(logFile), node, unsigned(type))));
    if (realCalibration) {
        return GuiLibrary::CalibrateGetResults(logFile, node, type);
    }
    const auto found = calibrationResults.find({node, type});
    return found == calibrationResults.end() ? tavorin::CalibrationResults() : found->second;
}

void ScriptedGuiLibrary::CalibrateGetData(const std::wstring& logFile, unsigned node,
                                          const tavorin::CalibrationResults& results, std::vector<double>& times,
                                          std::vector<double>& norms, std::vector<double>& calibrated)
{
    Note(Call("CalibrateGetData", Arguments(Quoted(logFile), node)));
    // The real library must have been given the log file through CalibrateUpdate with the same
    // switch on; otherwise that update never reached it. Change `realCalibration` before the first
    // calibration call, not between them.
    if (realCalibration) {
        GuiLibrary::CalibrateGetData(logFile, node, results, times, norms, calibrated);
        return;
    }
    // The three vectors are scripted in the order times, norms, calibrated. For a node without an
    // entry the caller's vectors keep their content and are not cleared.
    if (const auto found = calibrationData.find(node); found != calibrationData.end()) {
        times = found->second[0];
        norms = found->second[1];
        calibrated = found->second[2];
    }
}

bool ScriptedGuiLibrary::CalibrateRemove(const std::wstring& logFile)
{
    Note(Call("CalibrateRemove", Quoted(logFile)));
    return realCalibration ? GuiLibrary::CalibrateRemove(logFile) : calibrationRemoveResult;
}

// ---- recording ----

RecordingGuiLibrary::RecordingGuiLibrary(std::shared_ptr<GuiLibrary> inner)
    : m_inner(inner ? std::move(inner) : std::make_shared<GuiLibrary>())
{
}

// The order used by most methods of this class: the inner call comes first, the line second. If
// the inner library throws, the exception passes through and the journal has no line for the call.
void RecordingGuiLibrary::FFTInit(unsigned power, unsigned interval, tavorin::FFTWindowFunction window, bool removeDC)
{
    m_inner->FFTInit(power, interval, window, removeDC);
    calls.push_back(Call("FFTInit", Arguments(power, interval, window, removeDC)));
}

void RecordingGuiLibrary::FFTStart(const tavorin::ChannelSpec& channel)
{
    m_inner->FFTStart(channel);
    calls.push_back(Call("FFTStart", channel.ToString()));
}

void RecordingGuiLibrary::FFTStop()
{
    m_inner->FFTStop();
    calls.push_back(Call("FFTStop", ""));
}

std::map<unsigned, std::vector<double>> RecordingGuiLibrary::FFTGet(const std::wstring& port,
                                                                    const tavorin::ChannelSpec& channel, bool take)
{
    auto result = m_inner->FFTGet(port, channel, take);
    // Notes how many spectra came back and not their values, which would make the line long and
    // hard to compare. The data itself goes to the caller untouched.
    calls.push_back(Returned(Call("FFTGet", Arguments(Quoted(port), channel.ToString(), take)),
                             Arguments(result.size()) + " spectra"));
    return result;
}

void RecordingGuiLibrary::ConnectionAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                                const std::wstring& port)
{
    m_inner->ConnectionAddListener(listener, port);
    calls.push_back(Call("ConnectionAddListener", Arguments(ListenerText(listener), Quoted(port))));
}

std::map<std::uint32_t, tavorin::Channel> RecordingGuiLibrary::CustomChannelGet(std::uint64_t serialNumber)
{
    auto result = m_inner->CustomChannelGet(serialNumber);
    calls.push_back(
        Returned(Call("CustomChannelGet", Arguments(serialNumber)), Arguments(result.size()) + " channels"));
    return result;
}

void RecordingGuiLibrary::DataClearStats(const std::wstring& port, unsigned node)
{
    m_inner->DataClearStats(port, node);
    calls.push_back(Call("DataClearStats", Arguments(Quoted(port), node)));
}

std::vector<tavorin::Sample> RecordingGuiLibrary::DataGetSamples(const std::wstring& port, unsigned node,
                                                                 unsigned maxCount, bool newest)
{
    auto result = m_inner->DataGetSamples(port, node, maxCount, newest);
    // Collected by node alone, over all calls and ports, so the samples of node 5 on two ports end
    // up in one list in the order they were fetched. The line below tells just how many came with
    // this call.
    std::vector<tavorin::Sample>& returned = returnedSamples[node];
    returned.insert(returned.end(), result.begin(), result.end());
    calls.push_back(Returned(Call("DataGetSamples", Arguments(Quoted(port), node, maxCount, newest)),
                             Arguments(result.size()) + " samples"));
    return result;
}

void RecordingGuiLibrary::DataGetStats(const std::wstring& port, unsigned node, std::uint64_t& lost,
                                       std::uint64_t& received)
{
    m_inner->DataGetStats(port, node, lost, received);
    // Written after the inner call because the two outputs are part of the line. If the inner
    // library does not set them, the line shows what the caller passed in.
    calls.push_back(Returned(Call("DataGetStats", Arguments(Quoted(port), node)), Arguments(lost, received)));
}

tavorin::TavorinConfig RecordingGuiLibrary::GetConfiguration(const std::wstring& port, unsigned node)
{
    auto result = m_inner->GetConfiguration(port, node);
    // The whole configuration goes into the line as text, so two journals differ as soon as one
    // setting does.
    calls.push_back(Returned(Call("GetConfiguration", Arguments(Quoted(port), node)), result.ToString()));
    return result;
}

tavorin::DeviceInfo RecordingGuiLibrary::GetDeviceInfo(const std::wstring& port, unsigned node)
{
    auto result = m_inner->GetDeviceInfo(port, node);
    // Reduces the device information to its node number; a test that needs more of it has to look
    // at the returned object.
    calls.push_back(Returned(Call("GetDeviceInfo", Arguments(Quoted(port), node)),
                             "node " + Arguments(result.GetNodeID())));
    return result;
}

double RecordingGuiLibrary::GetSamplingFrequency(const std::wstring& port, unsigned node, tavorin::ConfigType type,
                                                 std::uint32_t sensor, std::int32_t channel)
{
    const double result = m_inner->GetSamplingFrequency(port, node, type, sensor, channel);
    calls.push_back(Returned(Call("GetSamplingFrequency", Arguments(Quoted(port), node, type, sensor, channel)),
                             Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::SendCommand(const std::wstring& port, const tavorin::TavorinCommands& command,
                                      unsigned node)
{
    const bool result = m_inner->SendCommand(port, command, node);
    calls.push_back(
        Returned(Call("SendCommand", Arguments(Quoted(port), command.ToString(), node)), Arguments(result)));
    return result;
}

void RecordingGuiLibrary::SetAutoUpdateSensorSamplingRate(bool on)
{
    m_inner->SetAutoUpdateSensorSamplingRate(on);
    calls.push_back(Call("SetAutoUpdateSensorSamplingRate", Arguments(on)));
}

std::wstring RecordingGuiLibrary::GetLibraryVersion()
{
    auto result = m_inner->GetLibraryVersion();
    calls.push_back(Returned(Call("GetLibraryVersion", ""), result));
    return result;
}

std::wstring RecordingGuiLibrary::GetLibraryVersionFull()
{
    auto result = m_inner->GetLibraryVersionFull();
    calls.push_back(Returned(Call("GetLibraryVersionFull", ""), result));
    return result;
}

std::vector<tavorin::LogFileType> RecordingGuiLibrary::GetSupportedFileTypes()
{
    auto result = m_inner->GetSupportedFileTypes();
    wxString listed;
    // Joins the types with single blanks, putting one before each type but the first. An empty
    // list leaves nothing after the arrow.
    for (const tavorin::LogFileType type : result) {
        listed += (listed.empty() ? "" : " ") + Arguments(type);
    }
    calls.push_back(Returned(Call("GetSupportedFileTypes", ""), listed));
    return result;
}

void RecordingGuiLibrary::OrientationEnable(bool on)
{
    m_inner->OrientationEnable(on);
    calls.push_back(Call("OrientationEnable", Arguments(on)));
}

void RecordingGuiLibrary::OrientationUpdateSettings(const tavorin::OrientationSettings& settings,
                                                    const std::wstring& port, unsigned node, bool reset)
{
    m_inner->OrientationUpdateSettings(settings, port, node, reset);
    calls.push_back(Call("OrientationUpdateSettings", Arguments(settings.ToString(), Quoted(port), node, reset)));
}

bool RecordingGuiLibrary::SendConfiguration(const std::wstring& port, const tavorin::TavorinConfig& configuration,
                                            unsigned node)
{
    const bool result = m_inner->SendConfiguration(port, configuration, node);
    calls.push_back(Returned(Call("SendConfiguration", Arguments(Quoted(port), configuration.ToString(), node)),
                             Arguments(result)));
    return result;
}

void RecordingGuiLibrary::CustomChannelAdd(std::uint64_t serialNumber, std::int32_t channelNumber,
                                           const tavorin::Channel& channel)
{
    m_inner->CustomChannelAdd(serialNumber, channelNumber, channel);
    calls.push_back(Call("CustomChannelAdd", Arguments(serialNumber, channelNumber)));
}

void RecordingGuiLibrary::CustomChannelRemove(std::uint64_t serialNumber, std::int32_t channelNumber)
{
    m_inner->CustomChannelRemove(serialNumber, channelNumber);
    calls.push_back(Call("CustomChannelRemove", Arguments(serialNumber, channelNumber)));
}

bool RecordingGuiLibrary::OrientationIsEnabled()
{
    const bool result = m_inner->OrientationIsEnabled();
    calls.push_back(Returned(Call("OrientationIsEnabled", ""), Arguments(result)));
    return result;
}

int RecordingGuiLibrary::DebugGetLevel()
{
    const int result = m_inner->DebugGetLevel();
    calls.push_back(Returned(Call("debug::GetLevel", ""), Arguments(result)));
    return result;
}

void RecordingGuiLibrary::DebugSetLevel(int level)
{
    m_inner->DebugSetLevel(level);
    calls.push_back(Call("debug::SetLevel", Arguments(level)));
}

void RecordingGuiLibrary::OrientationUpdate(const std::wstring& port, unsigned node)
{
    m_inner->OrientationUpdate(port, node);
    calls.push_back(Call("OrientationUpdate", Arguments(Quoted(port), node)));
}

namespace {

// Writes a port list as name and description pairs, each in quotes with an equals sign between,
// and a blank between pairs. The map is sorted by name, so the same ports give the same text in
// any run. An empty list gives an empty text.
wxString PortsText(const std::map<std::wstring, std::wstring>& ports)
{
    wxString text;
    for (const auto& [name, description] : ports) {
        text += (text.empty() ? "" : " ") + Quoted(name) + "=" + Quoted(description);
    }
    return text;
}

}  // namespace

std::map<std::wstring, std::wstring> RecordingGuiLibrary::GetSerialPortList()
{
    auto result = m_inner->GetSerialPortList();
    calls.push_back(Returned(Call("GetSerialPortList", ""), PortsText(result)));
    return result;
}

std::map<std::wstring, std::wstring> RecordingGuiLibrary::GetBluetoothPortList()
{
    auto result = m_inner->GetBluetoothPortList();
    calls.push_back(Returned(Call("GetBluetoothPortList", ""), PortsText(result)));
    return result;
}

std::map<std::wstring, std::wstring> RecordingGuiLibrary::GetNetworkAdapterList()
{
    auto result = m_inner->GetNetworkAdapterList();
    calls.push_back(Returned(Call("GetNetworkAdapterList", ""), PortsText(result)));
    return result;
}

long RecordingGuiLibrary::GetSerialDriverVersion()
{
    const long result = m_inner->GetSerialDriverVersion();
    calls.push_back(Returned(Call("GetSerialDriverVersion", ""), Arguments(result)));
    return result;
}

void RecordingGuiLibrary::GetPcapAvailable(bool& found, bool& adapters)
{
    m_inner->GetPcapAvailable(found, adapters);
    // Like the statistics, the answer comes back through references, so the line can be written
    // just after the inner call has filled them.
    calls.push_back(Returned(Call("GetPcapAvailable", ""), Arguments(found, adapters)));
}

bool RecordingGuiLibrary::ConnectionUpdate(const tavorin::ConnectionSettings& settings)
{
    const bool result = m_inner->ConnectionUpdate(settings);
    calls.push_back(Returned(Call("ConnectionUpdate", settings.ToString()), Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::ConnectionRemove(const std::wstring& port)
{
    const bool result = m_inner->ConnectionRemove(port);
    calls.push_back(Returned(Call("ConnectionRemove", Quoted(port)), Arguments(result)));
    return result;
}

// A query: not noted, so the journals of the start-up pass stay as they were.
bool RecordingGuiLibrary::ConnectionFind(const std::wstring& port) { return m_inner->ConnectionFind(port); }

bool RecordingGuiLibrary::SendServiceRequest(const std::wstring& port, const tavorin::ServiceRequest& request,
                                             unsigned node)
{
    const bool result = m_inner->SendServiceRequest(port, request, node);
    calls.push_back(Returned(Call("SendServiceRequest", Arguments(Quoted(port), request.ToString(), node)),
                             Arguments(result)));
    return result;
}

void RecordingGuiLibrary::ConnectionRemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                                   const std::wstring& port)
{
    m_inner->ConnectionRemoveListener(listener, port);
    calls.push_back(Call("ConnectionRemoveListener", Arguments(ListenerText(listener), Quoted(port))));
}

std::shared_ptr<tavorin::StreamListener> RecordingGuiLibrary::NetworkUpdateConnection(
    const tavorin::SocketSettings& settings, const tavorin::StreamFilter& filter)
{
    auto result = m_inner->NetworkUpdateConnection(settings, filter);
    calls.push_back(Returned(Call("NetworkUpdateConnection", Arguments(settings.ToString(), filter.ToString())),
                             ListenerText(result)));
    return result;
}

bool RecordingGuiLibrary::NetworkFindConnection(const std::wstring& host, unsigned port)
{
    const bool result = m_inner->NetworkFindConnection(host, port);
    calls.push_back(Returned(Call("NetworkFindConnection", Arguments(Quoted(host), port)), Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::NetworkRemoveConnection(const std::wstring& host, unsigned port)
{
    const bool result = m_inner->NetworkRemoveConnection(host, port);
    calls.push_back(Returned(Call("NetworkRemoveConnection", Arguments(Quoted(host), port)), Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::LoggingUpdate(const std::wstring& port, const tavorin::LogWriterSettings& settings)
{
    const bool result = m_inner->LoggingUpdate(port, settings);
    calls.push_back(Returned(Call("LoggingUpdate", Arguments(Quoted(port), settings.fileSettings.enableLogging)),
                             Arguments(result)));
    // The whole settings are kept beside the journal, as in the scripted library, so the same
    // checks work with either one. Refused updates are included.
    loggingUpdates.emplace_back(port, settings);
    return result;
}

std::wstring RecordingGuiLibrary::LoggingCheckFileName(const std::wstring& port,
                                                       const tavorin::LogWriterSettings& settings)
{
    const std::wstring result = m_inner->LoggingCheckFileName(port, settings);
    calls.push_back(Returned(Call("LoggingCheckFileName", Arguments(Quoted(port))), Quoted(result)));
    return result;
}


namespace {

// Shared by the validate and reprogram calls of both libraries. It gives the number of components
// instead of the components, which are found in the settings stored in `firmwareRequests`.
wxString FirmwareCall(const char* operation, const std::wstring& port, unsigned node,
                      const tavorin::FirmwareSettings& settings)
{
    return Call(operation, Arguments(Quoted(port), node, settings.resetDefaults, Quoted(settings.firmwareFile),
                                     settings.components.size()));
}

}  // namespace

void ScriptedGuiLibrary::FirmwareValidate(const std::wstring& port, unsigned node,
                                          const tavorin::FirmwareSettings& settings)
{
    Note(FirmwareCall("FirmwareValidate", port, node, settings));
    // Validation and reprogramming share one list, so the operation's name is stored with each
    // entry and the order between the two is kept. Nothing else happens here: a test that wants
    // the GUI to see progress or an end has to report it itself.
    firmwareRequests.push_back({"FirmwareValidate", port, node, settings});
}

void ScriptedGuiLibrary::FirmwareReprogram(const std::wstring& port, unsigned node,
                                           const tavorin::FirmwareSettings& settings)
{
    Note(FirmwareCall("FirmwareReprogram", port, node, settings));
    firmwareRequests.push_back({"FirmwareReprogram", port, node, settings});
}

void RecordingGuiLibrary::FirmwareValidate(const std::wstring& port, unsigned node,
                                           const tavorin::FirmwareSettings& settings)
{
    m_inner->FirmwareValidate(port, node, settings);
    calls.push_back(FirmwareCall("FirmwareValidate", port, node, settings));
    // Fills the same list as the scripted library, after the inner call, so an operation that
    // throws leaves neither a line nor an entry.
    firmwareRequests.push_back({"FirmwareValidate", port, node, settings});
}

void RecordingGuiLibrary::FirmwareReprogram(const std::wstring& port, unsigned node,
                                            const tavorin::FirmwareSettings& settings)
{
    m_inner->FirmwareReprogram(port, node, settings);
    calls.push_back(FirmwareCall("FirmwareReprogram", port, node, settings));
    firmwareRequests.push_back({"FirmwareReprogram", port, node, settings});
}

void RecordingGuiLibrary::PDREnable(bool on)
{
    m_inner->PDREnable(on);
    calls.push_back(Call("pdr::Enable", Arguments(on)));
}

void RecordingGuiLibrary::PDRAddListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener)
{
    m_inner->PDRAddListener(listener);
    calls.push_back(Call("pdr::AddListener", ListenerText(listener)));
}

void RecordingGuiLibrary::PDRRemoveListener(const std::shared_ptr<tavorin::pdr::PDRListener>& listener)
{
    m_inner->PDRRemoveListener(listener);
    calls.push_back(Call("pdr::RemoveListener", ListenerText(listener)));
}

void RecordingGuiLibrary::PDRSetSettings(const tavorin::pdr::PDRSettings& settings, const std::wstring& source,
                                         unsigned node)
{
    m_inner->PDRSetSettings(settings, source, node);
    calls.push_back(Call("pdr::SetSettings", Arguments(settings.ToString(), Quoted(source), node)));
}

void RecordingGuiLibrary::PDRReset(const std::wstring& source, unsigned node)
{
    m_inner->PDRReset(source, node);
    calls.push_back(Call("pdr::Reset", Arguments(Quoted(source), node)));
}

bool RecordingGuiLibrary::ReplayUpdate(const tavorin::LogReaderSettings& settings)
{
    const bool result = m_inner->ReplayUpdate(settings);
    // The inner library's answer is added to the shared wording: the part before the arrow equals
    // the line the scripted library writes for the same settings.
    calls.push_back(Returned(ReplayUpdateCall(settings), Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::ReplayRemove(const std::wstring& name)
{
    const bool result = m_inner->ReplayRemove(name);
    calls.push_back(Returned(Call("ReplayRemove", Quoted(name)), Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::ReplayIsActive(const std::wstring& name)
{
    const bool result = m_inner->ReplayIsActive(name);
    calls.push_back(Returned(Call("ReplayIsActive", Quoted(name)), Arguments(result)));
    return result;
}

std::map<unsigned, std::vector<tavorin::Sample>> RecordingGuiLibrary::ReplayGetSamples(const std::wstring& name,
                                                                                       unsigned count)
{
    // Noted before the inner call, and without the number of samples. The line is there even when
    // the inner library throws, and it says nothing about whether the replay had data left.
    calls.push_back(Call("ReplayGetSamples", Arguments(Quoted(name), count)));
    return m_inner->ReplayGetSamples(name, count);
}

tavorin::LogWriterSourceInfo RecordingGuiLibrary::ReplayGetSourceInfo(const std::wstring& name)
{
    // Here too the line comes before the inner call, so it shows that the information was asked
    // for and not what the answer was.
    calls.push_back(Call("ReplayGetSourceInfo", Quoted(name)));
    return m_inner->ReplayGetSourceInfo(name);
}

// Collects the file names from a map of running transfers, for downloads and uploads alike. The
// result follows the order of the map's keys, and within a node the order in which the transfers
// were started.
std::vector<std::wstring> ScriptedGuiLibrary::ActiveNames(const std::map<NodeKey, std::vector<std::wstring>>& active,
                                                          const std::wstring& port, unsigned node)
{
    std::vector<std::wstring> names;
    for (const auto& [key, files] : active) {
        // An empty port selects the transfers of all ports, and the node is then ignored as well.
        // With file x on ("A", 1) and y on ("A", 2), an empty port with node 1 gives x and y,
        // while port "A" with node 2 gives y.
        if (port.empty() || key == NodeKey{port, node}) {
            names.insert(names.end(), files.begin(), files.end());
        }
    }
    return names;
}

bool ScriptedGuiLibrary::DownloadFlashStart(const std::wstring& port, unsigned node, const std::wstring& file,
                                            const tavorin::LogWriterSettings& settings)
{
    Note(Call("DownloadFlashStart", Arguments(Quoted(port), node, Quoted(file))));
    downloadStarts.push_back({port, node, file, settings});
    // A refused start is found in the journal and in `downloadStarts`, but it must not count as
    // running, or DownloadFlashGetActive would report a transfer that never began.
    if (downloadStartResult) {
        // Added without looking for the same name, so a file started twice is listed twice and
        // takes two stops to clear.
        activeDownloads[{port, node}].push_back(file);
    }
    return downloadStartResult;
}

bool ScriptedGuiLibrary::DownloadFlashStop(const std::wstring& port, unsigned node, const std::wstring& file)
{
    Note(Call("DownloadFlashStop", Arguments(Quoted(port), node, Quoted(file))));
    downloadStops.emplace_back(NodeKey{port, node}, file);
    // The index operator may create an empty list for a node that had no download. This does no
    // harm, since ActiveNames adds no names from an empty list.
    std::vector<std::wstring>& active = activeDownloads[{port, node}];
    const auto found = std::find(active.begin(), active.end(), file);
    // The result tells whether the file was being downloaded, so stopping it a second time returns
    // false. The attempt is recorded in `downloadStops` either way.
    if (found == active.end()) {
        return false;
    }
    active.erase(found);
    return true;
}

// Answers from what the start and stop calls left behind and makes no journal line, so a GUI that
// asks often does not fill the journal.
std::vector<std::wstring> ScriptedGuiLibrary::DownloadFlashGetActive(const std::wstring& port, unsigned node)
{
    return ScriptedGuiLibrary::ActiveNames(activeDownloads, port, node);
}

bool ScriptedGuiLibrary::UploadFlashStart(const std::wstring& port, unsigned node, const std::wstring& flashName,
                                          const std::wstring& localFile)
{
    Note(Call("UploadFlashStart", Arguments(Quoted(port), node, Quoted(flashName), Quoted(localFile))));
    if (uploadStartResult) {
        // An upload is known by its name on the flash, not by the local file. UploadFlashStop and
        // UploadFlashGetActive use the same name, so a test must look for that one.
        activeUploads[{port, node}].push_back(flashName);
    }
    return uploadStartResult;
}

bool ScriptedGuiLibrary::UploadFlashStop(const std::wstring& port, unsigned node, const std::wstring& flashName)
{
    Note(Call("UploadFlashStop", Arguments(Quoted(port), node, Quoted(flashName))));
    // Plays a library that cannot stop the upload: the file stays in the list and
    // UploadFlashGetActive keeps reporting it.
    if (!uploadStopResult) {
        return false;
    }
    std::vector<std::wstring>& active = activeUploads[{port, node}];
    // Differs from the download's stop in two ways: it removes all entries of the name at once,
    // and it reports success even when there was none.
    active.erase(std::remove(active.begin(), active.end(), flashName), active.end());
    return true;
}

std::vector<std::wstring> ScriptedGuiLibrary::UploadFlashGetActive(const std::wstring& port, unsigned node)
{
    return ScriptedGuiLibrary::ActiveNames(activeUploads, port, node);
}

// One scripted text answers for all ports and nodes, and no line is written.
std::wstring ScriptedGuiLibrary::FlashTransferRefusal(const std::wstring& /*port*/, unsigned /*node*/)
{
    return transferRefusal;
}

bool RecordingGuiLibrary::DownloadFlashStart(const std::wstring& port, unsigned node, const std::wstring& file,
                                             const tavorin::LogWriterSettings& settings)
{
    const bool result = m_inner->DownloadFlashStart(port, node, file, settings);
    calls.push_back(Returned(Call("DownloadFlashStart", Arguments(Quoted(port), node, Quoted(file))), Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::DownloadFlashStop(const std::wstring& port, unsigned node, const std::wstring& file)
{
    const bool result = m_inner->DownloadFlashStop(port, node, file);
    calls.push_back(Returned(Call("DownloadFlashStop", Arguments(Quoted(port), node, Quoted(file))), Arguments(result)));
    return result;
}

// Passed on without a line, as the scripted library does for the same query; the upload query and
// the refusal text below are handled alike.
std::vector<std::wstring> RecordingGuiLibrary::DownloadFlashGetActive(const std::wstring& port, unsigned node)
{
    return m_inner->DownloadFlashGetActive(port, node);
}

std::wstring RecordingGuiLibrary::FlashTransferRefusal(const std::wstring& port, unsigned node)
{
    return m_inner->FlashTransferRefusal(port, node);
}

bool RecordingGuiLibrary::UploadFlashStart(const std::wstring& port, unsigned node, const std::wstring& flashName,
                                           const std::wstring& localFile)
{
    const bool result = m_inner->UploadFlashStart(port, node, flashName, localFile);
    calls.push_back(Returned(Call("UploadFlashStart", Arguments(Quoted(port), node, Quoted(flashName), Quoted(localFile))),
                             Arguments(result)));
    return result;
}

bool RecordingGuiLibrary::UploadFlashStop(const std::wstring& port, unsigned node, const std::wstring& flashName)
{
    const bool result = m_inner->UploadFlashStop(port, node, flashName);
    calls.push_back(Returned(Call("UploadFlashStop", Arguments(Quoted(port), node, Quoted(flashName))), Arguments(result)));
    return result;
}

std::vector<std::wstring> RecordingGuiLibrary::UploadFlashGetActive(const std::wstring& port, unsigned node)
{
    return m_inner->UploadFlashGetActive(port, node);
}

}  // namespace studio::test

// ---- conversions and merges ----

namespace studio::test {

namespace {

// Puts the header checks first, then the writer's settings as text, then whether the description
// is replaced. Adding a setting here changes the lines of both libraries together, and any test
// that compares them in full.
wxString ConvertSettingsText(const tavorin::ConvertFileSettings& settings)
{
    const tavorin::ValidateFileSettings& validate = settings.validateSettings;
    return Arguments(validate.validateHeader, validate.nodeID, validate.hardwareType) + ", " +
           wxString(settings.writerSettings.ToString()) + ", " + Arguments(settings.overwriteDescription);
}

// The brackets mark where the list begins and ends inside a longer line: no files give "[]", and
// several stand in quotes with a blank between. The files keep the order they were passed in,
// which is part of what a merge test checks.
wxString FilesText(const std::vector<std::wstring>& files)
{
    wxString text;
    for (const std::wstring& file : files) {
        text += (text.empty() ? "" : " ") + Quoted(file);
    }
    return "[" + text + "]";
}

wxString ConvertStartCall(const std::wstring& path, const tavorin::ConvertFileSettings& settings)
{
    return Call("ConvertFileStart", Quoted(path) + ", " + ConvertSettingsText(settings));
}

wxString MergeStartCall(const tavorin::LogWriterSettings& settings, const std::vector<std::wstring>& files)
{
    return Call("MergeFilesStart", wxString(settings.ToString()) + ", " + FilesText(files));
}

}  // namespace

// Goes from recording to the possible throw, then to the refusal, and after these to the output
// name. On a throw or a refusal `outName` keeps the caller's value and nothing becomes active.
bool ScriptedGuiLibrary::ConvertFileStart(const std::wstring& path, const tavorin::ConvertFileSettings& settings,
                                          std::wstring& outName)
{
    Note(ConvertStartCall(path, settings));
    convertStarts.push_back({path, settings});
    FailIfScripted("ConvertFileStart");
    if (!convertStartResult) {
        return false;
    }
    // A name scripted for the input path plays a library that wrote to another file than asked
    // for. Without one the caller gets back the log file from its own writer settings.
    const auto named = convertOutNames.find(path);
    outName = named != convertOutNames.end() ? named->second : settings.writerSettings.fileSettings.logfile;
    // Decides whether the conversion is still running when the caller first asks. If false,
    // ConvertFileIsActive returns false right after the start, as for a job that is already done;
    // if true, it runs until ConvertFileStop or until the test takes the path out.
    if (startedStayActive) {
        activeConversions.insert(path);
    }
    return true;
}

void ScriptedGuiLibrary::ConvertFileStop(const std::wstring& path)
{
    Note(Call("ConvertFileStop", Quoted(path)));
    // Erasing a path that is not active does nothing, so a stop after the end, or a second one, is
    // harmless and just adds a line.
    activeConversions.erase(path);
}

bool ScriptedGuiLibrary::ConvertFileIsActive(const std::wstring& path)
{
    Note(Call("ConvertFileIsActive", Quoted(path)));
    return activeConversions.count(path) > 0;
}

// Follows the same steps as ConvertFileStart, but a merge has several inputs, so it is known by
// the log file named in its settings.
bool ScriptedGuiLibrary::MergeFilesStart(const tavorin::LogWriterSettings& settings,
                                         const std::vector<std::wstring>& files, std::wstring& outName)
{
    Note(MergeStartCall(settings, files));
    mergeStarts.push_back({settings, files});
    FailIfScripted("MergeFilesStart");
    if (!mergeStartResult) {
        return false;
    }
    const std::wstring& name = settings.fileSettings.logfile;
    const auto named = mergeOutNames.find(name);
    outName = named != mergeOutNames.end() ? named->second : name;
    if (startedStayActive) {
        // Stored under the asked name, not under `outName`. If "m.log" is scripted to become
        // "m_1.log", the caller receives "m_1.log", while MergeFilesIsActive is true for "m.log".
        activeMerges.insert(name);
    }
    return true;
}

void ScriptedGuiLibrary::MergeFilesStop(const std::wstring& name)
{
    Note(Call("MergeFilesStop", Quoted(name)));
    activeMerges.erase(name);
}

bool ScriptedGuiLibrary::MergeFilesIsActive(const std::wstring& name)
{
    Note(Call("MergeFilesIsActive", Quoted(name)));
    return activeMerges.count(name) > 0;
}

bool RecordingGuiLibrary::ConvertFileStart(const std::wstring& path, const tavorin::ConvertFileSettings& settings,
                                           std::wstring& outName)
{
    const bool result = m_inner->ConvertFileStart(path, settings, outName);
    // The output name is read after the inner call, which may have set it. When the start fails
    // and the inner library leaves it alone, the line shows the caller's own text after the
    // result.
    calls.push_back(Returned(ConvertStartCall(path, settings), Arguments(result) + " " + Quoted(outName)));
    return result;
}

void RecordingGuiLibrary::ConvertFileStop(const std::wstring& path)
{
    m_inner->ConvertFileStop(path);
    calls.push_back(Call("ConvertFileStop", Quoted(path)));
}

// Passed on without a line, unlike in the scripted library, which notes this query. Journals of
// the two therefore differ wherever a caller waits for a conversion or a merge.
bool RecordingGuiLibrary::ConvertFileIsActive(const std::wstring& path)
{
    return m_inner->ConvertFileIsActive(path);
}

bool RecordingGuiLibrary::MergeFilesStart(const tavorin::LogWriterSettings& settings,
                                          const std::vector<std::wstring>& files, std::wstring& outName)
{
    const bool result = m_inner->MergeFilesStart(settings, files, outName);
    calls.push_back(Returned(MergeStartCall(settings, files), Arguments(result) + " " + Quoted(outName)));
    return result;
}

void RecordingGuiLibrary::MergeFilesStop(const std::wstring& name)
{
    m_inner->MergeFilesStop(name);
    calls.push_back(Call("MergeFilesStop", Quoted(name)));
}

bool RecordingGuiLibrary::MergeFilesIsActive(const std::wstring& name) { return m_inner->MergeFilesIsActive(name); }

}  // namespace studio::test

// ---- replays ----

namespace studio::test {

// The one place where the scripted library adds to `calls`. The mutex has to be recursive because
// the replay methods call this while they already hold it; with a plain mutex they would lock
// themselves out.
void ScriptedGuiLibrary::Note(const wxString& call)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    calls.push_back(call);
}

// Returns a copy made under the lock, so a test can walk through it while another thread goes on
// adding calls. Reading `calls` directly has no such cover.
std::vector<wxString> ScriptedGuiLibrary::CallsSoFar() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return calls;
}

// Counts by the beginning of the line, so a short prefix can match more than one operation:
// "GetLibraryVersion" also counts "GetLibraryVersionFull()". Ending the prefix with the opening
// parenthesis avoids this.
std::size_t ScriptedGuiLibrary::CountCalls(const wxString& prefix) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&prefix](const wxString& call) { return call.StartsWith(prefix); }));
}

bool ScriptedGuiLibrary::ReplayUpdate(const tavorin::LogReaderSettings& settings)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Note(ReplayUpdateCall(settings));
    replayUpdates.push_back(settings);
    // A refused update is recorded but creates no replay, so the calls below treat the name as
    // unknown. Updating an existing name succeeds again and leaves one entry, since the names are
    // a set.
    if (replayUpdateResult) {
        existingReplays.insert(settings.logfile);
    }
    return replayUpdateResult;
}

void ScriptedGuiLibrary::ReplayAddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                           const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Note(Call("ReplayAddListener", Arguments(ListenerText(listener), Quoted(name))));
    // Keeps the name with the listener, so a test can tell which replay it was meant for. Nothing
    // is sent to it from here, and ReplayRemove does not take it out.
    replayListeners.emplace_back(listener, name);
}

bool ScriptedGuiLibrary::ReplayRemove(const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Note(Call("ReplayRemove", Quoted(name)));
    // The active mark has to go as well, or ReplayIsActive would go on saying true for a removed
    // replay. The result depends on `existingReplays` alone: a name that was just marked active
    // gives false.
    activeReplays.erase(name);
    return existingReplays.erase(name) > 0;
}

// Runs in three steps: note the call and copy the hook under the lock, run the hook without it,
// then lock again and answer. The hook lets a test act at a chosen point of the replay, for
// example stop it when it is told that two batches were handed out.
bool ScriptedGuiLibrary::ReplayIsActive(const std::wstring& name)
{
    std::size_t handedOut = 0;
    std::function<void(std::size_t)> hook;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        Note(Call("ReplayIsActive", Quoted(name)));
        handedOut = batchesHandedOut;
        // Copied so that the call below does not touch the member outside the lock, and so that a
        // hook may replace or clear itself while it runs.
        hook = onReplayIsActive;
    }
    // Called with the lock released: a hook that waits for another thread, which in turn calls
    // this library, would otherwise never return.
    if (hook) {
        hook(handedOut);
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Evaluated after the hook, so what the hook changed already counts. A replay is active when
    // the test marked it so, or when it exists and batches are left. With two batches queued and
    // no mark it is active until ReplayGetSamples has handed out the second.
    return activeReplays.count(name) > 0 || (existingReplays.count(name) > 0 && !replayBatches.empty());
}

ScriptedGuiLibrary::SampleBatch ScriptedGuiLibrary::ReplayGetSamples(const std::wstring& name, unsigned count)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Note(Call("ReplayGetSamples", Arguments(Quoted(name), count)));
    // The batches form one queue for all replays, so the name is checked just for existence. An
    // unknown name takes nothing from the queue and gets an empty batch, the same answer as at the
    // end of the data.
    if (existingReplays.count(name) == 0 || replayBatches.empty()) {
        return {};
    }
    // Moved out before pop_front destroys the element. Each call gives one whole scripted batch;
    // `count` is noted but neither splits nor joins batches.
    SampleBatch batch = std::move(replayBatches.front());
    replayBatches.pop_front();
    // Counted under the lock, as ReplayIsActive reads it for its hook, which thereby learns how
    // far the replay has come.
    ++batchesHandedOut;
    return batch;
}

unsigned ScriptedGuiLibrary::ReplayGetProgress(const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Note(Call("ReplayGetProgress", Quoted(name)));
    if (replayProgress.empty()) {
        return 0;
    }
    const unsigned percent = replayProgress.front();
    // The last value is kept and repeated: a script of 10, 50, 100 answers 10, 50, 100, 100 and so
    // on. The caller may thus ask more often than the test foresaw without falling back to the 0
    // of an empty script.
    if (replayProgress.size() > 1) {
        replayProgress.pop_front();
    }
    return percent;
}

tavorin::LogWriterSourceInfo ScriptedGuiLibrary::ReplayGetSourceInfo(const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Note(Call("ReplayGetSourceInfo", Quoted(name)));
    const auto found = replaySourceInfos.find(name);
    // A test with one replay can fill `replaySourceInfo` and ignore names; with several, an entry
    // in `replaySourceInfos` takes precedence for its own file.
    return found == replaySourceInfos.end() ? replaySourceInfo : found->second;
}

// Gives out the listener the test supplied, the same one on each call. It is not added to
// `listeners` here; that happens when the caller registers it through ConnectionAddListener.
std::shared_ptr<tavorin::StreamListener> ScriptedGuiLibrary::FFTGetListener()
{
    Note(Call("FFTGetListener", ""));
    return fftListener;
}

}  // namespace studio::test

// ---- loss filling ----

namespace studio::test {

namespace {

// Holds the five settings in the order of the call itself, for both libraries. The scripted one
// stores them nowhere else, so this line is where a test checks them.
wxString FillLossSettingsCall(std::uint32_t retries, bool keepBackup, std::uint32_t slots, std::uint32_t maxFlashDiff,
                              bool statistics)
{
    return Call("FillLossUpdateSettings", Arguments(retries, keepBackup, slots, maxFlashDiff, statistics));
}

wxString FillLossStartCall(const std::wstring& logFile, const std::wstring& port)
{
    return Call("FillLossStart", Arguments(Quoted(logFile), Quoted(port)));
}

}  // namespace

void ScriptedGuiLibrary::FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t slots,
                                                std::uint32_t maxFlashDiff, bool statistics)
{
    Note(FillLossSettingsCall(retries, keepBackup, slots, maxFlashDiff, statistics));
}

bool ScriptedGuiLibrary::FillLossStart(const std::wstring& logFile, const std::wstring& port)
{
    Note(FillLossStartCall(logFile, port));
    // A refused start leaves the log file out of the active set, so FillLossIsActive returns false
    // for it unless an earlier start is still active.
    if (!fillLossStartResult) {
        return false;
    }
    // The log file alone identifies the filling; the port is just noted. Starting the same file
    // for another port leaves one entry, and one stop ends it.
    fillLossActive.insert(logFile);
    return true;
}

void ScriptedGuiLibrary::FillLossStop(const std::wstring& logFile)
{
    Note(Call("FillLossStop", Quoted(logFile)));
    fillLossActive.erase(logFile);
}

bool ScriptedGuiLibrary::FillLossIsActive(const std::wstring& logFile)
{
    Note(Call("FillLossIsActive", Quoted(logFile)));
    // Stays true after a start until FillLossStop or until the test erases the file, which plays
    // the library coming to its end by itself.
    return fillLossActive.count(logFile) > 0;
}

void RecordingGuiLibrary::FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t slots,
                                                 std::uint32_t maxFlashDiff, bool statistics)
{
    m_inner->FillLossUpdateSettings(retries, keepBackup, slots, maxFlashDiff, statistics);
    calls.push_back(FillLossSettingsCall(retries, keepBackup, slots, maxFlashDiff, statistics));
}

bool RecordingGuiLibrary::FillLossStart(const std::wstring& logFile, const std::wstring& port)
{
    const bool result = m_inner->FillLossStart(logFile, port);
    calls.push_back(Returned(FillLossStartCall(logFile, port), Arguments(result)));
    return result;
}

void RecordingGuiLibrary::FillLossStop(const std::wstring& logFile)
{
    m_inner->FillLossStop(logFile);
    calls.push_back(Call("FillLossStop", Quoted(logFile)));
}

// Noted with its answer, unlike the conversion and merge queries of this class. A caller that
// polls leaves one line for each time it asked, so tests should not expect a fixed number of them.
bool RecordingGuiLibrary::FillLossIsActive(const std::wstring& logFile)
{
    const bool result = m_inner->FillLossIsActive(logFile);
    calls.push_back(Returned(Call("FillLossIsActive", Quoted(logFile)), Arguments(result)));
    return result;
}

}  // namespace studio::test
