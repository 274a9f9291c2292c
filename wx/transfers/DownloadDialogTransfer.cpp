// The download dialog's transfers: starting and stopping downloads of
// flash files into local logs, their progress, the destination settings,
// and formatting the node's flash.
#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data/DeviceInfo.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/files/ConvertDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/DownloadRules.h"
#include "wx/transfers/LoggingDialogRules.h"

namespace {

// Treated as no node: StartDownload turns it into an error message, while the two format methods
// return without a word.
constexpr unsigned kDownloadTransferNoNode = 0xFFFF;
// Zero-based columns of the file list; column 0 holds the file name that DownloadFindRow matches.
// Both values are also compared with the configured downloadSortCol, so a change to the column
// order has to reach all of these places.
constexpr int kDownloadProgressColumn = 3;
constexpr int kDownloadStatusColumn = 4;
// Both ids lie above wxID_HIGHEST, clear of the toolkit's stock ids, and below the block starting
// at 1700 that the popup entries use.
constexpr int kDownloadMenuFat16 = wxID_HIGHEST + 1601;
constexpr int kDownloadMenuFat32 = wxID_HIGHEST + 1602;

// Shows the entries as a popup and waits for the answer. The result is a zero-based index, or -1
// if the menu was dismissed: the second entry has id wxID_HIGHEST + 1701, which comes back as 1.
// The pick is returned rather than sent as a menu event, so the caller has to dispatch it.
int ToolkitDownloadMenu(wxWindow* parent, const std::vector<wxString>& entries, const wxPoint& position)
{
    wxMenu menu;
    for (size_t i = 0; i < entries.size(); ++i) {
        menu.Append(wxID_HIGHEST + 1700 + static_cast<int>(i), entries[i]);
    }
    const int picked = parent->GetPopupMenuSelectionFromUser(menu, position);
    return picked == wxID_NONE ? -1 : picked - (wxID_HIGHEST + 1700);
}

// The single slot for a replacement menu. It is built on first use, so calling it during static
// initialisation elsewhere is fine. An empty chooser means that the toolkit's own popup is used.
DownloadMenuChooser& CurrentDownloadMenuChooser()
{
    static DownloadMenuChooser chooser;
    return chooser;
}

// Searches for an exact match of the name and gives its row, or -1. Sorting moves rows, so a row
// number is looked up for each update and not kept.
long DownloadFindRow(wxListCtrl* list, const wxString& name)
{
    for (long row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetItemText(row, 0) == name) {
            return row;
        }
    }
    return -1;
}

}  // namespace

// Hands back the chooser that was installed before, so that a caller can put it back afterwards.
// Installing an empty one restores the toolkit popup.
DownloadMenuChooser SetDownloadMenuChooser(DownloadMenuChooser chooser)
{
    DownloadMenuChooser previous = std::move(CurrentDownloadMenuChooser());
    CurrentDownloadMenuChooser() = std::move(chooser);
    return previous;
}

// ---- Start and stop ----

void DownloadDialog::OnButtonDownloadStart(wxCommandEvent&)
{
    auto* destination = dynamic_cast<wxTextCtrl*>(FindWindow("import_down_dest_textbox"));
    auto* exist = dynamic_cast<wxChoice*>(FindWindow("import_down_exist_behaviour"));
    auto* useDate = dynamic_cast<wxCheckBox*>(FindWindow("import_down_use_date"));
    // StartDownload fetches the same three controls and uses them untested, so it relies on this
    // check having passed.
    if (destination == nullptr || exist == nullptr || useDate == nullptr) {
        ReportUnavailable("OnButtonDownloadStart");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    wxString uploading;
    for (const wxString& file : GetDownloadListSelection()) {
        // Read again for each file, so that every pass sees the state left by the starts before
        // it. A file that is already downloading is skipped without a message.
        const std::vector<wxString> active = ActiveDownloads(port, node);
        if (std::find(active.begin(), active.end(), file) != active.end()) {
            continue;
        }
        const std::vector<wxString> uploads = ActiveUploads(port, node);
        if (std::find(uploads.begin(), uploads.end(), file) != uploads.end()) {
            const wxString why = wxString::Format("'%s' is being uploaded to %s; download it when the upload has ended",
                                                  file, m_mainFrame->NodeToStr(node, port, 0));
            m_mainFrame->AddLog(LOGLEVEL_WARNING, why);
            uploading += why + "\n";
            continue;
        }
        // False means that the input was rejected and the error bar is up, so the remaining files
        // are not tried. A refusal by the library returns true and the loop goes on.
        if (!StartDownload(port, node, file)) {
            break;
        }
    }
    // Reached after an early break too. Text held in m_infoText goes in front of the upload
    // reasons, so that one bar carries both.
    if (!uploading.empty()) {
        // After the starts, which take down the bar of the file before them.
        ShowInfoBar(m_infoText.empty() ? uploading : m_infoText + "\n" + uploading, wxICON_WARNING);
    }
    UpdateDownloadGUIItems();
}

// Validates the input, stores the settings, expands the destination pattern for this file and asks
// the library to start. False is returned for rejected input only; an empty file and a library
// refusal both count as handled and return true.
bool DownloadDialog::StartDownload(const wxString& port, unsigned node, const wxString& file)
{
    auto* destination = dynamic_cast<wxTextCtrl*>(FindWindow("import_down_dest_textbox"));
    auto* exist = dynamic_cast<wxChoice*>(FindWindow("import_down_exist_behaviour"));
    auto* useDate = dynamic_cast<wxCheckBox*>(FindWindow("import_down_use_date"));
    DismissInfoBar();
    const wxString pattern = destination->GetValue();
    const logging_rules::NameCheck check =
        logging_rules::CheckFileName(pattern, wxGetCwd(), logging_rules::IsFolderWritable);
    // Problems are gathered in one string instead of returning at the first, so a bad name, a
    // missing node and an unknown file show up together.
    wxString errors = logging_rules::ValidationMessage(check, false, false);
    // wxNullColour puts back the default background, which clears the red left by an earlier
    // failed check.
    destination->SetBackgroundColour(check.Failed() ? wxColour(255, 0, 0) : wxNullColour);
    if (node == kDownloadTransferNoNode) {
        errors += "Invalid node ID.\n";
    }
    // The iterator and the item reference below point into this record's map, so the entry has to
    // stay in place until its size and creation time have been read.
    const FlashInfo& record = Record(port, node);
    const auto flashFile = record.files.find(file);
    if (file.empty() || flashFile == record.files.end()) {
        errors += "No flash file selected!\n";
    }
    Refresh();
    if (!errors.empty()) {
        ShowInfoBar(errors, wxICON_ERROR);
        return false;
    }

    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // Stored only once every check has passed, so a rejected pattern does not get into the
    // configuration from here.
    settings.downloadDest = pattern;
    settings.downloadExists = TavorinStudio::GetExistSelection(exist);
    settings.downloadUseFlashDate = useDate->IsChecked();

    const tavorin::FlashFileItem& item = flashFile->second.item;
    // Nothing is requested from the library for a file of size zero. The outcome goes through
    // OnProgressUpdate instead, where -1 leaves the percentage cell blank.
    if (item.filesize == 0) {
        OnProgressUpdate(port, node, -1, file + ":Empty file.");
        return true;
    }
    const tavorin::DeviceInfo device = m_mainFrame->GetDeviceInfo(port, node);
    // The pattern is expanded for each file from its name and creation time and from the node's
    // data, so one pattern can serve a selection of several files.
    download_rules::DestinationInput input;
    input.pattern = settings.downloadDest;
    input.flashName = file;
    input.exist = static_cast<int>(settings.downloadExists);
    input.hasExtendedInfo = item.hasExtendedInfo;
    input.createTime = item.createTime;
    input.nodeId = device.GetNodeID();
    input.gateway = device.IsGateway(true);
    const wxFileName target(download_rules::ExpandDestination(input));

    tavorin::LogWriterSettings writer;
    writer.fileSettings = tavorin::LogWriterFileSettings(
        true, target.GetFullPath().ToStdWstring(), static_cast<tavorin::ExistBehaviour>(settings.downloadExists),
        std::wstring(), tavorin::LOG_FILE_TVLOG);
    // Has to follow the assignment above, which replaces fileSettings as a whole.
    writer.fileSettings.useFlashCreateDate = settings.downloadUseFlashDate;
    const bool ok = GetGuiLibrary().DownloadFlashStart(port.ToStdWstring(), node, file.ToStdWstring(), writer);
    TAVORIN_LOG(1, L"StartDownload source=" << port.ToStdWstring() << L", addrID=" << node << L", file="
                                            << file.ToStdWstring() << L", success=" << (ok ? L"true" : L"false"));
    if (!ok) {
        // The reason is optional: with one, the log line ends in a colon and the reason, without
        // one it ends after the node name.
        const wxString reason = GetGuiLibrary().FlashTransferRefusal(port.ToStdWstring(), node);
        m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("Unable to start downloading '%s' from %s%s.", file,
                                                             m_mainFrame->NodeToStr(node, port, 0),
                                                             reason.empty() ? wxString() : ": " + reason));
    }
    return true;
}

void DownloadDialog::OnButtonDownloadStop(wxCommandEvent&)
{
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    const std::vector<wxString> active = ActiveDownloads(port, node);
    for (const wxString& file : GetDownloadListSelection()) {
        // The library stops any transfer of the name: an upload of it is none of this window's.
        if (std::find(active.begin(), active.end(), file) == active.end()) {
            continue;
        }
        // Only the request is made here. The row's status is left alone until a progress text
        // reaches OnProgressUpdate.
        const bool ok = GetGuiLibrary().DownloadFlashStop(port.ToStdWstring(), node, file.ToStdWstring());
        TAVORIN_LOG(1, L"AbortDownload source=" << port.ToStdWstring() << L", addrID=" << node << L", file="
                                                << file.ToStdWstring() << L", success=" << (ok ? L"true" : L"false"));
    }
    UpdateDownloadGUIItems();
}

void DownloadDialog::OnButtonDownloadDest(wxCommandEvent&)
{
    auto* destination = dynamic_cast<wxTextCtrl*>(FindWindow("import_down_dest_textbox"));
    if (destination == nullptr) {
        ReportUnavailable("OnButtonDownloadDest", "DownloadDialog");
        return;
    }
    const wxFileName file(destination->GetValue());
    wxFileDialog dialog(this, "Save as...", file.GetPath(), file.GetFullName(),
                        "Tavorin Log File (*.tvlog)|*.tvlog;*.TVLOG|All Files (*.*)|*.*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Done before the dialog opens, so that the preselected filter suits the current file name.
    SetFilterIndexFromName(dialog, file.GetFullName());
    if (dialog.ShowModal() == wxID_OK) {
        destination->SetValue(dialog.GetPath());
        // The chosen path replaces the one that may have been marked red; StartDownload checks it
        // anew.
        destination->SetBackgroundColour(wxNullColour);
    }
    Refresh();
    UpdateDownloadGUIItems();
}

void DownloadDialog::OnButtonExportSettings(wxCommandEvent& event) { m_mainFrame->OnLoggingConvert(event); }

void DownloadDialog::OnCheckConvert(wxCommandEvent& event)
{
    // Takes effect at once: OnProgressUpdate reads the setting when a download finishes, so
    // ticking the box during a transfer still counts for it.
    m_mainFrame->GetConfig().downloadConvert = event.IsChecked();
}

// ---- Progress ----

void DownloadDialog::OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text)
{
    const download_rules::ProgressText split = download_rules::SplitProgress(text);
    FlashInfo& record = Record(port, node);
    // Creates the entry if the name is unknown, so an update is recorded even before the file has
    // been listed.
    FlashItemInfo& file = record.files[split.file];
    bool changed = false;
    // With an unchanged state only the percentage moves. The log lines and the conversion below
    // therefore happen once per change of state, not once per percent.
    if (file.status == split.state) {
        file.progress = percent;
    } else {
        file.status = split.state;
        file.progress = percent;
        changed = true;
        const wxString nodeName = m_mainFrame->NodeToStr(node, port, 0);
        if (split.state.StartsWith("Starting")) {
            m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Downloading '%s' from %s to '%s'...", split.file,
                                                                nodeName, split.detail));
        } else if (split.state.StartsWith("Error")) {
            // For an error the state text itself carries the reason, whereas the starting and
            // finished messages take the target path from the detail.
            m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("Error downloading '%s' from %s: %s", split.file,
                                                                 nodeName, split.state));
        } else if (split.state.StartsWith("Finished")) {
            m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Downloading '%s' from %s to '%s' finished.",
                                                                split.file, nodeName, split.detail));
            if (m_mainFrame->GetConfig().downloadConvert && wxFileName::FileExists(split.detail)) {
                const wxString path = split.detail;
                // Postponed until this handler has returned to the event loop. The path is
                // captured by value because the split text is a local that is gone by then.
                CallAfter([this, path] {
                    const std::shared_ptr<ConvertDialog>& convert = m_mainFrame->GetConvertDialog(true);
                    if (convert) {
                        // The setting decides only whether the window is brought up; the
                        // conversion item is created either way.
                        if (m_mainFrame->GetConfig().autoOpenExportWindow) {
                            TavorinStudio::ShowOnTop(convert.get());
                        }
                        JournalCall("ConvertDialog", "CreateConvertItem", path, false);
                        convert->CreateConvertItem(path, false);
                    }
                });
            }
        } else if (split.state.StartsWith("Aborted")) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR,
                                wxString::Format("Downloading '%s' from %s aborted.", split.file, nodeName));
        }
    }

    // The record and the log are kept for every node, but the list shows just the selected one, so
    // updates for others end here.
    if (!IsSelected(port, node)) {
        return;
    }
    wxListCtrl* list = GetFileList();
    if (list == nullptr) {
        ReportUnavailable("OnProgressUpdate");
        return;
    }
    const long row = DownloadFindRow(list, split.file);
    if (row < 0) {
        return;
    }
    // 42 becomes "42%" and -1 becomes an empty cell.
    const wxString progressText = percent == -1 ? wxString() : wxString::Format("%d%%", percent);
    bool resort = false;
    const std::uint32_t sortColumn = m_mainFrame->GetConfig().downloadSortCol;
    // Cells are compared first, so a repeated value causes neither a redraw nor a sort.
    // m_listItems has to change along with the cell, before SortList runs.
    if (list->GetItemText(row, kDownloadProgressColumn) != progressText) {
        list->SetItem(row, kDownloadProgressColumn, progressText);
        WidenListColumn(kDownloadProgressColumn, progressText);
        m_listItems[split.file].progress = percent;
        // Sorted by column 3, a step from 41% to 42% asks for a new sort; sorted by name, it does
        // not.
        resort = sortColumn == kDownloadProgressColumn;
    }
    if (list->GetItemText(row, kDownloadStatusColumn) != split.state) {
        list->SetItem(row, kDownloadStatusColumn, split.state);
        WidenListColumn(kDownloadStatusColumn, split.state);
        m_listItems[split.file].hasStatus = !split.state.empty();
        // Keeps a request already made by the progress column.
        resort = resort || sortColumn == kDownloadStatusColumn;
    }
    // Only these two columns' keys change here; the other orders stay.
    if (resort) {
        SortList();
    }
    if (changed) {
        FillNodeStatus(record);
    }
}

// ---- Formatting ----

void DownloadDialog::OnButtonFormat(wxCommandEvent&)
{
    auto* button = dynamic_cast<wxButton*>(FindWindow("import_down_format"));
    if (button == nullptr) {
        ReportUnavailable("OnButtonFormat");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    if (port.empty() || node == kDownloadTransferNoNode) {
        return;
    }
    // The choice of file system is offered only in user modes above 1 and for a node with a
    // nonzero statusVersion. Everyone else goes straight to FAT32.
    if (m_mainFrame->GetUserMode() > 1 && Record(port, node).statusVersion != 0) {
        // The lower left corner of the button in client coordinates: a button at (10, 20) with
        // height 25 opens the menu at (10, 45).
        const wxPoint below = ScreenToClient(button->GetScreenPosition()) + wxPoint(0, button->GetSize().GetHeight());
        // Bound only while the menu is in use and removed below, so that handlers do not pile up
        // from click to click.
        Bind(wxEVT_MENU, &DownloadDialog::OnButtonFormat16, this, kDownloadMenuFat16);
        Bind(wxEVT_MENU, &DownloadDialog::OnButtonFormat32, this, kDownloadMenuFat32);
        const DownloadMenuChooser& chooser = CurrentDownloadMenuChooser();
        const std::vector<wxString> entries{"FAT16", "FAT32"};
        // A replacement chooser follows the same convention as the popup: 0 or 1 picks an entry,
        // and any other value means no choice.
        const int picked = chooser ? chooser(this, entries, below) : ToolkitDownloadMenu(this, entries, below);
        if (picked == 0 || picked == 1) {
            wxCommandEvent choice(wxEVT_MENU, picked == 0 ? kDownloadMenuFat16 : kDownloadMenuFat32);
            // Runs the handler before returning, so FormatFlash with its question is over by the
            // time the handlers are unbound.
            ProcessWindowEvent(choice);
        }
        Unbind(wxEVT_MENU, &DownloadDialog::OnButtonFormat16, this, kDownloadMenuFat16);
        Unbind(wxEVT_MENU, &DownloadDialog::OnButtonFormat32, this, kDownloadMenuFat32);
        return;
    }
    FormatFlash(tavorin::FilesystemFAT32);
}

void DownloadDialog::OnButtonFormat16(wxCommandEvent&) { FormatFlash(tavorin::FilesystemFAT16); }

void DownloadDialog::OnButtonFormat32(wxCommandEvent&) { FormatFlash(tavorin::FilesystemFAT32); }

// Asks for confirmation, marks the record as formatting and sends the request. The result comes
// later, through OnFlashFormatUpdate.
void DownloadDialog::FormatFlash(tavorin::FilesystemCode code)
{
    auto* state = dynamic_cast<wxStaticText*>(FindWindow("import_down_sdcard_state"));
    if (state == nullptr) {
        ReportUnavailable("OnButtonFormat");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    if (port.empty() || node == kDownloadTransferNoNode) {
        return;
    }
    const wxString name = m_mainFrame->NodeToStr(node, port, 0);
    // Checked before the question too, so the user is not asked to confirm something that would be
    // refused.
    if (const wxString refusal = FormatRefusal(port, node); !refusal.empty()) {
        ShowInfoBar(refusal, wxICON_WARNING);
        return;
    }
    if (ShowMessage("This will remove all files on " + name + ". Are you sure you want to continue?", "Warning",
                    wxYES_NO, this) != wxYES) {
        return;
    }
    // A transfer may have started while the question was open.
    if (const wxString refusal = FormatRefusal(port, node); !refusal.empty()) {
        ShowInfoBar(refusal, wxICON_WARNING);
        return;
    }
    FlashInfo& record = Record(port, node);
    state->SetLabel("Formatting...");
    // Set before sending, because OnFlashFormatUpdate announces a result only if it finds this
    // flag, and FormatRefusal uses it to turn down a second request.
    record.formatting = true;
    UpdateDownloadGUIItems();
    // An empty string means that the request was sent.
    const wxString error = m_mainFrame->SendLoggingFormat(node, port, code);
    if (!error.empty()) {
        // A request that never left is no format under way.
        Record(port, node).formatting = false;
        ShowInfoBar(error, wxICON_ERROR);
        FillNodeStatus(Record(port, node));
        return;
    }
    const wxString text = wxString::Format("Formatting %s...", name);
    ShowInfoBar(text, wxICON_INFORMATION);
    m_mainFrame->AddLog(LOGLEVEL_OK, text);
}

// Gives the reason why the node can't be formatted now, or an empty string if nothing stands in
// the way. The record is looked up with find, so asking does not create one for an unknown node.
wxString DownloadDialog::FormatRefusal(const wxString& port, unsigned node) const
{
    const wxString name = m_mainFrame->NodeToStr(node, port, 0);
    if (!ActiveDownloads(port, node).empty()) {
        return wxString::Format("Can't format %s with downloads pending.", name);
    }
    if (!ActiveUploads(port, node).empty()) {
        return wxString::Format("Can't format %s with uploads pending.", name);
    }
    const auto connection = m_flashInfo.find(port);
    if (connection != m_flashInfo.end()) {
        const auto record = connection->second.find(node);
        if (record != connection->second.end() && record->second.formatting) {
            return wxString::Format("%s is already formatting.", name);
        }
    }
    return wxString();
}

void DownloadDialog::OnFlashFormatUpdate(const wxString& port, unsigned node,
                                         const tavorin::FlashFormatResponse& response)
{
    TAVORIN_LOG(3, L"OnFlashFormatUpdate: port= " << port.ToStdWstring() << L", addrID=" << node
                                                   << L", FlashFormatResponse=" << response.ToString());
    FlashInfo& record = Record(port, node);
    // Has to be read before the reset below, which clears the flag.
    const bool wasFormatting = record.formatting;
    // The file entries and status are dropped whatever the result, even when the format failed or
    // was not started from this dialog.
    record = FlashInfo();
    if (!wasFormatting) {
        return;
    }
    const wxString text = wxString::Format("Formatting %s %s.", m_mainFrame->NodeToStr(node, port, 0),
                                           response.result ? "successful" : "failed");
    m_mainFrame->AddLog(response.result ? LOGLEVEL_OK : LOGLEVEL_ERROR, text);
    if (IsShown()) {
        ShowInfoBar(text, response.result ? wxICON_INFORMATION : wxICON_ERROR);
    }
    // Runs the selection handler with a made-up event, as if the node had just been chosen, so the
    // dialog starts again from the emptied record.
    if (IsSelected(port, node)) {
        wxCommandEvent select(wxEVT_CHOICE);
        OnNodeSelect(select);
    }
}
