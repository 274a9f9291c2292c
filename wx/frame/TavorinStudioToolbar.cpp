// The main window's toolbars and drop-down menus: the main toolbar built
// from its tool table, the full-screen toolbar, the View menu's toolbar
// choices, and the state-dependent tools kept in step with the selected
// connection.
#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/control.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/CallJournal.h"
#include "wx/app/MyToolBarArtProvider.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialog.h"

namespace {

using ToolHandler = void (TavorinStudio::*)(wxCommandEvent&);

// One row of a toolbar table. AddToolbarTools turns it into a tool and binds the handler to the
// tool's id; the key is the lasting name under which m_toolIds and m_appliedLooks find the tool
// after a rebuild. The texts are plain pointers, so they must outlive the table, as string
// literals do.
struct ToolSpec {
    ToolKey key;
    const char* image;
    const char* label;
    const char* tooltip;
    wxItemKind kind;
    bool dropDown;
    ToolHandler handler;
    bool separatorAfter;
};

// Kept apart from the main table because it is added, in front of the others, for user modes above
// 1 only.
const ToolSpec kWorkspaceTool = {TOOL_WORKSPACE,
                                 "system-switch-user-3",
                                 "Workspace",
                                 "Open the Workspace Manager...",
                                 wxITEM_NORMAL,
                                 false,
                                 &TavorinStudio::OnProjectManager,
                                 true};

// The row order is the order on the toolbar. For Connect, Record, Pause and Show, the label and
// tooltip given here are starting values that UpdateToggleButtons replaces. Pause is the one check
// tool, so ApplyToolLook also sets its pressed state.
const ToolSpec kMainTools[] = {
    {TOOL_CONNECT, "network-disconnect-3", "Connect", "Select the port to use,\nor connect to the selected port.",
     wxITEM_NORMAL, true, &TavorinStudio::OnButtonConnect, false},
    {TOOL_RECORD, "media-record-6", "Record", "Start logging to file.", wxITEM_NORMAL, true,
     &TavorinStudio::OnButtonToggleLogging, false},
    {TOOL_PAUSE, "media-playback-pause-8", "Pause", "Pause replay.", wxITEM_CHECK, false,
     &TavorinStudio::OnButtonPauseLogging, true},
    {TOOL_SENSOR_SETTINGS, "system-run-6", "Sensor Settings", "Open the Sensor Settings...", wxITEM_NORMAL, false,
     &TavorinStudio::OnSensorConfig, false},
    {TOOL_PREFERENCES, "preferences-system-4", "Preferences", "Open the Preferences...", wxITEM_NORMAL, false,
     &TavorinStudio::OnPreferences, true},
    {TOOL_SHOW, "office-chart-line", "Show", "Enable updating the plots.", wxITEM_NORMAL, true,
     &TavorinStudio::OnCheckShowNode, false},
    {TOOL_CLEAR, "office-chart-line-clear", "Clear", "Clear the plots and node-lists (F5).", wxITEM_NORMAL, false,
     &TavorinStudio::OnClearData, false},
    {TOOL_LAYOUT, "video-display-3", "Layout", "Open the Layout Wizard...", wxITEM_NORMAL, true,
     &TavorinStudio::OnLayoutWizard, false},
    {TOOL_TRACKER, "tracker", "Tracker", "Open the Tracker...", wxITEM_NORMAL, false, &TavorinStudio::OnTracker,
     true},
    {TOOL_ZOOM_IN, "zoom-in", "Zoom In", "Zoom in (F3).", wxITEM_NORMAL, false, &TavorinStudio::OnZoomXin, false},
    {TOOL_ZOOM_OUT, "zoom-out", "Zoom Out", "Zoom out (F4).", wxITEM_NORMAL, false, &TavorinStudio::OnZoomXout,
     false},
};

// Added only when the settings ask for the output buttons. Their label and tooltip stay as given
// here, since later updates change just the image and the enabled state.
const ToolSpec kOutputTools[] = {
    {TOOL_OUTPUT_HIGH, "io-high", "Output High", "Set output high.", wxITEM_NORMAL, true,
     &TavorinStudio::OnSetIOHigh, false},
    {TOOL_OUTPUT_LOW, "io-low", "Output Low", "Set output low.", wxITEM_NORMAL, true, &TavorinStudio::OnSetIOLow,
     false},
};

// Icons of docked toolbars are never smaller than this.
constexpr int kSmallestDockedIcon = 24;
// The logging menu's timer choices start here.
constexpr size_t kFirstTimerEntry = 3;

// The icon-size item that `toolbarBitmapSize` checks.
const char* IconSizeItem(unsigned size)
{
    // The limits match the sizes that OnToolbarIconSize stores: 0, 24, 32 and 48. A size in
    // between takes the item below it, so 40 checks the medium item.
    if (size < 24) {
        return "menu_view_icon_hide";
    }
    if (size < 32) {
        return "menu_view_icon_small";
    }
    return size < 48 ? "menu_view_icon_medium" : "menu_view_icon_large";
}

// The high layer number places the toolbar outside panes with lower layers, at the very edge of
// the frame. The name identifies the pane to the manager.
wxAuiPaneInfo TopToolbarPane(const char* name)
{
    return wxAuiPaneInfo().Name(name).ToolbarPane().Top().Layer(10).Gripper(false);
}

// Adds one tool under the id its key already has, else under a new one,
// and keeps the id under the key.
int AddKeyedTool(wxAuiToolBar* toolbar, std::map<unsigned, int>& toolIds, unsigned key, const wxString& label,
                 const wxBitmapBundle& image, const wxString& tooltip, wxItemKind kind)
{
    const auto stored = toolIds.find(key);
    // Reusing the id keeps ids already handed out by GetToolId valid after the toolbar is rebuilt.
    // A new id is drawn only the first time a key is used.
    const int wanted = stored != toolIds.end() ? stored->second : wxWindow::NewControlId();
    const int id = toolbar->AddTool(wanted, label, image, tooltip, kind)->GetId();
    toolIds[key] = id;
    return id;
}

}  // namespace

// ---- Drop-down menus ----

void TavorinStudio::InitDropdownMenus()
{
    // Each menu is held by a shared pointer and lives as long as the window needs it, independent
    // of toolbar rebuilds. Handlers are bound to the menu itself, once for each item id.
    m_connectMenu = std::make_shared<wxMenu>();
    m_connectDialogItem = m_connectMenu->Append(wxID_ANY, "Connect...")->GetId();
    m_availableItem = m_connectMenu->Append(wxID_ANY, "Available...")->GetId();
    for (const int id : {m_connectDialogItem, m_availableItem}) {
        m_connectMenu->Bind(wxEVT_MENU, &TavorinStudio::OnConnectionSelect, this, id);
    }
    // The separator takes position 2, so connection entries start at position 3.
    // UpdateToggleButtons relies on this when it walks the menu.
    m_connectMenu->AppendSeparator();

    m_loggingMenu = std::make_shared<wxMenu>();
    // The first two entries and the separator after them fill positions 0 to 2, which is why the
    // timer choices start at kFirstTimerEntry. An entry added before them requires that constant
    // to change.
    std::vector<wxMenuItem*> loggingItems{m_loggingMenu->Append(wxID_ANY, "Log to File..."),
                                          m_loggingMenu->Append(wxID_ANY, "Log to Flash...")};
    m_loggingMenu->AppendSeparator();
    // Radio items appended in a row form one group, so choosing one clears the others. The group's
    // first item, No timer, starts out checked.
    for (const char* label : {"No timer", "30 sec", "1 min", "5 min", "Custom"}) {
        loggingItems.push_back(m_loggingMenu->AppendRadioItem(wxID_ANY, label));
    }
    for (wxMenuItem* item : loggingItems) {
        m_loggingMenu->Bind(wxEVT_MENU, &TavorinStudio::OnLogTimerSelect, this, item->GetId());
    }

    m_showNodesMenu = std::make_shared<wxMenu>();
    for (const char* label : {"Check all", "Check none"}) {
        const int id = m_showNodesMenu->Append(wxID_ANY, label)->GetId();
        m_showNodesMenu->Bind(wxEVT_MENU, &TavorinStudio::OnCheckShowNode, this, id);
    }
    m_showNodesMenu->AppendSeparator();

    // These three start empty. While the output menus have no items, GatherToolStateInput reports
    // that there are no output entries.
    m_layoutMenu = std::make_shared<wxMenu>();
    m_outputHighMenu = std::make_shared<wxMenu>();
    m_outputLowMenu = std::make_shared<wxMenu>();
}

// Gives a plain pointer that the window still owns: the caller must not delete it. It is null
// before InitDropdownMenus has run, and for a value outside the enumeration.
wxMenu* TavorinStudio::GetDropDownMenu(DropDown which) const
{
    switch (which) {
    case DropDown::Connect:
        return m_connectMenu.get();
    case DropDown::Logging:
        return m_loggingMenu.get();
    case DropDown::ShowNodes:
        return m_showNodesMenu.get();
    case DropDown::Layout:
        return m_layoutMenu.get();
    case DropDown::OutputHigh:
        return m_outputHighMenu.get();
    case DropDown::OutputLow:
        return m_outputLowMenu.get();
    }
    return nullptr;
}

// ---- Main toolbar ----

int TavorinStudio::GetToolId(unsigned key) const
{
    // An id is kept once given, so finding one does not prove that the tool is on the present
    // toolbar. ApplyToolLook therefore asks the toolbar as well.
    const auto found = m_toolIds.find(key);
    return found != m_toolIds.end() ? found->second : wxID_NONE;
}

const ToolLook* TavorinStudio::GetAppliedToolLook(unsigned key) const
{
    // Null until a look has been applied. The pointer leads into the table and must not be kept
    // across InitToolbar, which clears it.
    const auto found = m_appliedLooks.find(key);
    return found != m_appliedLooks.end() ? &found->second : nullptr;
}

// Builds the main toolbar anew from the settings, replacing an earlier one. Called again after a
// change of icon size, icon text or output buttons, so those settings must be stored beforehand.
// Menus and tool ids survive; the toolbar object and its bindings do not.
void TavorinStudio::InitToolbar()
{
    if (!m_auiManager) {
        ReportUnavailable("InitToolbar");
        return;
    }
    if (m_toolbar != nullptr) {
        // Detached first, so that the manager keeps no pane for a window that is about to go.
        m_auiManager->DetachPane(m_toolbar);
        m_toolbar->Destroy();
        m_toolbar = nullptr;
    }
    // The new tools have not had a look applied. With the old entries left in place, ApplyToolLook
    // would find nothing changed and skip their images.
    m_appliedLooks.clear();
    const long style = wxAUI_TB_OVERFLOW | (m_settings.toolbarIconText ? wxAUI_TB_TEXT : 0);
    m_toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    // The toolbar takes ownership of the art provider and deletes it.
    m_toolbar->SetArtProvider(new MyToolBarArtProvider);
    const int edge = std::max<int>(static_cast<int>(m_settings.toolbarBitmapSize), kSmallestDockedIcon);
    AddToolbarTools(wxSize(edge, edge));

    // Comes after the tools exist and before Realize, which measures them: labels set here count
    // in the layout.
    UpdateToggleButtons();
    m_toolbar->Realize();
    if (m_settings.toolbarBitmapSize >= kSmallestDockedIcon) {
        m_auiManager->AddPane(m_toolbar, TopToolbarPane("tb"));
    } else {
        // Built with its ids, but out of view.
        m_toolbar->Hide();
    }
    m_auiManager->Update();

    AddFullScreenToolbarButton();
    // The countdown comes back with the timer's next second.
    AddCountdownToolbar(-1);
    if (const std::shared_ptr<IOConfigDialog>& io = GetIOConfigDialog(false)) {
        JournalCall("IOConfigDialog", "UpdateIOToolbar");
        io->UpdateIOToolbar();
    }
    CheckViewMenuItems();
}

// Adds the tools from left to right: the workspace tool for higher user modes, the main table,
// then the output tools behind a separator. Each handler is bound to the new toolbar, so the
// bindings go with it at the next rebuild and do not pile up.
void TavorinStudio::AddToolbarTools(const wxSize& imageSize)
{
    const auto add = [this, &imageSize](const ToolSpec& spec) {
        const int id = AddKeyedTool(m_toolbar, m_toolIds, spec.key, spec.label,
                                    GetBitmapBundle(spec.image, imageSize, false), spec.tooltip, spec.kind);
        m_toolbar->Bind(wxEVT_MENU, spec.handler, this, id);
        // The arrow part sends its own event. One handler serves all drop-down tools and can tell
        // them apart by id.
        if (spec.dropDown) {
            m_toolbar->SetToolDropDown(id, true);
            m_toolbar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &TavorinStudio::OnToolbarDropDown, this, id);
        }
        if (spec.separatorAfter) {
            m_toolbar->AddSeparator();
        }
    };
    if (m_userMode > 1) {
        add(kWorkspaceTool);
    }
    for (const ToolSpec& spec : kMainTools) {
        add(spec);
    }
    if (m_settings.toolbarShowIOButtons) {
        m_toolbar->AddSeparator();
        for (const ToolSpec& spec : kOutputTools) {
            add(spec);
        }
    }
}

// Brings the View menu into line with the stored settings. InitToolbar ends with this, so the
// check marks also fit when a setting was changed from elsewhere.
void TavorinStudio::CheckViewMenuItems()
{
    MenuCheckSubItem("View", "menu_view_toolbox", "menu_view_check_zoom", m_settings.toolboxShowZoom);
    MenuCheckSubItem("View", "menu_view_toolbox", "menu_view_check_log_legend", m_settings.toolboxShowLegendAndLog);
    MenuCheckSubItem("View", "menu_view_toolbox", "menu_view_check_rtc", m_settings.toolboxShowRTC);
    MenuCheckSubItem("View", "menu_view_toolbar", IconSizeItem(m_settings.toolbarBitmapSize), true);
    MenuCheckSubItem("View", "menu_view_toolbar", "menu_view_icon_text", m_settings.toolbarIconText);
    MenuCheckSubItem("View", "menu_view_toolbar", "menu_view_icon_showIO", m_settings.toolbarShowIOButtons);
    MenuCheckSubItem("View", "", "menu_view_show", m_settings.visualizeData);
}

// Takes away an existing full-screen toolbar and builds a new one if the window is in full screen.
// The same call thus serves entering, leaving and a rebuild with other icon settings.
void TavorinStudio::AddFullScreenToolbarButton()
{
    if (!m_auiManager) {
        return;
    }
    bool changed = false;
    if (m_fullScreenToolbar != nullptr) {
        m_auiManager->DetachPane(m_fullScreenToolbar);
        m_fullScreenToolbar->Destroy();
        m_fullScreenToolbar = nullptr;
        // Without this, GetAppliedToolLook would still report a look for a tool that is gone.
        m_appliedLooks.erase(TOOL_EXIT_FULL_SCREEN);
        changed = true;
    }
    if (IsFullScreen()) {
        m_fullScreenToolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                               m_settings.toolbarIconText ? wxAUI_TB_TEXT : 0);
        m_fullScreenToolbar->SetArtProvider(new MyToolBarArtProvider);
        // A toolbar that is not docked still gets an image of a usable size.
        const int edge = std::max<int>(static_cast<int>(m_settings.toolbarBitmapSize), kSmallestDockedIcon);
        const ToolLook look{"application-exit-4", true, "Exit Full Screen", wxEmptyString, false};
        const int id = AddKeyedTool(m_fullScreenToolbar, m_toolIds, TOOL_EXIT_FULL_SCREEN, look.label,
                                    GetBitmapBundle(look.image, wxSize(edge, edge), false), look.tooltip,
                                    wxITEM_NORMAL);
        m_fullScreenToolbar->Bind(wxEVT_MENU, &TavorinStudio::OnFullScreen, this, id);
        m_fullScreenToolbar->Realize();
        m_appliedLooks[TOOL_EXIT_FULL_SCREEN] = look;
        if (m_settings.toolbarBitmapSize >= kSmallestDockedIcon) {
            // The display number is wxNOT_FOUND when the window lies on no display; display 0 is
            // used then, since a negative number cannot be converted.
            const int display = wxDisplay::GetFromWindow(this);
            const int displayWidth =
                wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetGeometry().GetWidth();
            // Puts the toolbar at the right edge: on a display 1920 wide, a toolbar of 120 gets
            // position 1800. Its width is known here because Realize has already run.
            m_auiManager->AddPane(m_fullScreenToolbar, TopToolbarPane("tb2").Position(
                                                           displayWidth - m_fullScreenToolbar->GetSize().GetWidth()));
        } else {
            m_fullScreenToolbar->Hide();
        }
        changed = true;
    }
    // Skipped when there was no toolbar before and none is needed now, which saves a new layout of
    // the frame.
    if (changed) {
        m_auiManager->Update();
    }
}

// Handles the size choices and the icon text switch of the View menu together. Both values start
// from the settings, so an item changes one and leaves the other alone.
void TavorinStudio::OnToolbarIconSize(wxCommandEvent& event)
{
    unsigned size = m_settings.toolbarBitmapSize;
    bool text = m_settings.toolbarIconText;
    const int id = event.GetId();
    if (id == XRCID("menu_view_icon_hide")) {
        size = 0;
    } else if (id == XRCID("menu_view_icon_small")) {
        size = 24;
    } else if (id == XRCID("menu_view_icon_medium")) {
        size = 32;
    } else if (id == XRCID("menu_view_icon_large")) {
        size = 48;
    } else if (id == XRCID("menu_view_icon_text")) {
        text = event.GetInt() != 0;
    }
    // Choosing the size already in use must not tear down and rebuild the toolbars.
    if (size == m_settings.toolbarBitmapSize && text == m_settings.toolbarIconText) {
        return;
    }
    // Stored before InitToolbar, which reads both from the settings. The other windows' toolbars
    // are rebuilt after it.
    m_settings.toolbarBitmapSize = size;
    m_settings.toolbarIconText = text;
    InitToolbar();
    if (const std::shared_ptr<ProjectManagerDialog>& projects = GetProjectManager(false)) {
        JournalCall("ProjectManagerDialog", "InitToolbar");
        projects->InitToolbar();
    }
    if (const std::shared_ptr<IOConfigDialog>& io = GetIOConfigDialog(false)) {
        JournalCall("IOConfigDialog", "InitToolbar");
        io->InitToolbar();
    }
    if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true)) {
        JournalCall("LoggingDialog", "InitToolbar");
        logging->InitToolbar();
    }
}

void TavorinStudio::OnToolbarToggleIOButtons(wxCommandEvent&)
{
    // The stored value is flipped without looking at the event; InitToolbar then sets the menu's
    // check mark from it.
    m_settings.toolbarShowIOButtons = !m_settings.toolbarShowIOButtons;
    InitToolbar();
}

// ---- State-dependent tools ----

ToolStateInput TavorinStudio::GatherToolStateInput()
{
    // Collects in one structure what the state of the tools depends on, for DecideToolStates.
    // Where a dialog does not exist, its fields keep their initial values and loggingDialog or
    // replayDialog is not set.
    ToolStateInput input;
    input.selection = m_serial;
    const auto state = m_settings.portStates.find(m_serial);
    // A selection without a stored state, such as an empty one, counts as not connected.
    input.portState = state != m_settings.portStates.end() ? state->second : PORT_NOT_CONNECTED;
    if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(false)) {
        input.loggingDialog = true;
        input.logging = logging->IsLogging(m_serial);
        input.loggingTimerEnabled = logging->IsLoggingTimerEnabled(m_serial);
    }
    if (const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(false)) {
        input.replayDialog = true;
        input.replayLogFile = replay->GetLogFile();
        input.replayStarted = replay->IsStarted();
        input.replayPaused = replay->IsPaused();
    }
    input.useLoggingTimer = m_settings.loggingUseTimer;
    input.visualizeData = m_settings.visualizeData;
    input.showIOButtons = m_settings.toolbarShowIOButtons;
    input.someNodeHidden = AnyNodeHidden();
    input.outputHighEntries = m_outputHighMenu && m_outputHighMenu->GetMenuItemCount() > 0;
    input.outputLowEntries = m_outputLowMenu && m_outputLowMenu->GetMenuItemCount() > 0;
    return input;
}

// Brings one tool of the main toolbar to the wanted look, touching the image only when needed.
// With labelled unset, label, tooltip and pressed state are left alone. The look is remembered for
// the next comparison.
void TavorinStudio::ApplyToolLook(unsigned key, const ToolLook& look, bool labelled)
{
    const int id = GetToolId(key);
    // A key can have an id and still no tool, as the output tools do once they are switched off;
    // the call then changes nothing.
    wxAuiToolBarItem* tool = id != wxID_NONE ? m_toolbar->FindTool(id) : nullptr;
    if (tool == nullptr) {
        return;
    }
    // Only a changed image is fetched again: this runs after nearly every event.
    const auto applied = m_appliedLooks.find(key);
    // The enabled state is compared too, since the call below sets it along with the image. A
    // changed label alone does not fetch the image again.
    if (applied == m_appliedLooks.end() || applied->second.image != look.image ||
        applied->second.enabled != look.enabled) {
        // With hidden icons the stored size is 0, which would ask for an image without extent.
        const int edge = m_settings.toolbarBitmapSize == 0 ? 16 : static_cast<int>(m_settings.toolbarBitmapSize);
        ToolbarEnableTool(id, look.enabled, look.image, wxSize(edge, edge));
    }
    if (labelled) {
        tool->SetLabel(look.label);
        tool->SetShortHelp(look.tooltip);
        // Only a check tool has a pressed state to set.
        if (tool->GetKind() == wxITEM_CHECK) {
            m_toolbar->ToggleTool(id, look.toggled);
        }
    }
    m_appliedLooks[key] = look;
}

// Works out the states from the present situation and applies them to the toolbar, the logging
// menu and the connect menu. It compares before it changes, so repeated calls with nothing new
// cost little. Before the first toolbar is built it returns at once.
void TavorinStudio::UpdateToggleButtons()
{
    if (m_toolIds.empty() || m_toolbar == nullptr) {
        return;
    }
    const ToolStates states = DecideToolStates(GatherToolStateInput());
    ApplyToolLook(TOOL_CONNECT, states.connect, true);
    ApplyToolLook(TOOL_RECORD, states.record, true);
    ApplyToolLook(TOOL_PAUSE, states.pause, true);
    ApplyToolLook(TOOL_SHOW, states.show, true);
    // The output states are optional: without a value, the tool keeps its present look.
    if (states.outputHigh) {
        ApplyToolLook(TOOL_OUTPUT_HIGH, *states.outputHigh, false);
    }
    if (states.outputLow) {
        ApplyToolLook(TOOL_OUTPUT_LOW, *states.outputLow, false);
    }
    // This tests whether a decision was made at all; the decision itself is the dereferenced value
    // below. A value of false therefore still enters the block and disables the timer choices.
    if (states.loggingTimerEntries && m_loggingMenu) {
        for (size_t position = kFirstTimerEntry; position < m_loggingMenu->GetMenuItemCount(); ++position) {
            wxMenuItem* item = m_loggingMenu->FindItemByPosition(position);
            if (item->IsEnabled() != *states.loggingTimerEntries) {
                item->Enable(*states.loggingTimerEntries);
            }
        }
    }
    m_toolbar->Refresh();

    if (!m_connectMenu) {
        return;
    }
    // Skips Connect, Available and the separator, which InitDropdownMenus put at positions 0 to 2.
    for (size_t position = 3; position < m_connectMenu->GetMenuItemCount(); ++position) {
        wxMenuItem* item = m_connectMenu->FindItemByPosition(position);
        const auto entry = m_connectEntries.find(item->GetId());
        // Items that are not in the connection table have no state to show.
        if (entry == m_connectEntries.end()) {
            continue;
        }
        // Only a prefix that no longer fits is rewritten: labels are long
        // and the menu may hold many entries.
        const bool open = IsConnectionOpen(entry->second.connection);
        const wxString shown = item->GetItemLabel();
        // The first character tells whether the open prefix is there. An open connection without
        // it and a closed one with it are rewritten; the two fitting cases are left alone. An
        // empty label is caught first, as it has no first character.
        if (shown.empty() || (shown[0] == OpenConnectionPrefix()[0]) != open) {
            // The label text comes back without mnemonic marks, so ampersands in a connection name
            // are escaped again; otherwise the menu would take them for marks and not show them.
            item->SetItemLabel(wxControl::EscapeMnemonics(WithConnectionPrefix(item->GetItemLabelText(), open)));
        }
    }
}
