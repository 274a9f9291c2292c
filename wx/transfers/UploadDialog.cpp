/*
 * Sends a local file to a node's flash through the GUI library and shows how the transfer goes. A
 * start checks the typed names, stores them in the configuration and hands them to the library;
 * later reports arrive in OnProgressUpdate, which logs them and moves the gauge. No busy flag is
 * kept: UpdateGUI asks the library for the active uploads each time, so it has to run after
 * whatever may change them. The node choice and m_nodeIDs must match index by index, because
 * GetDestID translates one into the other. m_stopped links a reported stop to the abort that may
 * follow it.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/transfers/UploadDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/GuiLibrary.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/DownloadRules.h"

namespace {

// GetDestID returns this when no node is selected, and a start is then refused.
constexpr unsigned kUploadNoNode = 0xFFFF;
constexpr std::size_t kShortBaseLength = 8;
constexpr std::size_t kShortExtensionLength = 3;

template <class Control>
Control* FindUploadControl(const wxWindow* parent, const char* name)
{
    // The cast gives null both for a missing window and for one of another class, so the pointers
    // are tested before use.
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

bool Contains(const std::vector<std::wstring>& names, const wxString& name)
{
    // The comparison is exact; names that differ only in case count as different.
    return std::find(names.begin(), names.end(), name.ToStdWstring()) != names.end();
}

}  // namespace

// Accepts up to eight characters, then optionally a stop and up to three more: "LOG.CSV" passes,
// "MEASUREMENT.CSV" fails with a base of 11. An empty name passes too, so OnButtonUploadStart
// turns it away beforehand.
bool IsShortFlashName(const wxString& name)
{
    int stops = 0;
    for (const wxUniChar character : name) {
        const auto code = static_cast<unsigned long>(character.GetValue());
        if (code < 32 || code > 127 || code == ' ') {
            return false;
        }
        stops += code == '.' ? 1 : 0;
    }
    const int firstStop = name.Find('.');
    const std::size_t baseLength = firstStop == wxNOT_FOUND ? name.length() : static_cast<std::size_t>(firstStop);
    // The 1 is the stop itself: "LOG.CSV" gives 7 - 3 - 1 = 3. "A.B.C" also gives 3, counted from
    // the first stop, and is rejected only by the number of stops.
    const std::size_t extensionLength = firstStop == wxNOT_FOUND ? 0 : name.length() - baseLength - 1;
    return stops <= 1 && baseLength <= kShortBaseLength && extensionLength <= kShortExtensionLength;
}

UploadDialog::UploadDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    TavorinStudio::LoadDialog(this, mainFrame, "Upload");
    if (GetParent() == nullptr) {
        // Without its layout the dialog still exists as a window, empty.
        Create(mainFrame, wxID_ANY, "Upload");
    }
    m_node = FindUploadControl<wxChoice>(this, "flash_upload_node");
    m_flashName = FindUploadControl<wxTextCtrl>(this, "flash_upload_flashname");
    m_source = FindUploadControl<wxTextCtrl>(this, "flash_upload_file_source");
    m_fileButton = FindUploadControl<wxButton>(this, "flash_upload_file_button");
    m_start = FindUploadControl<wxButton>(this, "flash_upload_start");
    m_stop = FindUploadControl<wxButton>(this, "flash_upload_stop");
    m_progress = FindUploadControl<wxGauge>(this, "flash_upload_progress");
    // Without these three controls the constructor ends before binding a handler. The other
    // controls may be null, and the methods that need them test for it.
    if (m_flashName == nullptr || m_source == nullptr || m_progress == nullptr) {
        ReportUnavailable("Constructor");
        return;
    }
    FitOnFirstShow(*this, FirstFit::FitAsMinimum);
    Bind(wxEVT_CLOSE_WINDOW, &UploadDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &UploadDialog::OnButtonClose, this, XRCID("flash_upload_close"));
    Bind(wxEVT_BUTTON, &UploadDialog::OnButtonUploadStart, this, XRCID("flash_upload_start"));
    Bind(wxEVT_BUTTON, &UploadDialog::OnButtonUploadStop, this, XRCID("flash_upload_stop"));
    Bind(wxEVT_BUTTON, &UploadDialog::OnButtonUploadDest, this, XRCID("flash_upload_file_button"));

    const TavorinStudioConfig& settings = mainFrame->GetConfig();
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_flashName->ChangeValue(settings.uploadFlashfile);
    m_source->ChangeValue(settings.uploadSourcefile);
    m_progress->SetValue(0);
}

UploadDialog::~UploadDialog() = default;

// Logged at debug level only; the calling method then gives up quietly instead of using a null
// control.
void UploadDialog::ReportUnavailable(const char* operation) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("UploadDialog: ") + operation + " resource unavailable");
}

wxString UploadDialog::NodeLabel(unsigned node, const wxString& port) const
{
    return m_mainFrame->NodeToStr(node, port, 0);
}

// ---- What the main window calls ----

bool UploadDialog::IsUploadActive() const
{
    // An empty port lists the uploads of every connection and node.
    return !GetGuiLibrary().UploadFlashGetActive(std::wstring(), 0).empty();
}

void UploadDialog::OnSerialUpdate(const wxString& port, bool, bool, bool)
{
    // The choice lists nodes of the selected connection, so news of other ports is ignored.
    if (port == m_mainFrame->GetSerial()) {
        UpdateNodeID(-1);
    }
}

void UploadDialog::OnNodeUpdate(const wxString& connection, int addressingID, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), connection, addressingID, removed);
}

unsigned UploadDialog::GetDestID() const
{
    if (m_node == nullptr) {
        ReportUnavailable("GetDestID");
        return kUploadNoNode;
    }
    const int selection = m_node->GetSelection();
    // The selection is -1 when nothing is chosen. The upper bound guards the access should the
    // choice hold more entries than m_nodeIDs.
    if (selection < 0 || static_cast<std::size_t>(selection) >= m_nodeIDs.size()) {
        return kUploadNoNode;
    }
    return m_nodeIDs[static_cast<std::size_t>(selection)];
}

void UploadDialog::UpdateNodeID(int node)
{
    if (m_node == nullptr) {
        ReportUnavailable("UpdateNodeID");
        return;
    }
    // The choice and m_nodeIDs are passed together because they have to be refilled in step.
    m_mainFrame->UpdateNodeList(m_node, m_nodeIDs, node, wxString());
    UpdateGUI();
}

void UploadDialog::RemoveNodeID(unsigned node)
{
    if (m_node == nullptr) {
        ReportUnavailable("RemoveNodeID");
        return;
    }
    const auto found = std::find(m_nodeIDs.begin(), m_nodeIDs.end(), node);
    if (found != m_nodeIDs.end()) {
        // Both lists lose the same index: removing 7 from {3, 7, 9} deletes entry 1 and leaves {3,
        // 9}. The index has to be taken before the erase, which invalidates the iterator.
        m_node->Delete(static_cast<unsigned>(found - m_nodeIDs.begin()));
        m_nodeIDs.erase(found);
    }
}

void UploadDialog::UpdateGUI()
{
    if (m_node == nullptr || m_flashName == nullptr || m_fileButton == nullptr || m_start == nullptr ||
        m_stop == nullptr) {
        ReportUnavailable("UpdateGUI");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned dest = GetDestID();
    const auto& states = m_mainFrame->GetConfig().portStates;
    const auto state = states.find(port);
    const bool notOpen = port.empty() || state == states.end() || state->second != PORT_OPEN;
    const bool empty = m_node->GetCount() == 0;
    // Busy refers to the selected node on this port; an upload to another node does not lock these
    // controls.
    const bool busy = !GetGuiLibrary().UploadFlashGetActive(port.ToStdWstring(), dest).empty();
    // While the node is busy the choice is locked, so the user cannot move away from the node that
    // Stop refers to.
    m_node->Enable(!(dest == kUploadNoNode || notOpen || empty) && !busy);
    m_flashName->Enable(!busy);
    m_fileButton->Enable(!busy);
    m_start->Enable(!busy);
    m_stop->Enable(busy);
}

// ---- Handlers ----

void UploadDialog::OnClose(wxCloseEvent&) { Show(false); }

// Closing only hides the window; a running upload is not stopped.
void UploadDialog::OnButtonClose(wxCommandEvent&) { Show(false); }

// All checks come before the first change, so a rejected start leaves the stored names and the
// gauge as they were. Missing input ends it silently, while a name of the wrong form is logged.
void UploadDialog::OnButtonUploadStart(wxCommandEvent&)
{
    if (m_flashName == nullptr || m_source == nullptr || m_progress == nullptr) {
        ReportUnavailable("OnButtonUploadStart");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned dest = GetDestID();
    if (port.empty() || dest == kUploadNoNode) {
        return;
    }
    const wxString name = m_flashName->GetValue();
    const wxString source = m_source->GetValue();
    if (name.empty() || source.empty()) {
        return;
    }
    if (!IsShortFlashName(name)) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Invalid flash name, use 8.3 (short name) format.");
        return;
    }
    // The same name is already on its way to this node, so a second press does nothing.
    if (Contains(GetGuiLibrary().UploadFlashGetActive(port.ToStdWstring(), dest), name)) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // The name is stored before the library is called because OnButtonUploadStop reads it from
    // here. It stays stored even if the library refuses.
    settings.uploadFlashfile = name;
    settings.uploadSourcefile = source;
    m_progress->SetValue(0);
    if (!GetGuiLibrary().UploadFlashStart(port.ToStdWstring(), dest, name.ToStdWstring(), source.ToStdWstring())) {
        // The node's queue holds one transfer of a name, whatever its kind;
        // otherwise the library says why it refused, if it knows.
        const bool downloading = Contains(GetGuiLibrary().DownloadFlashGetActive(port.ToStdWstring(), dest), name);
        const wxString reason = downloading ? wxString("that name is being downloaded")
                                            : GetGuiLibrary().FlashTransferRefusal(port.ToStdWstring(), dest);
        // The reason is appended after a colon; without one the sentence ends right after the
        // node.
        m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("Error starting upload of '%s' on %s%s.", name,
                                                             NodeLabel(dest, port),
                                                             reason.empty() ? wxString() : ": " + reason));
    }
    // Runs after success and refusal alike, as the library's list decides which button is usable.
    UpdateGUI();
}

void UploadDialog::OnButtonUploadStop(wxCommandEvent&)
{
    const wxString port = m_mainFrame->GetSerial();
    const unsigned dest = GetDestID();
    // The last name started, whatever the field shows now.
    const wxString name = m_mainFrame->GetConfig().uploadFlashfile;
    // A refused stop is only logged; the buttons then follow what the library still reports as
    // active.
    if (!GetGuiLibrary().UploadFlashStop(port.ToStdWstring(), dest, name.ToStdWstring())) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("Error stopping upload of '%s' on %s.", name,
                                                             NodeLabel(dest, port)));
    }
    UpdateGUI();
}

void UploadDialog::OnButtonUploadDest(wxCommandEvent&)
{
    if (m_source == nullptr) {
        ReportUnavailable("OnButtonUploadDest");
        return;
    }
    // The file dialog opens at the current source's folder and name. Cancelling leaves the field
    // and the setting unchanged.
    const wxFileName file(m_source->GetValue());
    wxFileDialog dialog(this, "Open file...", file.GetPath(), file.GetFullName(), "All Files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    SetFilterIndexFromName(dialog, file.GetFullName());
    if (dialog.ShowModal() == wxID_OK) {
        wxFileName chosen(dialog.GetPath());
        // A relative path would depend on the working directory at the time of use, so the full
        // path is stored.
        chosen.MakeAbsolute();
        TavorinStudioConfig& settings = m_mainFrame->GetConfig();
        settings.uploadSourcefile = chosen.GetFullPath();
        m_source->ChangeValue(settings.uploadSourcefile);
    }
    UpdateGUI();
}

// ---- Progress ----

void UploadDialog::OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text)
{
    if (m_progress == nullptr) {
        ReportUnavailable("OnProgressUpdate");
        return;
    }
    // The state selects the branch below, the file identifies the transfer, and the detail fills
    // in the messages.
    download_rules::ProgressText split = download_rules::SplitProgress(text);
    // A bare "Finished" thus becomes both state and detail, and passes the test for an empty
    // detail that follows.
    if (!text.Contains(":")) {
        // Every part before or after a colon that is not there is the whole text.
        split.state = text;
        split.detail = text;
    }
    // A report without detail is dropped altogether, including its percentage.
    if (split.detail.empty()) {
        return;
    }
    // The file goes to the node from the local file.
    const wxString label = NodeLabel(node, port);
    // Port, node and file together form the key, so stopping one upload does not hide the abort of
    // another.
    const auto upload = std::make_tuple(port, node, split.file);
    // The tests look at the beginning only, as more words may follow, and the first match wins.
    if (split.state.StartsWith("Starting")) {
        // A mark left from an earlier stop has to go, or an abort of this new upload would pass
        // unlogged.
        m_stopped.erase(upload);
        m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Uploading '%s' to %s from '%s'...", split.file, label,
                                                            split.detail));
        UpdateGUI();
    } else if (split.state.StartsWith("Error")) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR,
                            wxString::Format("Error uploading '%s' to %s: %s", split.file, label, split.state));
        UpdateGUI();
    } else if (split.state.StartsWith("Stopped")) {
        // Remembered for the "Aborted" report that may follow, which then writes no error.
        m_stopped.insert(upload);
        m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Uploading '%s' to %s stopped.", split.file, label));
    } else if (split.state.StartsWith("A partial copy")) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING,
                            wxString::Format("Uploading '%s' to %s: %s", split.file, label, split.state));
    } else if (split.state.StartsWith("Finished")) {
        m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Uploading '%s' to %s from '%s' finished.", split.file,
                                                            label, split.detail));
        UpdateGUI();
    } else if (split.state.StartsWith("Aborted")) {
        // A stop has said so already; only an end the user did not ask for is an error.
        if (m_stopped.erase(upload) == 0) {
            // Reached only if no mark was found; otherwise the erase in the condition has already
            // used it up.
            m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("Uploading '%s' to %s aborted.", split.file, label));
        }
        UpdateGUI();
    }
    // A percentage of -1 leaves the gauge where it is. With a range of 100, a value of 104 is
    // shown as 100 and -5 as 0.
    if (percent != -1) {
        // The figure comes from the node's transfer; the gauge refuses values off its scale.
        m_progress->SetValue(std::clamp(percent, 0, m_progress->GetRange()));
    }
}
