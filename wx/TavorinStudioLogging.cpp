// The main window's services of the logging dialog: the logging requests to
// the nodes, their responses, and the file and flash countdown tables. The
// once-a-second walk of the tables belongs to the polling timer.
#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "wx/CallJournal.h"
#include "wx/GuiClock.h"
#include "wx/GuiLibrary.h"
#include "wx/LoggingDialog.h"
#include "wx/LoggingDialogRules.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

namespace {

// The flash countdown table uses this as the key of the broadcast countdown, beside the keys of
// single nodes.
const unsigned kBroadcastNode = 0xFFFF;

// Wraps a default-constructed request in the envelope SendTavorinCommand takes; the request type
// alone tells start, stop and state apart.
template <class Request>
tavorin::TavorinCommands Envelope()
{
    return tavorin::TavorinCommands(std::make_shared<Request>());
}

}  // namespace

// Returns an empty string when the library accepted the command, otherwise a text that callers log
// under their own prefix. The port checks come first, so the library is asked only for a live port
// whose state is PORT_OPEN.
wxString TavorinStudio::SendTavorinCommand(const tavorin::TavorinCommands& command, unsigned addressingID,
                                           const wxString& port)
{
    if (port.empty()) {
        return "Unable to send command: no serial port selected.";
    }
    // Replays have no node to answer; OnLoggingCommand drops commands from such ports by the same
    // test.
    if (port.StartsWith("log:")) {
        return "Unable to send command: replay selected.";
    }
    if (m_settings.portStates[port] != PORT_OPEN) {
        return "Unable to send command: " + port + " is not opened.";
    }
    if (!GetGuiLibrary().SendCommand(port.ToStdWstring(), command, addressingID)) {
        return "Unable to send command to " + port + ".";
    }
    return {};
}

void TavorinStudio::SendLoggingStart(unsigned node, const wxString& port)
{
    const wxString error = SendTavorinCommand(Envelope<tavorin::LoggingStartRequest>(), node, port);
    if (!error.empty()) {
        AddLog(LOGLEVEL_ERROR, "Start Flash Logging: " + error);
    }
}

void TavorinStudio::SendLoggingStop(unsigned node, const wxString& port)
{
    const wxString error = SendTavorinCommand(Envelope<tavorin::LoggingStopRequest>(), node, port);
    if (!error.empty()) {
        AddLog(LOGLEVEL_ERROR, "Stop Flash Logging: " + error);
    }
}

void TavorinStudio::SendLoggingState(unsigned node, const wxString& port)
{
    const wxString error = SendTavorinCommand(Envelope<tavorin::LoggingStateRequest>(), node, port);
    if (!error.empty()) {
        AddLog(LOGLEVEL_ERROR, "Flash Logging state request: " + error);
    }
}

// Turns a response into the dialog's ok and on values. A start response sets on to true even when
// its result is false, so on means something only together with ok. A state response leaves ok
// true, so it can't set off another state request below.
void TavorinStudio::OnLoggingCommand(const wxString& port, unsigned node,
                                     const std::shared_ptr<tavorin::TavorinCommands>& command)
{
    if (command == nullptr || command->GetGroup() != 3 || port.StartsWith("log:")) {
        return;
    }
    const std::shared_ptr<tavorin::TavorinCommand> message = command->GetCommand();
    bool ok = true;
    bool on = false;
    if (auto start = std::dynamic_pointer_cast<tavorin::LoggingStartResponse>(message)) {
        ok = start->result;
        on = true;
    } else if (auto stop = std::dynamic_pointer_cast<tavorin::LoggingStopResponse>(message)) {
        ok = stop->result;
    } else if (auto state = std::dynamic_pointer_cast<tavorin::LoggingStateResponse>(message)) {
        on = state->loggingActive;
    } else {
        return;
    }
    const bool stateResponse = command->GetType() == tavorin::LoggingState;
    if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true)) {
        JournalCall("LoggingDialog", "UpdateFlashStatus", port, node, ok, on, stateResponse);
        logging->UpdateFlashStatus(port, node, ok, on, stateResponse);
    }
    if (!ok) {
        // The node's real state follows from its answer to the state request.
        SendLoggingState(node, port);
    }
}

// Stores the end time, not the time left: at clock 1000 with 60 seconds the entry is 1060.
// Starting again on the same port replaces it.
void TavorinStudio::StartLoggingTimer(const wxString& port, std::int64_t seconds)
{
    m_loggingTimers[port] = GetGuiClock().Seconds() + seconds;
}

// Tells whether the port has a countdown. With remove false it only looks and the entry stays.
bool TavorinStudio::StopLoggingTimer(const wxString& port, bool remove)
{
    const auto timer = m_loggingTimers.find(port);
    if (timer == m_loggingTimers.end()) {
        return false;
    }
    if (remove) {
        m_loggingTimers.erase(timer);
    }
    return true;
}

void TavorinStudio::StartFlashTimer(const wxString& port, unsigned node, std::int64_t seconds)
{
    const wxString time = logging_rules::CountdownText(seconds);
    if (node == kBroadcastNode) {
        wxString canceled;
        // A broadcast start replaces the single countdowns on its port: with nodes 5 and 7 on this
        // port and 9 on another, 5 and 7 go and 9 stays. An earlier broadcast entry is skipped
        // here and overwritten below, so it isn't reported as canceled.
        for (auto timer = m_flashTimers.begin(); timer != m_flashTimers.end();) {
            if (timer->second.port == port && timer->first != kBroadcastNode) {
                canceled += (canceled.empty() ? "" : ", ") + NodeToStr(timer->first, port, 0);
                timer = m_flashTimers.erase(timer);
            } else {
                ++timer;
            }
        }
        if (!canceled.empty()) {
            AddLog(LOGLEVEL_INFO, "Flash log timer canceled for:" + canceled);
        }
        AddLog(LOGLEVEL_INFO, "Flash log timer started for broadcast with " + time + ".");
    } else {
        const bool restarted = m_flashTimers.count(node) != 0;
        AddLog(LOGLEVEL_INFO, wxString(restarted ? "Flash log timer restarted for " : "Flash log timer started for ") +
                                  NodeToStr(node, port, 0) + " with " + time + ".");
    }
    // The table gets the end time, while the dialog is given the duration.
    m_flashTimers[node] = {port, GetGuiClock().Seconds() + seconds};
    if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(false)) {
        logging->UpdateFlashTimer(port, node, seconds);
    }
}

// Node -1 matches each node and an empty port each port, so an empty port with -1 clears the
// table, while 0xFFFF matches just the broadcast entry.
void TavorinStudio::StopFlashTimer(const wxString& port, int node)
{
    for (auto timer = m_flashTimers.begin(); timer != m_flashTimers.end();) {
        const bool ofNode = node == -1 || timer->first == static_cast<unsigned>(node);
        if (!ofNode || (!port.empty() && timer->second.port != port)) {
            ++timer;
            continue;
        }
        // Copied before the erase destroys the entry. The iterator is kept across the dialog call
        // below, so that call must not erase entries from m_flashTimers.
        const wxString timerPort = timer->second.port;
        const unsigned timerNode = timer->first;
        timer = m_flashTimers.erase(timer);
        AddLog(LOGLEVEL_INFO, "Flash log timer canceled for " + NodeToStr(timerNode, timerPort, 0) + ".");
        if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(false)) {
            logging->UpdateFlashTimer(timerPort, timerNode, 0);
        }
    }
}
