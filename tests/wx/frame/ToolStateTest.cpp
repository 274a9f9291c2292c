// What the main toolbar's state-dependent tools show, case by case.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "wx/frame/ToolState.h"

// Found by the test framework's printer beside the type.
static void PrintTo(const ToolLook& look, std::ostream* out)
{
    *out << look.image << (look.enabled ? " enabled" : " disabled") << " \"" << look.label << "\" \""
         << look.tooltip << "\"" << (look.toggled ? " toggled" : "");
}

namespace {

// The connect tool's tip follows the direction of the next click, not whether the tool is enabled:
// the rows for opening and closing ports keep a tip although they expect a disabled tool. Replays
// share these two texts, so Open goes with this one and Close with the next.
const char* const kConnectTip = "Select the port to use,\nor connect to the selected port.";
const char* const kDisconnectTip = "Select the port to use,\nor disconnect from the selected port.";
const char* const kStartTip = "Start logging to file.";
const char* const kFinishTip = "Finish logging to file.";

// The toggled flag defaults to false because a single row below, the paused replay, expects a tool
// that is pressed in.
ToolLook Look(const char* image, bool enabled, const char* label, const char* tooltip, bool toggled = false)
{
    return {image, enabled, label, tooltip, toggled};
}

// What the pause tool shows unless the selected log file is itself being replayed. Just the last
// two rows of the selection test expect something else.
const ToolLook kIdlePause = Look("media-playback-pause-8", false, "Pause", "Pause replay.");

// One row of the selection test. The set function changes a default input, so a row names only
// what differs from the defaults. An empty timerEntries means that no answer is expected, as with
// no selection or a selected log file. For ports it is false while the logging dialog is logging
// and true otherwise.
struct Case {
    const char* name;
    std::function<void(ToolStateInput&)> set;
    ToolLook connect;
    ToolLook record;
    ToolLook pause;
    std::optional<bool> timerEntries;
};

TEST(ToolState, ConnectRecordAndPauseFollowTheSelection)
{
    // The inner lambda has to copy state, since the parameter is gone by the time a row calls it.
    // The rows use 0 for closed, 1 for being closed, 2 for open and 3 for being opened.
    const auto port = [](unsigned state) {
        return [state](ToolStateInput& in) {
            in.selection = "/dev/ttyUSB0";
            in.portState = state;
        };
    };
    // Dialog and logging are both set here, the combination that turns Record into Stop on an open
    // port. Rows that need just one of them clear the other afterwards.
    const auto loggingOn = [](unsigned state, bool timer) {
        return [state, timer](ToolStateInput& in) {
            in.selection = "/dev/ttyUSB0";
            in.portState = state;
            in.loggingDialog = true;
            in.logging = true;
            in.loggingTimerEnabled = timer;
        };
    };
    // The capture copies the file pointer, not its text, which is enough because the rows pass
    // string literals. Selection and replayed file get the same "log:" name, which makes it the
    // selection's own replay. Started and paused matter only under that condition.
    const auto replay = [](const char* file, bool started, bool paused) {
        return [=](ToolStateInput& in) {
            in.selection = wxString("log:") + file;
            in.replayDialog = true;
            in.replayLogFile = wxString("log:") + file;
            in.replayStarted = started;
            in.replayPaused = paused;
        };
    };
    const Case cases[] = {
        {"nothing selected", [](ToolStateInput&) {}, Look("network-disconnect-3", true, "Connect", kConnectTip),
         Look("media-record-6", false, "Record", kStartTip), kIdlePause, std::nullopt},
        {"port closed", port(0), Look("network-disconnect-3", true, "Connect", kConnectTip),
         Look("media-record-6", true, "Record", kStartTip), kIdlePause, true},
        {"port closed, logging timer setting",
         [&](ToolStateInput& in) {
             // The port setting runs first and the row then adds its own change. Without a logging
             // dialog it is useLoggingTimer that brings the clock image.
             port(0)(in);
             in.useLoggingTimer = true;
         },
         Look("network-disconnect-3", true, "Connect", kConnectTip),
         Look("media-record-6-clock", true, "Record", kStartTip), kIdlePause, true},
        {"port being closed", port(1), Look("network-connect-3", false, "Disconnecting", kDisconnectTip),
         Look("media-record-6", false, "Record", kStartTip), kIdlePause, true},
        {"port open", port(2), Look("network-connect-3", true, "Disconnect", kDisconnectTip),
         Look("media-record-6", true, "Record", kStartTip), kIdlePause, true},
        {"port open, logging", loggingOn(2, false), Look("network-connect-3", true, "Disconnect", kDisconnectTip),
         Look("media-playback-stop-8", true, "Stop", kFinishTip), kIdlePause, false},
        {"port open, logging with its timer", loggingOn(2, true),
         Look("network-connect-3", true, "Disconnect", kDisconnectTip),
         Look("media-playback-stop-8-clock", true, "Stop", kFinishTip), kIdlePause, false},
        {"port closed, still logging", loggingOn(0, false), Look("network-disconnect-3", true, "Connect", kConnectTip),
         Look("media-record-6", true, "Record", kStartTip), kIdlePause, false},
        {"port closed, logging timer on, not logging",
         [&](ToolStateInput& in) {
             // Here the clock comes from the dialog's timer flag, as useLoggingTimer keeps its
             // default. With logging cleared the tool offers Record again and the timer entries
             // are back to true.
             loggingOn(0, true)(in);
             in.logging = false;
         },
         Look("network-disconnect-3", true, "Connect", kConnectTip),
         Look("media-record-6-clock", true, "Record", kStartTip), kIdlePause, true},
        {"logging answers without the dialog count for nothing",
         [&](ToolStateInput& in) {
             // With the dialog flag cleared, logging and its timer flag must both be ignored: the
             // port is open, yet the tool shows the plain Record image, without the clock.
             loggingOn(2, true)(in);
             in.loggingDialog = false;
         },
         Look("network-connect-3", true, "Disconnect", kDisconnectTip),
         Look("media-record-6", true, "Record", kStartTip), kIdlePause, true},
        {"port being opened", port(3), Look("network-disconnect-3", false, "Connecting", kConnectTip),
         Look("media-record-6", false, "Record", kStartTip), kIdlePause, true},
        {"replay selected, not started", replay("/home/a b/x.tvlog", false, false),
         Look("network-disconnect-3", true, "Open", kConnectTip), Look("media-record-6", true, "Record", kStartTip),
         kIdlePause, std::nullopt},
        {"replay of another file running",
         [&](ToolStateInput& in) {
             // The started flag belongs to b.tvlog while a.tvlog is selected, so the expected
             // looks are the same as for a replay that was not started.
             replay("/a.tvlog", true, false)(in);
             in.replayLogFile = "log:/b.tvlog";
         },
         Look("network-disconnect-3", true, "Open", kConnectTip), Look("media-record-6", true, "Record", kStartTip),
         kIdlePause, std::nullopt},
        {"own log replay running, paused", replay("/data/run.tvlog.gz", true, true),
         Look("text-x-hex", true, "Close", kDisconnectTip), Look("media-record-6", false, "Record", kStartTip),
         Look("media-playback-start-8", true, "Resume", "Resume replay.", true), std::nullopt},
        {"CSV replay running", replay("/data/run.CSV", true, false), Look("text-csv", true, "Close", kDisconnectTip),
         Look("media-record-6", false, "Record", kStartTip),
         Look("media-playback-pause-8", true, "Pause", "Pause replay."), std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh input for each row keeps the settings of one from leaking into the next.
        ToolStateInput input;
        c.set(input);
        const ToolStates states = DecideToolStates(input);
        EXPECT_EQ(states.connect, c.connect) << c.name;
        EXPECT_EQ(states.record, c.record) << c.name;
        EXPECT_EQ(states.pause, c.pause) << c.name;
        // Compared as an optional, so an empty answer and false are different results and a row
        // can tell them apart.
        EXPECT_EQ(states.loggingTimerEntries, c.timerEntries) << c.name;
    }
}

TEST(ToolState, ShowToolFollowsPlottingAndTheShownNodes)
{
    // someHidden has an effect only while plots are updated: the first two rows expect the same
    // look, the last two differ in the image alone.
    struct ShowCase {
        bool visualize;
        bool someHidden;
        ToolLook show;
    };
    const ShowCase cases[] = {
        {false, false, Look("office-chart-line-hide", true, "Show", "Enable updating the plots.")},
        {false, true, Look("office-chart-line-hide", true, "Show", "Enable updating the plots.")},
        {true, false, Look("office-chart-line", true, "Hide", "Disable updating the plots.")},
        {true, true, Look("office-chart-line-some", true, "Hide", "Disable updating the plots.")},
    };
    // The show tool must not depend on the selection, so the four rows run for no selection, a
    // port and a log file, twelve checks in all.
    for (const char* selection : {"", "/dev/ttyUSB0", "log:/a.tvlog"}) {
        for (const ShowCase& c : cases) {
            ToolStateInput input;
            input.selection = selection;
            input.visualizeData = c.visualize;
            input.someNodeHidden = c.someHidden;
            // The two flags print as digits, so "/dev/ttyUSB0 10" means plotting on and no node
            // hidden.
            EXPECT_EQ(DecideToolStates(input).show, c.show) << selection << " " << c.visualize << c.someHidden;
        }
    }
}

TEST(ToolState, OutputToolsNeedAnOpenPortAndEntries)
{
    // Each output tool is enabled by its own entries, but only for a selected port in state 2. The
    // log file row has state 2 and both kinds of entries and still expects both tools disabled.
    struct OutputCase {
        const char* selection;
        unsigned state;
        bool highEntries;
        bool lowEntries;
        bool highEnabled;
        bool lowEnabled;
    };
    const OutputCase cases[] = {
        {"/dev/ttyUSB0", 2, false, false, false, false}, {"/dev/ttyUSB0", 2, true, false, true, false},
        {"/dev/ttyUSB0", 2, true, true, true, true},     {"/dev/ttyUSB0", 0, true, true, false, false},
        {"/dev/ttyUSB0", 3, true, true, false, false},   {"log:/a.tvlog", 2, true, true, false, false},
        {"", 0, true, true, false, false},
    };
    for (const OutputCase& c : cases) {
        ToolStateInput input;
        input.selection = c.selection;
        input.portState = c.state;
        input.outputHighEntries = c.highEntries;
        input.outputLowEntries = c.lowEntries;
        // Checked before showIOButtons is set, so this relies on the flag being off in a default
        // input.
        EXPECT_FALSE(DecideToolStates(input).outputHigh) << "not on the toolbar";
        input.showIOButtons = true;
        const ToolStates states = DecideToolStates(input);
        // Has to be an assertion that ends the test, because the lines below dereference both
        // values.
        ASSERT_TRUE(states.outputHigh && states.outputLow);
        EXPECT_EQ(states.outputHigh->image, "io-high");
        EXPECT_EQ(states.outputLow->image, "io-low");
        EXPECT_EQ(states.outputHigh->enabled, c.highEnabled) << c.selection << " " << c.state;
        EXPECT_EQ(states.outputLow->enabled, c.lowEnabled) << c.selection << " " << c.state;
    }
}

TEST(ToolState, EntryPrefixReplacesTheTextUpToTheFirstBlank)
{
    // The mark is followed by a blank, and that blank is where a later call finds the end of the
    // prefix.
    const wxString open = wxString::FromUTF8("\xE2\x96\xB6 ");
    EXPECT_EQ(OpenConnectionPrefix(), open);
    // An entry without an open connection starts with a single blank, so the text up to the first
    // blank is just that blank and the name stays whole.
    EXPECT_EQ(WithConnectionPrefix(" Gateway 7 [/dev/ttyUSB0]", true), open + "Gateway 7 [/dev/ttyUSB0]");
    EXPECT_EQ(WithConnectionPrefix(open + "Gateway 7 [/dev/ttyUSB0]", false), " Gateway 7 [/dev/ttyUSB0]");
    // Marking an entry twice must not pile up prefixes: the old mark is cut off before the new one
    // is added.
    EXPECT_EQ(WithConnectionPrefix(open + "/dev/ttyS0", true), open + "/dev/ttyS0");
    // Only the first of the two blanks is the prefix. It is replaced by another blank and the
    // second one stays part of the name.
    EXPECT_EQ(WithConnectionPrefix("  (Bluetooth) [/dev/rfcomm0]", false), "  (Bluetooth) [/dev/rfcomm0]");
}

}  // namespace
