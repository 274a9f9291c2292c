// The main window's countdowns (timed file logging per connection, timed
// flash logging per node, delayed storing of configurations), the logging
// menu's timer choices, the countdown toolbar and the output list behind the
// "Output High" and "Output Low" menus. The polling timer advances the
// countdowns once per second.
#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "data/DeviceInfo.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/app/MyToolBarArtProvider.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/LoggingDialogRules.h"

namespace {

// A timer stored under this node stands for the whole connection, so StartFlashTimer drops the
// port's other flash timers when it meets it.
constexpr unsigned kTavorinStudioCountdownsBroadcastNode = 0xFFFF;
// Wildcard for ClearStoreConfigCountdown. It differs from the broadcast value, so a pending store
// for 0xFFFF can still be cleared on its own.
constexpr unsigned kAnyNode = 0xFFFFFFFF;
// Positions in the logging menu.
constexpr size_t kNoTimerEntry = 3;
// Follows the fixed choices at 4 to 6; its label is rewritten to show the current custom time.
constexpr size_t kCustomEntry = 7;
constexpr std::int64_t kCustomFallbackSeconds = 30;
// Docked toolbars need icons of at least this size; below it they are hidden.
constexpr std::uint32_t kSmallestDockedIcon = 24;

// The label is compared with the menu text character by character, and the position has to match
// the menu's order. A new choice therefore needs the menu and this table changed together.
struct TimerChoice {
    const char* label;
    size_t position;
    std::int64_t seconds;
};
const TimerChoice kTimerChoices[] = {{"30 sec", 4, 30}, {"1 min", 5, 60}, {"5 min", 6, 300}};

// "Custom (hh:mm:ss)": the fields at fixed places after the first "(".
std::int64_t CustomTimerSeconds(const wxString& label)
{
    // "Custom (01:30:05)" leaves "01:30:05)"; the pairs at 0, 3 and 6 give 1, 30 and 5, so the
    // result is 3600 + 1800 + 5 = 5405 seconds. A label without "(" leaves an empty string, which
    // fails to parse and gives the fallback.
    const wxString time = label.AfterFirst('(');
    long hours = 0;
    long minutes = 0;
    long seconds = 0;
    if (!time.Mid(0, 2).ToLong(&hours) || !time.Mid(3, 2).ToLong(&minutes) || !time.Mid(6, 2).ToLong(&seconds)) {
        return kCustomFallbackSeconds;
    }
    return static_cast<std::int64_t>(hours) * 3600 + minutes * 60 + seconds;
}

void DestroyAllItems(wxMenu* menu)
{
    // Destroying the first item moves the next one to position 0, so the loop ends with an empty
    // menu. A null menu is accepted.
    while (menu != nullptr && menu->GetMenuItemCount() > 0) {
        menu->Destroy(menu->FindItemByPosition(0));
    }
}

}  // namespace

// ---- Timer choices of the logging menu ----

void TavorinStudio::OnLogTimerSelect(wxCommandEvent& event)
{
    if (!m_loggingMenu) {
        return;
    }
    wxMenuItem* chosen = m_loggingMenu->FindItem(event.GetId());
    // An id that is not in this menu chooses nothing. Such a call only brings the check marks in
    // line with the stored settings and returns before the logging dialog is made.
    if (chosen == nullptr) {
        // Only the marks follow the settings.
        size_t position = kNoTimerEntry;
        if (m_settings.loggingUseTimer) {
            const std::int64_t seconds = m_settings.loggingTimerSeconds;
            const auto fixed = std::find_if(std::begin(kTimerChoices), std::end(kTimerChoices),
                                            [seconds](const TimerChoice& choice) { return choice.seconds == seconds; });
            if (fixed != std::end(kTimerChoices)) {
                position = fixed->position;
            } else {
                // A time outside the table, such as 90 seconds, goes to the custom entry. Its
                // label has to carry the time, because choosing that entry later reads the seconds
                // back out of the text.
                position = kCustomEntry;
                m_loggingMenu->FindItemByPosition(position)->SetItemLabel(
                    "Custom (" + logging_rules::CountdownText(seconds) + ")");
            }
        }
        m_loggingMenu->FindItemByPosition(position)->Check(true);
        return;
    }
    const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true);
    // The label text comes without mnemonics and accelerators, so it can be compared with the
    // plain strings below.
    const wxString label = chosen->GetItemLabelText();
    if (label == "Log to File..." || label == "Log to Flash...") {
        if (logging) {
            const unsigned page = label == "Log to File..." ? 0 : 1;
            JournalCall("LoggingDialog", "ShowTab", page);
            logging->ShowTab(page);
        }
    } else if (label == "No timer") {
        // Only the flag changes; the stored seconds stay, ready for the next time a timer is used.
        m_settings.loggingUseTimer = false;
    } else {
        m_settings.loggingUseTimer = true;
        const auto fixed = std::find_if(std::begin(kTimerChoices), std::end(kTimerChoices),
                                        [&label](const TimerChoice& choice) { return label == choice.label; });
        // Every label that is not in the table is read as a custom time.
        m_settings.loggingTimerSeconds = fixed != std::end(kTimerChoices) ? fixed->seconds : CustomTimerSeconds(label);
    }
    JournalCall("TavorinStudio", "UpdateToggleButtons");
    UpdateToggleButtons();
    // Runs after the settings were written, so an open dialog takes over the new choice instead of
    // keeping its old values.
    if (logging) {
        JournalCall("LoggingDialog", "LoadLoggingSettings");
        logging->LoadLoggingSettings();
    }
}

// ---- File-logging timers and the countdown toolbar ----

void TavorinStudio::StartLoggingTimer(const wxString& port, std::int64_t seconds)
{
    // The map holds the end time on the GUI clock, not the time left. Starting again for the same
    // port overwrites the earlier end.
    m_loggingTimers[port] = GetGuiClock().Seconds() + seconds;
    // There is one toolbar for the window, so only the selected connection may fill it.
    if (port == GetSerial()) {
        AddCountdownToolbar(seconds);
    }
}

// Returns whether the port had a timer. With remove false the entry stays in the map, but the
// toolbar is taken down all the same.
bool TavorinStudio::StopLoggingTimer(const wxString& port, bool remove)
{
    const auto timer = m_loggingTimers.find(port);
    if (timer == m_loggingTimers.end()) {
        return false;
    }
    if (remove) {
        m_loggingTimers.erase(timer);
    }
    AddCountdownToolbar(-1);
    return true;
}

// Anything below one second takes the toolbar down; other values build it on first use and
// afterwards only change its text.
void TavorinStudio::AddCountdownToolbar(std::int64_t seconds)
{
    if (seconds < 1) {
        if (m_countdownToolbar != nullptr) {
            if (m_auiManager) {
                // The manager has to let go of the pane before the window is destroyed, or it
                // would keep a pointer to a dead toolbar.
                m_auiManager->DetachPane(m_countdownToolbar);
            }
            m_countdownToolbar->Destroy();
            // The text control is a child of the toolbar and dies with it, so both pointers are
            // cleared together. A null toolbar is also what tells the next call to build a new
            // one.
            m_countdownToolbar = nullptr;
            m_countdownText = nullptr;
            if (m_auiManager) {
                m_auiManager->Update();
            }
        }
        return;
    }
    const bool built = m_countdownToolbar == nullptr;
    if (built) {
        m_countdownToolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              m_settings.toolbarIconText ? wxAUI_TB_TEXT : 0);
        // The toolbar takes ownership of the art provider, so it is not deleted here.
        auto* art = new MyToolBarArtProvider;
        art->SetElementSize(wxAUI_TBART_DROPDOWN_SIZE, 14);
        m_countdownToolbar->SetArtProvider(art);
        m_countdownText = new wxTextCtrl(m_countdownToolbar, wxID_ANY, "\n\ntext", wxDefaultPosition, wxDefaultSize,
                                         wxTE_READONLY | wxTE_CENTRE);
        m_countdownToolbar->AddControl(m_countdownText, "Countdown");
        // Realize lays out the tools added so far, so it has to follow AddControl.
        m_countdownToolbar->Realize();
    }
    m_countdownText->SetValue(logging_rules::CountdownText(seconds));
    // A toolbar that already exists has its pane, or is hidden; adding it again is not needed for
    // a new text.
    if (!built) {
        return;
    }
    if (m_settings.toolbarBitmapSize >= kSmallestDockedIcon && m_auiManager) {
        m_auiManager->AddPane(m_countdownToolbar,
                              wxAuiPaneInfo().Name("tb3").ToolbarPane().Top().Layer(10).Gripper(false));
        m_auiManager->Update();
    } else {
        // Built, but out of view as the main toolbar is.
        m_countdownToolbar->Hide();
    }
}

// ---- Flash-logging timers ----

void TavorinStudio::StartFlashTimer(const wxString& port, unsigned node, std::int64_t seconds)
{
    const wxString time = logging_rules::CountdownText(seconds);
    // A broadcast timer replaces the port's separate ones, including an earlier broadcast. Timers
    // of other ports are left alone.
    if (node == kTavorinStudioCountdownsBroadcastNode) {
        wxString canceled;
        for (auto timer = m_flashTimers.begin(); timer != m_flashTimers.end();) {
            if (timer->first.second == port) {
                canceled += (canceled.empty() ? "" : ", ") + NodeToStr(timer->first.first, port, 0);
                // erase returns the next entry, so the iterator is only advanced by hand when
                // nothing was removed.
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
        // Has to be asked before the entry is written below, otherwise each start would be logged
        // as a restart.
        const bool restarted = m_flashTimers.count({node, port}) != 0;
        AddLog(LOGLEVEL_INFO, wxString(restarted ? "Flash log timer restarted for " : "Flash log timer started for ") +
                                  NodeToStr(node, port, 0) + " with " + time + ".");
    }
    // Keyed by node and port, so the same node number on two connections has two timers. As with
    // file logging, the value is the end time.
    m_flashTimers[{node, port}] = GetGuiClock().Seconds() + seconds;
    if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true)) {
        JournalCall("LoggingDialog", "UpdateFlashTimer", port, node, seconds);
        logging->UpdateFlashTimer(port, node, seconds);
    }
}

// Node -1 matches every node and an empty port every connection; with both, the whole map is
// emptied.
void TavorinStudio::StopFlashTimer(const wxString& port, int node)
{
    for (auto timer = m_flashTimers.begin(); timer != m_flashTimers.end();) {
        const auto& [timerNode, timerPort] = timer->first;
        const bool ofNode = node == -1 || timerNode == static_cast<unsigned>(node);
        if (!ofNode || (!port.empty() && timerPort != port)) {
            ++timer;
            continue;
        }
        // The bound names refer into the map entry, so the key is copied before erase destroys it.
        // The log line and the dialog still need it.
        const unsigned canceledNode = timerNode;
        const wxString canceledPort = timerPort;
        timer = m_flashTimers.erase(timer);
        AddLog(LOGLEVEL_INFO, "Flash log timer canceled for " + NodeToStr(canceledNode, port, 0) + ".");
        if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true)) {
            JournalCall("LoggingDialog", "UpdateFlashTimer", canceledPort, canceledNode, 0);
            // Zero seconds is how the dialog is told that this node's timer has ended.
            logging->UpdateFlashTimer(canceledPort, canceledNode, 0);
        }
    }
}

bool TavorinStudio::IsFlashCountdownActive() const { return !m_flashTimers.empty(); }

// ---- Pending configuration stores ----

void TavorinStudio::AddStoreConfigCountdown(const wxString& port, unsigned addressingID, std::uint32_t seconds,
                                            bool warn)
{
    // A port and node have at most one pending store. A repeat replaces the seconds, but a warning
    // once asked for stays: 10 seconds with warn followed by 5 without leaves 5 with warn.
    for (StoreConfigCountdown& pending : m_storeConfigCountdowns) {
        if (pending.port == port && pending.node == addressingID) {
            pending.seconds = seconds;
            pending.warn = pending.warn || warn;
            return;
        }
    }
    m_storeConfigCountdowns.push_back({port, addressingID, seconds, warn});
}

void TavorinStudio::ClearStoreConfigCountdown(const wxString& port, unsigned node)
{
    bool warn = false;
    // The predicate also collects the warn flags of the entries it removes, through the captured
    // reference. Entries that stay do not count. An empty port matches every connection.
    const auto removed = std::remove_if(m_storeConfigCountdowns.begin(), m_storeConfigCountdowns.end(),
                                        [&](const StoreConfigCountdown& pending) {
                                            const bool matches = (port.empty() || pending.port == port) &&
                                                                 (node == kAnyNode || pending.node == node);
                                            warn = warn || (matches && pending.warn);
                                            return matches;
                                        });
    m_storeConfigCountdowns.erase(removed, m_storeConfigCountdowns.end());
    // The warning is for clearing all nodes at once while automatic storing is on; dropping a
    // single node's store stays silent.
    if (node == kAnyNode && m_settings.autoStoreSettings && warn) {
        AddLog(LOGLEVEL_WARNING, "Not all configurations are permanently stored!");
    }
}

// ---- Output list and the IO toolbar menus ----

void TavorinStudio::UpdateIOToolbarMenu(unsigned node, const std::vector<unsigned>& ports)
{
    if (!m_outputHighMenu || !m_outputLowMenu) {
        return;
    }
    const wxString port = GetSerial();
    // The menus have no data of their own beyond the check marks, and their items stand in list
    // order. The marks are therefore read by position before the list changes; places without a
    // menu item count as unchecked.
    const auto checkedIn = [this](const wxMenu& menu) {
        std::vector<bool> checked(m_outputList.size(), false);
        for (size_t position = 0; position < menu.GetMenuItemCount() && position < checked.size(); ++position) {
            checked[position] = menu.FindItemByPosition(position)->IsChecked();
        }
        return checked;
    };
    std::vector<bool> high = checkedIn(*m_outputHighMenu);
    std::vector<bool> low = checkedIn(*m_outputLowMenu);

    const auto nodeID = [this, &port](unsigned addressingID) {
        // The list is ordered by node ID and then by port, while its entries keep the addressing
        // ID they were added with.
        return GetDeviceInfo(port, addressingID).GetNodeID();
    };
    const auto id = nodeID(node);
    for (const unsigned ioPort : ports) {
        size_t place = 0;
        bool present = false;
        for (; place < m_outputList.size(); ++place) {
            const OutputEntry& entry = m_outputList[place];
            const auto entryID = nodeID(entry.node);
            if (entryID == id && entry.ioPort == ioPort) {
                present = true;
                break;
            }
            // The first larger entry marks the place to insert. With ports 0 and 2 of a node
            // listed, port 1 stops at index 1 and goes between them.
            if (entryID > id || (entryID == id && entry.ioPort > ioPort)) {
                break;
            }
        }
        if (present) {
            continue;
        }
        const auto at = static_cast<std::ptrdiff_t>(place);
        m_outputList.insert(m_outputList.begin() + at, {node, ioPort});
        // Both mark vectors grow at the same index as the list, or later marks would slide to the
        // wrong output. New outputs start checked in both menus.
        high.insert(high.begin() + at, true);
        low.insert(low.begin() + at, true);
    }

    // The menus are rebuilt from the list, which also refreshes the node names in the labels.
    DestroyAllItems(m_outputHighMenu.get());
    DestroyAllItems(m_outputLowMenu.get());
    for (size_t index = 0; index < m_outputList.size(); ++index) {
        const OutputEntry& entry = m_outputList[index];
        // Ports count from 0 in the list and from 1 on screen.
        const wxString label = NodeToStr(entry.node, port, 0) + wxString::Format(" - Port %u", entry.ioPort + 1);
        m_outputHighMenu->AppendCheckItem(wxID_ANY, label)->Check(high[index]);
        m_outputLowMenu->AppendCheckItem(wxID_ANY, label)->Check(low[index]);
    }
    UpdateToggleButtons();
}

void TavorinStudio::ForgetOutputList()
{
    // List and menus are emptied together because UpdateIOToolbarMenu matches them by position.
    m_outputList.clear();
    DestroyAllItems(m_outputHighMenu.get());
    DestroyAllItems(m_outputLowMenu.get());
}
