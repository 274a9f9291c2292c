// The download dialog's shell: construction, showing and closing, the info
// bar, the node choice, connection and node updates, and the rules that
// enable the controls.
#include "wx/app/FirstShowFit.h"
#include "wx/transfers/DownloadDialog.h"

#include <algorithm>
#include <array>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/DownloadRules.h"

namespace {

// Builds the dialog around controls looked up by name in a loaded layout, and keeps them in step
// with the main window's selected connection and the chosen node. A change of connection or a
// refresh goes through UpdateNodeID or OnRefreshNode to OnNodeSelect, which redraws the view and
// asks the node. m_nodeIds runs parallel to the entries of the node choice, and m_flashInfo holds
// one record per connection and node. UpdateDownloadGUIItems gathers the present facts, lets
// DecideControls judge them and applies the answer. OnNodeSelect does nothing until the
// constructor has run to its end.
constexpr int kDownloadHideId = 5001;
// Stands for "no node" in GetDestID and for "all nodes" when handed to OnButtonGetAll. The list
// half of the dialog tests for the same value under its own constant, so the two must stay equal.
constexpr unsigned kDownloadNoNode = 0xFFFF;

struct DownloadHelpText {
    const char* control;
    const char* text;
};

// The size must match the number of entries: a larger one would leave null names and texts at the
// end, which InitializeTooltips would then use. A name that the layout lacks costs the dialog
// every tooltip, not just its own.
const std::array<DownloadHelpText, 12> kDownloadHelpTexts{{
    {"import_down_node", "Select the node to show its flash files."},
    {"import_down_refresh", "Refresh the node list and request available files."},
    {"import_down_convert_settings", "Open the 'Export Logfiles' window"},
    {"import_down_format", "Format the node's internal flash, removing all logfiles."},
    {"import_down_list", "Select the file to download."},
    {"import_down_dest_textbox",
     "Provide a filename for the downloaded file.\nUse '{no}' (or '%d') to automatically use the number of the "
     "flash file.\nUse '{date}' (or '%c') to automatically use the creation date of the flash file.\nUse "
     "'{name}' (or '%s') to automatically use the filename of the flash file.\nUse '{id}' (or '%i') to "
     "automatically use the node ID."},
    {"import_down_dest_button", "Browse the filesystem."},
    {"import_down_exist_behaviour",
     "Select how to proceed when the filename is in use:\n - overwrite the file\n - add a number (_x) at the end of "
     "the filename\n - put the current local date and time in front of the filename\n - put the current UTC date "
     "and time in front of the filename"},
    {"import_down_convert_after_dl", "Export the file after downloading."},
    {"import_down_use_date", "Use the creation date of the flash file as the creation date of the downloaded (and "
                             "exported) file."},
    {"import_down_start", "Start downloading the selected file."},
    {"import_down_stop", "Stop downloading the selected file."},
}};

// Null comes back both for a missing control and for one of another class, so callers need a
// single test.
template <class Control>
Control* FindDownloadControl(const wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

}  // namespace

// Leaves early when a needed control is missing. The dialog then has no handlers and no info bar,
// and m_constructing stays true, which keeps OnNodeSelect from working on the incomplete window.
DownloadDialog::DownloadDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame), m_listRequestTimer(this)
{
    {
        // Holds back the dialog's events while the layout loads. The inner scope ends the block
        // before the handlers are bound.
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, "Download");
    }
    if (GetParent() == nullptr) {
        // Without its layout the dialog still exists as a window, empty.
        Create(mainFrame, wxID_ANY, "Download");
    }
    TavorinStudioConfig& settings = mainFrame->GetConfig();
    auto* placeholder = FindDownloadControl<wxStaticText>(
        this, settings.infobarOnTop ? "import_infobar_placeholder_top" : "import_infobar_placeholder_bottom");
    auto* destination = FindDownloadControl<wxTextCtrl>(this, "import_down_dest_textbox");
    auto* list = GetFileList();
    auto* exist = FindDownloadControl<wxChoice>(this, "import_down_exist_behaviour");
    auto* convert = FindDownloadControl<wxCheckBox>(this, "import_down_convert_after_dl");
    auto* useDate = FindDownloadControl<wxCheckBox>(this, "import_down_use_date");
    auto* refresh = FindDownloadControl<wxBitmapButton>(this, "import_down_refresh");
    auto* exportSettings = FindDownloadControl<wxBitmapButton>(this, "import_down_convert_settings");
    // Tested before the first Bind, because the code below and LoadDownloadSettings use these
    // pointers unchecked.
    if (placeholder == nullptr || destination == nullptr || list == nullptr || exist == nullptr ||
        convert == nullptr || useDate == nullptr || refresh == nullptr || exportSettings == nullptr) {
        ReportUnavailable("Constructor");
        return;
    }

    FitOnFirstShow(*this, FirstFit::FitAsMinimum);
    Bind(wxEVT_SHOW, &DownloadDialog::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &DownloadDialog::OnClose, this);
    // Bound by the timer's ID, so that ticks of other timers do not advance the request queue.
    Bind(wxEVT_TIMER, &DownloadDialog::OnListRequestTimer, this, m_listRequestTimer.GetId());
    Bind(wxEVT_BUTTON, &DownloadDialog::OnButtonClose, this, XRCID("import_button_close"));
    // Escape takes the same way as the close button, so the info bar is dismissed then too.
    SetEscapeId(XRCID("import_button_close"));
    Bind(wxEVT_BUTTON, &DownloadDialog::OnButtonDownloadStart, this, XRCID("import_down_start"));
    Bind(wxEVT_BUTTON, &DownloadDialog::OnButtonDownloadStop, this, XRCID("import_down_stop"));
    Bind(wxEVT_BUTTON, &DownloadDialog::OnButtonFormat, this, XRCID("import_down_format"));
    Bind(wxEVT_BUTTON, &DownloadDialog::OnRefreshNode, this, XRCID("import_down_refresh"));
    Bind(wxEVT_BUTTON, &DownloadDialog::OnButtonDownloadDest, this, XRCID("import_down_dest_button"));
    Bind(wxEVT_BUTTON, &DownloadDialog::OnButtonExportSettings, this, XRCID("import_down_convert_settings"));
    Bind(wxEVT_CHOICE, &DownloadDialog::OnNodeSelect, this, XRCID("import_down_node"));
    Bind(wxEVT_CHECKBOX, &DownloadDialog::OnCheckConvert, this, XRCID("import_down_convert_after_dl"));
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &DownloadDialog::OnDownloadListSelect, this);
    // Deselecting matters as much as selecting: the start and stop buttons depend on what is still
    // selected.
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, &DownloadDialog::OnDownloadListSelect, this);
    list->Bind(wxEVT_LIST_COL_CLICK, &DownloadDialog::OnColumnClicked, this);

    // The order must match DownloadColumn in the list code, which addresses the columns by index.
    for (const char* column : {"Name", "Size", "Created", "Progress", "Status"}) {
        list->AppendColumn(column, wxLIST_FORMAT_LEFT);
    }
    // Needs the columns in place, since it marks the sorted one in the header. On the empty list
    // it also sets m_listSortColumn, so later rows can be inserted straight at their sorted place.
    SortList();

    m_infoBar = new wxInfoBar(this, wxID_ANY);
    m_infoBar->AddButton(kDownloadHideId, "Hide");
    m_infoBar->Bind(wxEVT_BUTTON, &DownloadDialog::OnHideInfoBar, this, kDownloadHideId);
    m_infoBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    if (GetSizer() != nullptr) {
        // The last argument turns off the search in nested sizers, so the placeholder has to sit
        // directly in the dialog's own sizer.
        GetSizer()->Replace(placeholder, m_infoBar, false);
    }
    // Replace only swaps the sizer's entry; the old window remains a child and would still be
    // drawn.
    placeholder->Hide();

    LoadDownloadSettings();

    const wxSize refreshSize(24, 24);
    refresh->SetBitmap(TavorinStudio::GetBitmapBundle("view-refresh", refreshSize, false));
    refresh->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("view-refresh", refreshSize, true));
    refresh->SetBitmapPosition(wxLEFT);
    const wxSize exportSize(16, 16);
    exportSettings->SetBitmap(TavorinStudio::GetBitmapBundle("preferences-system-4", exportSize, false));
    exportSettings->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("preferences-system-4", exportSize, true));
    exportSettings->SetBitmapPosition(wxLEFT);

    InitializeTooltips();
    // From here on OnNodeSelect reacts. An earlier return never gets here.
    m_constructing = false;
}

// No tick may arrive while the dialog is torn down; requests still queued are dropped with it.
DownloadDialog::~DownloadDialog() { m_listRequestTimer.Stop(); }

// Expects the constructor to have found the controls, which are used here without a test. Meant to
// run once per dialog, since each call takes another entry out of the choice.
void DownloadDialog::LoadDownloadSettings()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    auto* exist = FindDownloadControl<wxChoice>(this, "import_down_exist_behaviour");
    // Appending to a log of another download is not offered.
    if (exist->GetCount() > 1) {
        exist->Delete(1);
    }
    TavorinStudio::SetExistSelection(exist, static_cast<tavorin::ExistBehaviour>(settings.downloadExists));
    FindDownloadControl<wxCheckBox>(this, "import_down_convert_after_dl")->SetValue(settings.downloadConvert);
    FindDownloadControl<wxCheckBox>(this, "import_down_use_date")->SetValue(settings.downloadUseFlashDate);
    // ChangeValue sets the text without raising a text event, unlike SetValue.
    FindDownloadControl<wxTextCtrl>(this, "import_down_dest_textbox")->ChangeValue(settings.downloadDest);
}

// Works in two passes, finding the controls first and setting the texts after, so the dialog gets
// either the full set of tooltips or none.
void DownloadDialog::InitializeTooltips()
{
    std::vector<wxWindow*> controls;
    for (const DownloadHelpText& help : kDownloadHelpTexts) {
        // The controls are collected in table order, so index i below means the same entry in both
        // containers.
        wxWindow* control = FindWindow(help.control);
        if (control == nullptr) {
            ReportUnavailable("InitializeTooltips");
            return;
        }
        controls.push_back(control);
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        controls[i]->SetToolTip(kDownloadHelpTexts[i].text);
    }
}

void DownloadDialog::ReportUnavailable(const char* handler, const char* prefix) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString::Format("%s: %s resource unavailable", prefix, handler));
}

wxListCtrl* DownloadDialog::GetFileList() const { return FindDownloadControl<wxListCtrl>(this, "import_down_list"); }

// Looking up creates: asking for 0xFFFF while no node is chosen also leaves a blank record under
// that key. References stay valid when other records are added, but not after this one is erased
// by RemoveNodeID, OnSerialUpdate or OnRefreshNode.
FlashInfo& DownloadDialog::Record(const wxString& connection, unsigned node) { return m_flashInfo[connection][node]; }

// Answers can come from nodes that are not in view. They update their record, and this test
// decides whether the controls are redrawn as well.
bool DownloadDialog::IsSelected(const wxString& port, unsigned node) const
{
    return port == m_mainFrame->GetSerial() && node == GetDestID();
}

// A connection without an entry in portStates counts as not connected, as does an empty selection.
bool DownloadDialog::Connected() const
{
    const wxString port = m_mainFrame->GetSerial();
    const auto& states = m_mainFrame->GetConfig().portStates;
    const auto found = states.find(port);
    return !port.empty() && found != states.end() && found->second == PORT_OPEN;
}

std::vector<wxString> DownloadDialog::ActiveDownloads(const wxString& port, unsigned node) const
{
    std::vector<wxString> names;
    for (const std::wstring& name : GetGuiLibrary().DownloadFlashGetActive(port.ToStdWstring(), node)) {
        names.emplace_back(name);
    }
    return names;
}

std::vector<wxString> DownloadDialog::ActiveUploads(const wxString& port, unsigned node) const
{
    std::vector<wxString> names;
    for (const std::wstring& name : GetGuiLibrary().UploadFlashGetActive(port.ToStdWstring(), node)) {
        names.emplace_back(name);
    }
    return names;
}

// Guards the node's files: while this holds, the selection, the refresh button and the request
// queue put off their work on the file list.
bool DownloadDialog::TransfersRunning(const wxString& port, unsigned node) const
{
    return !ActiveDownloads(port, node).empty() || !ActiveUploads(port, node).empty();
}

// Asks with an empty connection and node 0 instead of the current choice, so the answer does not
// depend on the view.
bool DownloadDialog::IsDownloadActive() const { return !ActiveDownloads(wxString(), 0).empty(); }

// ---- Showing and closing ----

void DownloadDialog::OnShow(wxShowEvent& event)
{
    // Lets other handlers of the show event run too.
    event.Skip();
    if (!event.IsShown()) {
        return;
    }
    // The ID differs from the refresh button's on purpose: OnRefreshNode then keeps the stored
    // record, so files already known appear at once while the node is asked again.
    wxCommandEvent refresh(wxEVT_BUTTON, wxID_ANY);
    OnRefreshNode(refresh);
}

// The window is hidden and not destroyed, so records, queued requests and the timer carry on.
void DownloadDialog::OnClose(wxCloseEvent&)
{
    DismissInfoBar();
    Hide();
}

void DownloadDialog::OnButtonClose(wxCommandEvent&)
{
    DismissInfoBar();
    Hide();
}

void DownloadDialog::OnHideInfoBar(wxCommandEvent&)
{
    DismissInfoBar();
    // The dialog shrinks again by the room the bar took.
    Fit();
}

void DownloadDialog::DismissInfoBar()
{
    // Cleared even without a bar, so GetInfoBarText is empty whenever nothing is shown.
    m_infoText.clear();
    m_infoFlags = 0;
    if (m_infoBar != nullptr) {
        m_infoBar->Dismiss();
    }
}

void DownloadDialog::ShowInfoBar(wxString text, int flags)
{
    // Takes off one line break only: "a\n" becomes "a", while "\n" becomes empty and returns
    // below, leaving an earlier message in place.
    if (text.EndsWith("\n")) {
        text.RemoveLast();
    }
    if (text.empty() || m_infoBar == nullptr) {
        return;
    }
    m_infoText = text;
    m_infoFlags = flags;
    m_infoBar->ShowMessage(text, flags);
}

// ---- Node choice ----

unsigned DownloadDialog::GetDestID() const
{
    auto* choice = FindDownloadControl<wxChoice>(this, "import_down_node");
    const int selection = choice != nullptr ? choice->GetSelection() : wxNOT_FOUND;
    // Covers wxNOT_FOUND as well as an index past the IDs. With IDs {3, 7}, selection 1 gives 7,
    // while -1 or 2 gives 0xFFFF.
    if (selection < 0 || static_cast<size_t>(selection) >= m_nodeIds.size()) {
        return kDownloadNoNode;
    }
    return m_nodeIds[static_cast<size_t>(selection)];
}

// Brings the choice and m_nodeIds up to date together, since GetDestID uses the position in one as
// the index into the other.
void DownloadDialog::UpdateNodeID(int node)
{
    auto* choice = FindDownloadControl<wxChoice>(this, "import_down_node");
    if (choice == nullptr) {
        ReportUnavailable("UpdateNodeID");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    bool changed = false;
    // With no connection, or one whose name starts with "log:", the choice is emptied instead of
    // filled.
    if (!port.empty() && !port.StartsWith("log:")) {
        changed = m_mainFrame->UpdateNodeList(choice, m_nodeIds, node, wxString());
    } else {
        // Read before Clear, after which there would be no selection left to compare with.
        changed = choice->GetSelection() != wxNOT_FOUND;
        choice->Clear();
        m_nodeIds.clear();
    }
    choice->Enable(!m_nodeIds.empty());
    // Changing a choice from code raises no event, so the handler is called directly. A hidden
    // dialog skips this; OnShow catches up.
    if (changed && IsShown()) {
        wxCommandEvent select(wxEVT_CHOICE);
        OnNodeSelect(select);
    }
}

void DownloadDialog::RemoveNodeID(unsigned node)
{
    // Only the selected connection's record is dropped, even if the node is not in the choice.
    const auto connection = m_flashInfo.find(m_mainFrame->GetSerial());
    if (connection != m_flashInfo.end()) {
        connection->second.erase(node);
    }
    const auto found = std::find(m_nodeIds.begin(), m_nodeIds.end(), node);
    if (found == m_nodeIds.end()) {
        return;
    }
    if (auto* choice = FindDownloadControl<wxChoice>(this, "import_down_node")) {
        // One position serves both lists: for node 5 in {2, 5, 9} it is 1, and entry 1 leaves the
        // choice and the IDs alike.
        const auto position = static_cast<unsigned>(found - m_nodeIds.begin());
        if (position < choice->GetCount()) {
            choice->Delete(position);
        }
    }
    m_nodeIds.erase(found);
}

void DownloadDialog::OnSerialUpdate(const wxString& port, bool open, bool, bool stateChanged)
{
    // Closing forgets the nodes of that connection even when another one is selected, so stale
    // file lists do not return on reopening.
    if (!open && stateChanged) {
        m_flashInfo.erase(port);
    }
    if (port == m_mainFrame->GetSerial()) {
        UpdateNodeID(-1);
    }
}

void DownloadDialog::OnNodeUpdate(const wxString& connection, int addressingID, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), connection, addressingID, removed);
}

// Without a chosen node it has the nodes looked up again. With one, the button discards the stored
// record, so the list is built from fresh answers. Both ways end in OnNodeSelect.
void DownloadDialog::OnRefreshNode(wxCommandEvent& event)
{
    const unsigned node = GetDestID();
    if (node == kDownloadNoNode) {
        // Runs after the present event is finished, so the other dialog is not fetched in the
        // middle of showing this one.
        CallAfter([this] {
            const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
            if (sensors) {
                wxCommandEvent all(wxEVT_BUTTON);
                all.SetInt(static_cast<int>(kDownloadNoNode));
                JournalCall("SensorConfigDialog", "OnButtonGetAll", static_cast<int>(kDownloadNoNode));
                sensors->OnButtonGetAll(all);
            }
        });
        UpdateNodeID(-1);
    } else if (event.GetId() == XRCID("import_down_refresh") && !TransfersRunning(m_mainFrame->GetSerial(), node)) {
        // While a transfer runs the rows stay: the list is read again once it ended.
        const auto connection = m_flashInfo.find(m_mainFrame->GetSerial());
        if (connection != m_flashInfo.end()) {
            // OnNodeSelect below makes a new, blank record through Record.
            connection->second.erase(node);
        }
    }
    wxCommandEvent select(wxEVT_CHOICE);
    OnNodeSelect(select);
}

void DownloadDialog::OnDownloadListSelect(wxListEvent&) { UpdateDownloadGUIItems(); }

// ---- Control states ----

void DownloadDialog::UpdateDownloadGUIItems()
{
    // A single missing control leaves the whole set as it was, so the states never get applied in
    // part.
    const char* const names[] = {"import_down_node",
                                 "import_down_refresh",
                                 "import_down_format",
                                 "import_down_start",
                                 "import_down_stop",
                                 "import_down_dest_textbox",
                                 "import_down_dest_text",
                                 "import_down_dest_button",
                                 "import_down_exist_behaviour",
                                 "import_down_exist_behaviour_text",
                                 "import_down_use_date",
                                 "import_down_use_date_text",
                                 "import_down_convert_after_dl",
                                 "import_down_convert_after_dl_text",
                                 "import_down_list"};
    std::map<wxString, wxWindow*> controls;
    for (const char* name : names) {
        wxWindow* control = FindWindow(name);
        if (control == nullptr) {
            ReportUnavailable("UpdateDownloadGUIItems");
            return;
        }
        controls[name] = control;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    const FlashInfo& record = Record(port, node);
    const std::vector<wxString> selection = GetDownloadListSelection();
    const std::vector<wxString> active = ActiveDownloads(port, node);

    download_rules::ControlInput input;
    input.connected = Connected();
    input.nodeSelected = node != kDownloadNoNode;
    input.choiceHasEntries = !dynamic_cast<wxChoice*>(controls["import_down_node"])->IsEmpty();
    input.formatting = record.formatting;
    input.listTransferring = record.listRequested;
    // Uploads count as activity of the node, but the loop below compares the selected files with
    // downloads only.
    input.nodeHasActive = !active.empty() || !ActiveUploads(port, node).empty();
    input.selection = !selection.empty();
    for (const wxString& file : selection) {
        const bool running = std::find(active.begin(), active.end(), file) != active.end();
        // Both flags can be set at once: with a.log downloading and b.log not, selecting the two
        // gives anyActive and anyIdle.
        input.anyActive = input.anyActive || running;
        input.anyIdle = input.anyIdle || !running;
    }
    const download_rules::ControlStates states = download_rules::DecideControls(input);
    controls["import_down_node"]->Enable(states.nodeChoice);
    controls["import_down_refresh"]->Enable(states.refresh);
    controls["import_down_format"]->Enable(states.format);
    controls["import_down_start"]->Enable(states.start);
    controls["import_down_stop"]->Enable(states.stop);
    for (const char* name : {"import_down_dest_textbox", "import_down_dest_text", "import_down_dest_button",
                             "import_down_exist_behaviour", "import_down_exist_behaviour_text",
                             "import_down_use_date", "import_down_use_date_text"}) {
        controls[name]->Enable(states.destination);
    }
    controls["import_down_convert_after_dl"]->Enable(states.convert);
    controls["import_down_convert_after_dl_text"]->Enable(states.convert);
}
