/*
 * Turns a snapshot of connection, logging and replay answers into the looks of the connect,
 * record, pause, show and output tools. DecideToolStates picks one of three builders by the form
 * of the selection: a "log:" replay, a port, or nothing. It then fills in the show tool itself,
 * because that tool depends on the plot settings and not on the kind of connection. The builders
 * keep no state between calls, so a caller can compare the looks of two refreshes.
 */
#include "wx/frame/ToolState.h"

#include "dll/LogSettings.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

const char* const kConnectTooltip = "Select the port to use,\nor connect to the selected port.";
const char* const kDisconnectTooltip = "Select the port to use,\nor disconnect from the selected port.";
const char* const kStartLogging = "Start logging to file.";

ToolLook IdlePause() { return {"media-playback-pause-8", false, "Pause", "Pause replay.", false}; }

ToolStates ReplayStates(const ToolStateInput& input)
{
    // A replay of another file does not count here, so its selection still gets the "Open" look.
    const bool running = IsReplayRunning(input);
    // Tied to running, so a paused flag left over from an ended replay cannot show "Resume" on a
    // disabled tool.
    const bool paused = running && input.replayPaused;
    ToolStates states;
    const wxString runningImage =
        GetFileTypeFromStr(input.selection) == tavorin::LOG_FILE_CSV ? "text-csv" : "text-x-hex";
    states.connect = {running ? runningImage : wxString("network-disconnect-3"), true, running ? "Close" : "Open",
                      running ? kDisconnectTooltip : kConnectTooltip, false};
    states.record = {"media-record-6", !running, "Record", kStartLogging, false};
    states.pause = {paused ? "media-playback-start-8" : "media-playback-pause-8", running,
                    paused ? "Resume" : "Pause", paused ? "Resume replay." : "Pause replay.", paused};
    if (input.showIOButtons) {
        states.outputHigh = ToolLook{"io-high", false, "Output High", "Set output high.", false};
        states.outputLow = ToolLook{"io-low", false, "Output Low", "Set output low.", false};
    }
    return states;
}

ToolStates PortStates(const ToolStateInput& input)
{
    const unsigned state = input.portState;
    const bool connected = state == PORT_OPEN;
    // A port closed by the user keeps the connected image and disconnect tooltip but is not
    // usable, which gives a disabled "Disconnecting". A connecting port is in neither group:
    // disconnected image, disabled "Connecting".
    const bool closingOrOpen = state == PORT_CLOSED_BY_USER || state == PORT_OPEN;
    const bool usable = state == PORT_NOT_CONNECTED || state == PORT_OPEN;
    const bool logging = input.loggingDialog && input.logging;
    ToolStates states;

    const char* connectLabel = "Connect";
    if (state == PORT_OPEN) {
        connectLabel = "Disconnect";
    } else if (state == PORT_CONNECTING) {
        connectLabel = "Connecting";
    } else if (state == PORT_CLOSED_BY_USER) {
        connectLabel = "Disconnecting";
    }
    states.connect = {closingOrOpen ? "network-connect-3" : "network-disconnect-3", usable, connectLabel,
                      closingOrOpen ? kDisconnectTooltip : kConnectTooltip, false};

    wxString recordImage;
    // An enabled timer decides first, then running logging, and the general timer setting counts
    // only when neither applies. The stop image also needs an open port: with timer and logging
    // on, an open port gives "media-playback-stop-8-clock", any other state
    // "media-record-6-clock".
    if (input.loggingDialog && input.loggingTimerEnabled) {
        recordImage = connected && logging ? "media-playback-stop-8-clock" : "media-record-6-clock";
    } else if (logging) {
        recordImage = connected ? "media-playback-stop-8" : "media-record-6";
    } else {
        recordImage = input.useLoggingTimer ? "media-record-6-clock" : "media-record-6";
    }
    const bool stopping = connected && logging;
    states.record = {recordImage, usable, stopping ? "Stop" : "Record",
                     stopping ? "Finish logging to file." : kStartLogging, false};
    states.loggingTimerEntries = !logging;
    states.pause = IdlePause();
    if (input.showIOButtons) {
        states.outputHigh = ToolLook{"io-high", connected && input.outputHighEntries, "Output High",
                                     "Set output high.", false};
        states.outputLow =
            ToolLook{"io-low", connected && input.outputLowEntries, "Output Low", "Set output low.", false};
    }
    return states;
}

ToolStates NothingSelectedStates(const ToolStateInput& input)
{
    ToolStates states;
    states.connect = {"network-disconnect-3", true, "Connect", kConnectTooltip, false};
    states.record = {"media-record-6", false, "Record", kStartLogging, false};
    states.pause = IdlePause();
    if (input.showIOButtons) {
        states.outputHigh = ToolLook{"io-high", false, "Output High", "Set output high.", false};
        states.outputLow = ToolLook{"io-low", false, "Output Low", "Set output low.", false};
    }
    return states;
}

}  // namespace

bool IsReplayRunning(const ToolStateInput& input)
{
    // The file is compared with the whole selection, so replayLogFile has to carry the "log:"
    // prefix too.
    return input.replayDialog && input.replayLogFile == input.selection && input.replayStarted;
}

ToolStates DecideToolStates(const ToolStateInput& input)
{
    ToolStates states;
    // Must come before the test for a non-empty selection, which a replay would also pass and then
    // be treated as a port.
    if (input.selection.StartsWith("log:")) {
        states = ReplayStates(input);
    } else if (!input.selection.empty()) {
        states = PortStates(input);
    } else {
        states = NothingSelectedStates(input);
    }
    wxString showImage = "office-chart-line-hide";
    if (input.visualizeData) {
        showImage = input.someNodeHidden ? "office-chart-line-some" : "office-chart-line";
    }
    states.show = {showImage, true, input.visualizeData ? "Hide" : "Show",
                   input.visualizeData ? "Disable updating the plots." : "Enable updating the plots.", false};
    return states;
}

const wxString& OpenConnectionPrefix()
{
    static const wxString prefix = wxString::FromUTF8("\xE2\x96\xB6 ");
    return prefix;
}

wxString WithConnectionPrefix(const wxString& label, bool open)
{
    // The label must already carry a prefix that ends in a blank, since AfterFirst gives an empty
    // string when there is none. " ttyUSB0" becomes "▶ ttyUSB0" when open and turns back when
    // closed; later blanks in the label survive.
    return (open ? OpenConnectionPrefix() : wxString(" ")) + label.AfterFirst(' ');
}
