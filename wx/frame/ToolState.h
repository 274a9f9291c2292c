// What the main toolbar's state-dependent tools show for the selected
// connection: image, enabled state, label, tooltip and toggle of each, and
// the prefix of the connect menu's entries. Plain values in, plain values
// out, so that every case can be checked without a window.
#pragma once

#include <optional>

#include <wx/string.h>

// The main toolbar's tools by key; a tool keeps its id across rebuilds
// through its key.
enum ToolKey : unsigned {
    TOOL_SENSOR_SETTINGS = 0,
    TOOL_PREFERENCES = 1,
    TOOL_CONNECT = 2,
    TOOL_RECORD = 3,
    TOOL_PAUSE = 4,
    TOOL_SHOW = 5,
    TOOL_CLEAR = 6,
    TOOL_LAYOUT = 7,
    TOOL_ZOOM_IN = 8,
    TOOL_ZOOM_OUT = 9,
    TOOL_WORKSPACE = 10,
    TOOL_EXIT_FULL_SCREEN = 11,
    TOOL_TRACKER = 12,
    TOOL_OUTPUT_HIGH = 13,
    TOOL_OUTPUT_LOW = 14,
};

// The answers the main window gathers before it refreshes its tools.
struct ToolStateInput {
    // The selected connection: a port name, "log:" and a path for a replay,
    // or empty.
    wxString selection;
    // The remembered state of the selected port (PortState values).
    unsigned portState = 0;
    // The logging dialog's answers for the selected port; false without it.
    bool loggingDialog = false;
    bool logging = false;
    bool loggingTimerEnabled = false;
    // The replay dialog's answers; false and empty without it.
    bool replayDialog = false;
    wxString replayLogFile;
    bool replayStarted = false;
    bool replayPaused = false;
    // Settings.
    bool useLoggingTimer = false;  // "logging/useTimer"
    bool visualizeData = false;
    bool showIOButtons = false;
    // A node of the selected connection is switched off in the plots.
    bool someNodeHidden = false;
    // The output menus hold at least one entry.
    bool outputHighEntries = false;
    bool outputLowEntries = false;
};

struct ToolLook {
    wxString image;
    bool enabled = false;
    wxString label;
    wxString tooltip;
    bool toggled = false;

    bool operator==(const ToolLook& other) const
    {
        return image == other.image && enabled == other.enabled && label == other.label &&
               tooltip == other.tooltip && toggled == other.toggled;
    }
    bool operator!=(const ToolLook& other) const { return !(*this == other); }
};

struct ToolStates {
    ToolLook connect;
    ToolLook record;
    ToolLook pause;
    ToolLook show;
    // Set only while the output tools are on the toolbar.
    std::optional<ToolLook> outputHigh;
    std::optional<ToolLook> outputLow;
    // Whether the logging menu's timer entries take input; unset when they
    // stay as they are (no port selected).
    std::optional<bool> loggingTimerEntries;
};

ToolStates DecideToolStates(const ToolStateInput& input);

// Whether the replay of `selection` is running by the replay dialog's answers.
bool IsReplayRunning(const ToolStateInput& input);

// The connect menu entry's label with its prefix ("▶ " when its connection
// is open, else a blank) in place of the text up to the first blank.
wxString WithConnectionPrefix(const wxString& label, bool open);
const wxString& OpenConnectionPrefix();
