// What nodes send back, handed out by the main window: configurations,
// service responses and the command groups' responses and events. The
// outcome of many commands goes to the log pane here; the rest reaches the
// dialog that owns the group, one deferred call per recipient.
#include <cstdlib>

#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/Times.h"
#include "data/command/GccCommands.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/devices/TEDSHandler.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/frame/TavorinStudioDialogCall.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"

using studio::QueueDialogCall;

namespace {

// A clock answer this long after the user's query is the answer to it.
constexpr std::int64_t kRtcAnswerWindowSeconds = 4;
// Input-trigger lines of one IO port are at least this far apart.
constexpr std::int64_t kInputTriggerSpacingNs = 200999999;
// Compared with the descriptor type of a group 7 message. Together with CONFIG_SINGLE_AXIS and
// channel descriptor 8 it sends the message to the TEDS handler; every other group 7 message
// becomes a log line.
constexpr unsigned kDataAcquisitionDescriptor = 2;
constexpr unsigned kTedsChannelDescriptor = 8;

// A received message of the class its group and type stand for; anything
// else (a request in a response's place) is a type error that stops the
// handler.
template <class Message>
const Message& As(const tavorin::TavorinCommand& command)
{
    // The reference form of dynamic_cast throws std::bad_cast on a mismatch, where the pointer
    // form would give null. Callers therefore use the result without a check, and some call this
    // for the check alone.
    return dynamic_cast<const Message&>(command);
}

// Only status, reboot and later service types, and the scheduler, mean
// anything for a replayed log.
bool PassesReplayFilter(unsigned group, unsigned type)
{
    // Relies on the numeric order of the service types: one numbered above ServicePowerDown passes
    // without being listed here. Groups 2, 3, 5 and 7 are dropped whole, group 6 passes whole.
    return (group == 1 && (type == tavorin::ServiceStatus || type > tavorin::ServicePowerDown)) || group == 6;
}

// Flattens the status values for the call journal. Ids 1 and 4 with raw values 10 and 0 give "1=10
// 4=0"; a sample without status gives an empty text.
wxString StatusText(const tavorin::Sample& sample)
{
    wxString text;
    for (const auto& [id, value] : sample.status) {
        text += wxString::Format("%s%u=%u", text.empty() ? "" : " ", static_cast<unsigned>(id), value.raw);
    }
    return text;
}

}  // namespace

// Tells everyone who depends on a node's configuration that it changed. Only the sensor dialog is
// handed the configuration itself; the logging and TOF dialogs and the sample interval map get
// just port and node. A null configuration tells nobody.
void TavorinStudio::ReceivedConfig(const wxString& port, unsigned node,
                                   const std::shared_ptr<tavorin::TavorinConfig>& configuration)
{
    if (!configuration) {
        return;
    }
    QueueDialogCall(this, &TavorinStudio::GetSensorConfigDialog, true, "SensorConfigDialog", "OnConfigUpdate",
                    &SensorConfigDialog::OnConfigUpdate, port, node, configuration);
    QueueDialogCall(this, &TavorinStudio::GetLoggingDialog, true, "LoggingDialog", "OnConfigUpdate",
                    &LoggingDialog::OnConfigUpdate, port, node);
    QueueDialogCall(this, &TavorinStudio::GetTOFDialog, true, "TOFDialog", "OnConfigUpdate", &TOFDialog::OnConfigUpdate,
                    port, node);
    // Port and node are captured by value because the lambda runs after this method has returned.
    CallAfter([this, port, node] {
        JournalCall("TavorinStudio", "UpdateSecBetweenSamplesMap", port, node);
        UpdateSecBetweenSamplesMap(port, node);
    });
}

// Hands one shared response to three dialogs, each through its own queued call, so the object
// lives until the last of them has run.
void TavorinStudio::ReceivedServiceResponse(const wxString& port, unsigned node,
                                            const std::shared_ptr<tavorin::ServiceResponse>& response)
{
    if (!response) {
        return;
    }
    const unsigned type = response->GetType();
    // Only types 2 and 3 of the device group also refresh the device information. AddDeviceInfo
    // gets no response, just the port and node it concerns.
    if (response->GetGroup() == tavorin::SERVICE_DEVICE && (type == 2 || type == 3)) {
        CallAfter([this, port, node] {
            JournalCall("TavorinStudio", "AddDeviceInfo", port, node);
            AddDeviceInfo(port, node);
        });
    }
    QueueDialogCall(this, &TavorinStudio::GetServiceDialog, true, "ServiceDialog", "OnServiceResponse",
                    &ServiceDialog::OnServiceResponse, port, node, response);
    QueueDialogCall(this, &TavorinStudio::GetFirmwareDialog, true, "FirmwareDialog", "OnServiceResponse",
                    &FirmwareDialog::OnServiceResponse, port, node, response);
    QueueDialogCall(this, &TavorinStudio::GetSensorConfigDialog, true, "SensorConfigDialog", "OnServiceResponse",
                    &SensorConfigDialog::OnServiceResponse, port, node, response);
}

// Routes a command by its group number. Groups with a dialog of their own are queued to it,
// logging is deferred to OnLoggingCommand, and service and IO messages go to their own methods
// within this call. Unknown groups end in the debug log.
void TavorinStudio::ReceivedCommand(const wxString& port, unsigned node,
                                    const std::shared_ptr<tavorin::TavorinCommands>& commands)
{
    // ReceivedServiceCommand and ReceivedIOCommand dereference GetCommand() without a check, so
    // both pointers have to be tested here, before the switch.
    if (!commands || !commands->GetCommand()) {
        return;
    }
    const unsigned group = commands->GetGroup();
    const unsigned type = commands->GetType();
    // Sits before the switch so that a replayed log causes neither log lines nor dialog calls for
    // filtered commands. A logging response (group 3) from a replay ends here, while a scheduler
    // one (group 6) goes on.
    if (connection_rules::IsReplaySource(port) && !PassesReplayFilter(group, type)) {
        return;
    }
    const wxString nodeText = NodeToStr(node, port, 0);
    switch (group) {
    case 1:
        ReceivedServiceCommand(port, node, nodeText, commands);
        return;
    case 2:
        QueueDialogCall(this, &TavorinStudio::GetDownloadDialog, true, "DownloadDialog", "OnCommandUpdate",
                        &DownloadDialog::OnCommandUpdate, port, node, commands);
        return;
    case 3:
        // OnLoggingCommand works on a dialog and the legend, so it is deferred. The captured
        // pointer keeps the message alive until then.
        CallAfter([this, port, node, message = commands->GetCommand()] {
            JournalCall("TavorinStudio", "OnLoggingCommand", port, node, message);
            OnLoggingCommand(port, node, message);
        });
        return;
    case 5:
        // Type 0 is the one ReceivedIOCommand can read as an IOConfigSpecificCommand; other types
        // are just noted in the debug log.
        if (type == 0) {
            ReceivedIOCommand(nodeText, commands);
        } else {
            TAVORIN_LOG(1, L"Unhandled CommandIOConfig=" << commands->ToString());
        }
        return;
    case 6:
        QueueDialogCall(this, &TavorinStudio::GetSchedulerDialog, true, "SchedulerDialog", "OnCommandUpdate",
                        &SchedulerDialog::OnCommandUpdate, port, node, commands);
        return;
    case 7: {
        const auto& gcc = As<tavorin::GCCCommand>(*commands->GetCommand());
        // The order of the conditions matters: the channel descriptor is read through
        // GCCCommandVyra, and && makes that cast only once the first two tests have passed. Tested
        // earlier, a group 7 message of another class would throw instead of reaching the log.
        if (gcc.gccDescriptorTypeID == kDataAcquisitionDescriptor && gcc.gccConfigTypeID == tavorin::CONFIG_SINGLE_AXIS &&
            As<tavorin::GCCCommandVyra>(gcc).channelDescriptorID == kTedsChannelDescriptor) {
            QueueDialogCall(this, &TavorinStudio::GetTEDSHandler, true, "TEDSHandler", "OnCommandUpdate",
                            &TEDSHandler::OnCommandUpdate, port, node, commands);
        } else {
            AddLog(LOGLEVEL_INFO, nodeText + ": " + wxString(gcc.ToString()));
        }
        return;
    }
    default:
        TAVORIN_LOG(1, L"Unhandled Command=" << commands->ToString());
        return;
    }
}

// Handles group 1. ReceivedCommand has already checked the pointers and dropped what a replay must
// not trigger. Each case casts to the response class of its type, so a message of another class
// leaves by exception before anything is logged or queued for it.
void TavorinStudio::ReceivedServiceCommand(const wxString& port, unsigned node, const wxString& nodeText,
                                           const std::shared_ptr<tavorin::TavorinCommands>& commands)
{
    const tavorin::TavorinCommand& message = *commands->GetCommand();
    switch (commands->GetType()) {
    case tavorin::ServiceGetRTC: {
        const std::int64_t timestamp = As<tavorin::ServiceGetRTCResponse>(message).timestamp;
        // The window decides about the log line alone; SyncRTC is queued for every answer. With a
        // request at second 100, an answer at 104 is logged and one at 105 is not.
        if (GetGuiClock().Seconds() - m_rtcRequestTime <= kRtcAnswerWindowSeconds) {
            const wxString when(tavorin::utils::timeToString(static_cast<time_t>(timestamp), L"%F %T", true));
            AddLog(LOGLEVEL_INFO, nodeText + wxString::Format(", received RTC timestamp: %lld (",
                                                              static_cast<long long>(timestamp)) +
                                      when + ")");
        }
        CallAfter([this, port, node, timestamp] {
            JournalCall("TavorinStudio", "SyncRTC", port, node, timestamp);
            SyncRTC(port, node, timestamp);
        });
        return;
    }
    case tavorin::ServiceStoreConfig: {
        // Copied into a bool, so the queued dialog calls carry the plain result and not the
        // message.
        const bool stored = As<tavorin::ServiceStoreConfigResponse>(message).result;
        if (stored) {
            AddLog(LOGLEVEL_OK, nodeText + ": Sensor configuration stored permanently.");
        } else {
            AddLog(LOGLEVEL_ERROR, nodeText + ": Unable to store sensor configuration permanently.");
        }
        QueueDialogCall(this, &TavorinStudio::GetSensorConfigDialog, true, "SensorConfigDialog",
                        "OnStoreConfigResponse", &SensorConfigDialog::OnStoreConfigResponse, port, node, stored);
        // The IO dialog is told only if GetIOConfigDialog(false) returns one at this moment. The
        // queued call passes the same false, whereas the sensor dialog is requested with true.
        if (GetIOConfigDialog(false)) {
            QueueDialogCall(this, &TavorinStudio::GetIOConfigDialog, false, "IOConfigDialog", "OnStoreConfigResponse",
                            &IOConfigDialog::OnStoreConfigResponse, port, node, stored);
        }
        return;
    }
    case tavorin::ServiceRestoreConfig:
        if (As<tavorin::ServiceRestoreConfigResponse>(message).result) {
            AddLog(LOGLEVEL_OK, nodeText + ": Sensor configuration restored.");
        } else {
            AddLog(LOGLEVEL_ERROR, nodeText + ": Unable to restore sensor configuration.");
        }
        // Success or not, the dialog asks the node for what it holds now.
        CallAfter([this, node] {
            // The dialog is looked up when the deferred call runs, not when the response arrives,
            // and may be absent by then; the journal records that case too.
            const std::shared_ptr<SensorConfigDialog>& sensors = GetSensorConfigDialog(true);
            if (!sensors) {
                JournalAbsent("SensorConfigDialog", "OnButtonGetAll", node);
                return;
            }
            JournalCall("SensorConfigDialog", "OnButtonGetAll", node);
            // The button handler is called directly with a made-up event. The event's int carries
            // the node, so the handler can work without a real click.
            wxCommandEvent getAll;
            getAll.SetInt(static_cast<int>(node));
            sensors->OnButtonGetAll(getAll);
        });
        return;
    // Both status types are read through the same response class. An invalid status is dropped
    // without a log line.
    case tavorin::ServiceStatus:
    case tavorin::ServiceStatusV2: {
        const auto& status = As<tavorin::ServiceStatusResponse>(message);
        if (!status.IsValid()) {
            return;
        }
        // Only the status part of the sample is filled. The lambda captures the whole sample by
        // value, so it doesn't depend on the message still existing.
        tavorin::Sample sample;
        sample.status = status.measurements;
        CallAfter([this, port, node, sample] {
            JournalCall("TavorinStudio", "AddStatusSample", port, node, StatusText(sample));
            AddStatusSample(port, node, sample);
        });
        return;
    }
    case tavorin::ServicePowerDown:
        AddLog(LOGLEVEL_INFO, nodeText + (As<tavorin::ServicePowerDownResponse>(message).result
                                              ? " powering down..."
                                              : " powering down failed."));
        return;
    // Operating mode responses have two recipients: the TEDS handler is queued here, then the
    // fallthrough queues the scheduler as well. The types listed below the fallthrough reach the
    // scheduler alone.
    case tavorin::ServiceSetOperatingMode:
    case tavorin::ServiceGetOperatingMode:
        QueueDialogCall(this, &TavorinStudio::GetTEDSHandler, true, "TEDSHandler", "OnCommandUpdate",
                        &TEDSHandler::OnCommandUpdate, port, node, commands);
        [[fallthrough]];
    case tavorin::ServiceReboot:
    case tavorin::ServiceGetOperatingModeLevels:
    case tavorin::ServiceSetTimeZone:
    case tavorin::ServiceSendWOR:
        QueueDialogCall(this, &TavorinStudio::GetSchedulerDialog, true, "SchedulerDialog", "OnCommandUpdate",
                        &SchedulerDialog::OnCommandUpdate, port, node, commands);
        return;
    default:
        TAVORIN_LOG(1, L"Unhandled CommandService=" << commands->ToString());
        return;
    }
}

// Turns IO messages into log lines; no dialog is involved. The mode and message id together choose
// the concrete class to cast to. Combinations without a line, such as an event in Output mode,
// return silently, and an unknown mode goes to the debug log.
void TavorinStudio::ReceivedIOCommand(const wxString& nodeText, const std::shared_ptr<tavorin::TavorinCommands>& commands)
{
    const tavorin::TavorinCommand& message = *commands->GetCommand();
    const auto& specific = As<tavorin::IOConfigSpecificCommand>(message);
    const unsigned ioID = specific.ioID;
    // Users count ports from 1.
    const wxString portText = wxString::Format(" Port %u", ioID + 1);
    const bool event = specific.messageID == tavorin::IOMessageID::Event;
    // Message 0: the answer to a read, write or force.
    const bool answer = specific.messageID == tavorin::IOMessageID::Read;
    switch (specific.modeID) {
    case tavorin::IOModeID::TriggerInput:
        if (event) {
            // The result is unused; the cast is made for its check, so an event of the wrong class
            // throws before it can write or count anything. The two trigger output casts below
            // serve the same purpose.
            As<tavorin::IOConfigTriggerInputEvent>(message);
            WriteInputTriggerLine(specific.ioID, nodeText, portText);
        }
        return;
    case tavorin::IOModeID::TriggerOutput:
        if (answer) {
            As<tavorin::IOConfigTriggerOutputForceResponse>(message);
            AddLog(LOGLEVEL_INFO, "Setting Output of " + nodeText + portText + " successful.");
        } else if (event) {
            As<tavorin::IOConfigTriggerOutputEvent>(message);
            AddLog(LOGLEVEL_INFO, "Output Trigger Event of " + nodeText + portText + ".");
        }
        return;
    case tavorin::IOModeID::Input:
        if (answer) {
            const auto& read = As<tavorin::IOConfigInputReadResponse>(message);
            // The error flag is tested first, because the state counts only without an error:
            // error and state both set read "Error", not "High".
            const char* level = read.error ? "Error" : (read.state ? "High" : "Low");
            AddLog(LOGLEVEL_INFO, "Input of " + nodeText + portText + " is " + level + ".");
        }
        return;
    case tavorin::IOModeID::Output:
        if (answer) {
            const bool success = As<tavorin::IOConfigOutputWriteResponse>(message).success;
            AddLog(LOGLEVEL_INFO,
                   "Setting Output of " + nodeText + portText + (success ? " successful." : " failed."));
        }
        return;
    default:
        TAVORIN_LOG(1, L"Unhandled CommandIOSpecific=" << commands->ToString());
        return;
    }
}

// Limits how often input triggers reach the log and counts what it leaves out. After a line at 0
// ms, events at 100 and 200 ms are only counted, and one at 201 ms is written with "(Skipped 2
// Input Trigger Events.)".
void TavorinStudio::WriteInputTriggerLine(std::uint8_t ioID, const wxString& nodeText, const wxString& portText)
{
    const std::int64_t now = GetGuiClock().Nanoseconds();
    // Keyed by the port id alone: every node and connection shares the entry.
    std::int64_t& last = m_lastIOEvent[ioID];
    std::uint32_t& skipped = m_skippedIOEvents[ioID];
    // The time of the last line doesn't move for a skipped event. If it did, a steady stream of
    // triggers closer together than the spacing would never be written again.
    if (now - last <= kInputTriggerSpacingNs) {
        ++skipped;
        return;
    }
    wxString line = "Input Trigger Event of " + nodeText + portText + ".";
    if (skipped != 0) {
        line += wxString::Format(" (Skipped %u Input Trigger Events.)", skipped);
    }
    AddLog(LOGLEVEL_INFO, line);
    last = now;
    skipped = 0;
}

// Applies a logging response to the logging dialog and the legend. ReceivedCommand defers the call
// here. Start, stop and state share the code after the switch; monitoring mode only writes a log
// line and returns.
void TavorinStudio::OnLoggingCommand(const wxString& port, unsigned node,
                                     const std::shared_ptr<tavorin::TavorinCommand>& command)
{
    if (!command) {
        return;
    }
    // The starting values cover what a response doesn't say: a state answer has no result, so ok
    // stays true, and a stop leaves on false. A failed start therefore arrives below as ok false,
    // on true.
    bool ok = true;
    bool on = false;
    const std::uint8_t type = command->GetType();
    switch (type) {
    case tavorin::LoggingStart:
        ok = As<tavorin::LoggingStartResponse>(*command).result;
        on = true;
        break;
    case tavorin::LoggingStop:
        ok = As<tavorin::LoggingStopResponse>(*command).result;
        break;
    case tavorin::LoggingState:
        on = As<tavorin::LoggingStateResponse>(*command).loggingActive;
        break;
    case tavorin::LoggingMonMode: {
        const wxString nodeText = NodeToStr(node, port, 0);
        if (As<tavorin::LoggingMonitoringModeResponse>(*command).result) {
            AddLog(LOGLEVEL_OK, nodeText + ": Monitoring mode applied.");
        } else {
            AddLog(LOGLEVEL_ERROR, nodeText + ": Error applying monitoring mode.");
        }
        return;
    }
    default:
        TAVORIN_LOG(1, L"Unhandled LoggingCommand=" << command->ToString());
        return;
    }
    const bool stateResponse = type == tavorin::LoggingState;
    // The dialog is told of failures too, and before the state request goes out. The last argument
    // tells it whether this is a state answer or the result of a start or stop.
    if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true)) {
        JournalCall("LoggingDialog", "UpdateFlashStatus", port, node, ok, on, stateResponse);
        logging->UpdateFlashStatus(port, node, ok, on, stateResponse);
    }
    // After a failure the legend keeps its mark, since on holds only what was asked for. The reply
    // to the request takes the LoggingState case, where ok stays true, so it can't set off another
    // request.
    if (!ok) {
        // The node's real state follows from its answer to the state request.
        SendLoggingState(node, port);
        return;
    }
    // The legend is keyed by node alone, so only responses from the connection GetSerial() names
    // may change it; the same node number on another port would mark the wrong row.
    if (port == GetSerial() && m_legend != nullptr) {
        JournalCall("LegendListCtrl", "SetFlash", node, on);
        m_legend->SetFlash(node, on);
    }
}
