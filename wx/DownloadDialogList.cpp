// The download dialog's view of a node: selecting it, the status and list
// exchange with it, the status panel, the file list and its sorting, and
// the once-a-second check of list transfers.
#include <algorithm>
#include <set>

#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "data/TavorinCommands.h"
#include "data/Times.h"
#include "dll/DebugLog.h"
#include "wx/DownloadDialog.h"
#include "wx/DownloadRules.h"
#include "wx/GuiClock.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"
#include "wx/controls/CheckedListCtrl.h"

namespace {

// The GetDestID result that stands for no selected node; it must be tested before a record is
// looked up by node.
constexpr unsigned kDownloadListNoNode = 0xFFFF;
constexpr int kDownloadColumnCount = 5;
// The values serve both as list column indexes and as the stored downloadSortCol, so they must
// follow the order of the list's columns.
enum DownloadColumn { kDownloadColName, kDownloadColSize, kDownloadColCreated, kDownloadColProgress, kDownloadColStatus };
// The pause before the close request and again before the list request.
constexpr int kDownloadListPauseMs = 50;

// Reduces a cell to one number, because the list sorts on item data and not on text. The name
// column, and any unknown one, uses the number derived from the name. Status gives just 1 or 0, so
// rows with different status texts tie.
long DownloadSortKey(const DownloadListItem& item, int column)
{
    switch (column) {
    case kDownloadColSize:
        return static_cast<long>(item.size);
    case kDownloadColCreated:
        return static_cast<long>(item.created);
    case kDownloadColProgress:
        return item.progress;
    case kDownloadColStatus:
        return item.hasStatus ? 1 : 0;
    default:
        return item.number;
    }
}

}  // namespace

// Clears the view first, then shows what the record already holds and asks the node for fresh
// status. The answer arrives later through OnCommandUpdate, which redraws the panel if the node is
// still selected.
void DownloadDialog::OnNodeSelect(wxCommandEvent&)
{
    if (m_constructing) {
        return;
    }
    wxListCtrl* list = GetFileList();
    if (list == nullptr) {
        ReportUnavailable("OnNodeSelect");
        return;
    }
    list->Enable();
    list->DeleteAllItems();
    // Must be cleared together with the rows: FillFileList skips every name found here, so a
    // leftover entry would keep its file out of the list.
    m_listItems.clear();
    FlashInfo blank;
    // An invalid record makes FillNodeStatus show dashes and 0%, so nothing of the previous node
    // remains if the method returns early below.
    blank.valid = false;
    FillNodeStatus(blank);

    const unsigned node = GetDestID();
    if (node == kDownloadListNoNode) {
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    FlashInfo& record = Record(port, node);
    // A node that is downloading or formatting is not disturbed with a status request; its stored
    // record is shown instead.
    if (ActiveDownloads(port, node).empty() && !record.formatting) {
        // Set before the panel is filled below, so that it can read "Requesting info..." while the
        // answer is awaited.
        record.statusRequested = true;
        // A failed request stays unanswered; the record shows it as asked.
        m_mainFrame->SendTavorinCommand(tavorin::TavorinCommands(std::make_shared<tavorin::FlashStatusRequest>()), node,
                                        port);
    }
    FillNodeStatus(record);
    FillFileList(record);
}

void DownloadDialog::OnCommandUpdate(const wxString& port, unsigned node,
                                     const std::shared_ptr<tavorin::TavorinCommands>& command)
{
    // Both the wrapper and the command inside it may be null; either way there is nothing to
    // dispatch.
    if (!command || !command->GetCommand()) {
        return;
    }
    const std::shared_ptr<tavorin::TavorinCommand> item = command->GetCommand();
    if (const auto status = std::dynamic_pointer_cast<tavorin::FlashStatusResponse>(item)) {
        OnStatusUpdate(port, node, *status);
    } else if (const auto list = std::dynamic_pointer_cast<tavorin::FlashListExResponse>(item)) {
        OnListExUpdate(port, node, *list);
    } else if (const auto format = std::dynamic_pointer_cast<tavorin::FlashFormatResponse>(item)) {
        OnFlashFormatUpdate(port, node, *format);
    } else {
        TAVORIN_LOG(1, L"Unhandled CommandFlash=" << command->ToString());
    }
}

void DownloadDialog::OnStatusUpdate(const wxString& port, unsigned node, const tavorin::FlashStatusResponse& response)
{
    TAVORIN_LOG(3, L"OnStatusUpdate: port= " << port.ToStdWstring() << L", addrID=" << node
                                              << L", FlashStatusResponse=" << response.ToString());
    // The record is updated for any node, selected or not, so switching to it later shows current
    // data. Only the drawing depends on the selection.
    FlashInfo& record = Record(port, node);
    const download_records::StatusOutcome outcome = download_records::ApplyStatus(record, response);
    if (outcome.fillWarning) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING,
                            wxString::Format("The Flash Memory of %s is filled for %d%%. Consider formatting it.",
                                             m_mainFrame->NodeToStr(node, port, 0), outcome.percent));
    }
    if (outcome.requestList) {
        RequestList(port, node);
    }
    if (IsSelected(port, node)) {
        FillNodeStatus(record);
    }
}

// Queues a list request that the timer carries out in two steps, a close and then the list
// request. With an idle timer the close goes out after about 50 ms and the list request after 100;
// a second entry queued meanwhile follows at about 150 and 200. Repeated requests for one node are
// not merged.
void DownloadDialog::RequestList(const wxString& port, unsigned node)
{
    m_listRequests.push_back({port, node, false});
    // A running timer is left alone, since starting it again would push back the step already due.
    if (!m_listRequestTimer.IsRunning()) {
        m_listRequestTimer.StartOnce(kDownloadListPauseMs);
    }
}

// Performs one step for the front entry per tick, and later entries wait until it is finished.
// This keeps a pause between any two commands sent from the queue.
void DownloadDialog::OnListRequestTimer(wxTimerEvent&)
{
    if (m_listRequests.empty()) {
        return;
    }
    ListRequest& next = m_listRequests.front();
    if (!next.closeSent) {
        // Marked before sending, so a failed close is logged and the next tick still moves on to
        // the list request.
        next.closeSent = true;
        const wxString error = m_mainFrame->SendTavorinCommand(
            tavorin::TavorinCommands(std::make_shared<tavorin::FlashCloseRequest>()), next.node, next.port);
        if (!error.empty()) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to send close command: " + error);
        }
    } else {
        // Copied because next refers into the vector, and the erase below would leave that
        // reference pointing at another entry or at none. The entry is gone before the send, so a
        // failed list request is logged and not tried again.
        const ListRequest request = next;
        m_listRequests.erase(m_listRequests.begin());
        const wxString error = m_mainFrame->SendTavorinCommand(
            tavorin::TavorinCommands(std::make_shared<tavorin::FlashListExRequest>()), request.node, request.port);
        if (!error.empty()) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to request file list: " + error);
        }
    }
    // Still true after a close, as the entry stays queued for its list request.
    if (!m_listRequests.empty()) {
        m_listRequestTimer.StartOnce(kDownloadListPauseMs);
    }
}

// Sends everything queued at once, without the pauses, by calling the timer handler directly. An
// entry needs at most two passes, one for the close and one for the list request.
void DownloadDialog::FlushListRequests()
{
    m_listRequestTimer.Stop();
    while (!m_listRequests.empty()) {
        wxTimerEvent tick(m_listRequestTimer);
        OnListRequestTimer(tick);
    }
    // The handler starts the timer again whenever entries remain, so the pass before the last one
    // leaves it running with an empty queue to follow.
    m_listRequestTimer.Stop();
}

void DownloadDialog::OnListExUpdate(const wxString& port, unsigned node, const tavorin::FlashListExResponse& response)
{
    TAVORIN_LOG(3, L"OnListExUpdate: port= " << port.ToStdWstring() << L", addrID=" << node
                                              << L", FlashListExResponse=" << response.ToString());
    FlashInfo& record = Record(port, node);
    // ApplyList merges the received file into the record and is given the current time, from the
    // same clock that RefreshFileList uses to find stalled lists.
    const download_records::ListOutcome outcome =
        download_records::ApplyList(record, response.flashFile, GetGuiClock().Seconds());
    if (outcome.fullWarning) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR,
                            wxString::Format("The Flash Memory of %s is full (maximum number of files). Consider "
                                             "formatting it.",
                                             m_mainFrame->NodeToStr(node, port, 0)));
    }
    if (IsSelected(port, node)) {
        if (outcome.redraw) {
            FillNodeStatus(record);
            FillFileList(record);
        }
        // Leaves the drawing to the next RefreshFileList when the outcome asks for it, so a long
        // list need not be redrawn for each response. Nodes that are not selected never set this.
        m_listRefreshPending = outcome.pending;
    }
}

void DownloadDialog::RefreshFileList()
{
    const std::int64_t now = GetGuiClock().Seconds();
    bool changed = false;
    for (auto& [port, nodes] : m_flashInfo) {
        for (auto& [node, record] : nodes) {
            // The call stands before the "||" on purpose: with the operands swapped, the first
            // stalled list would short-circuit the test and the remaining records would not be
            // checked.
            changed = download_records::EndStalledList(record, now) || changed;
        }
    }
    if (!m_listRefreshPending && !changed) {
        return;
    }
    // Cleared before the selection is tested, so a pending refresh is dropped if no port or node
    // is selected any more.
    m_listRefreshPending = false;
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    if (port.empty() || node == kDownloadListNoNode) {
        return;
    }
    FlashInfo& record = Record(port, node);
    // The flag covers all nodes, so the panel may be redrawn although the selected record itself
    // did not change.
    if (changed) {
        FillNodeStatus(record);
    }
    FillFileList(record);
}

void DownloadDialog::FillNodeStatus(const FlashInfo& record)
{
    auto* gauge = dynamic_cast<wxGauge*>(FindWindow("import_down_space_gauge"));
    auto* state = dynamic_cast<wxStaticText*>(FindWindow("import_down_sdcard_state"));
    auto* used = dynamic_cast<wxStaticText*>(FindWindow("import_down_memory_used"));
    auto* total = dynamic_cast<wxStaticText*>(FindWindow("import_down_memory_total"));
    auto* files = dynamic_cast<wxStaticText*>(FindWindow("import_down_nroffiles"));
    auto* panel = dynamic_cast<wxPanel*>(FindWindow("import_down_infopanel"));
    // All six controls are required; if one is missing or of another class, none is touched and
    // the panel is never half updated.
    if (gauge == nullptr || state == nullptr || used == nullptr || total == nullptr || files == nullptr ||
        panel == nullptr) {
        ReportUnavailable("OnNodeSelect");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    int percent = 0;
    if (record.valid) {
        percent = download_records::UsedPercent(record.usedMemory, record.memorySize);
        // Shifting by 20 divides by 1048576 and drops the remainder: 5767168 bytes, which is 5.5
        // units, shows as "5 MB".
        used->SetLabel(wxString::Format("%llu MB", static_cast<unsigned long long>(record.usedMemory >> 20)));
        total->SetLabel(wxString::Format("%llu MB", static_cast<unsigned long long>(record.memorySize >> 20)));
        // The count from the file list wins once it is not zero; until then the count from the
        // status is shown.
        files->SetLabel(wxString::Format("%u", record.listedCount != 0 ? record.listedCount : record.fileCount));
    } else {
        used->SetLabel("-");
        total->SetLabel("-");
        files->SetLabel("-");
    }
    gauge->SetValue(percent);
    gauge->SetToolTip(wxString::Format("%d%% used", percent));

    wxString text;
    // The order of these tests sets the priority, as several flags can be true at once. While
    // formatting, for example, a pending list request is not mentioned, and the node's own state
    // shows only when nothing else is going on.
    if (!record.valid) {
        text = m_nodeIds.empty() ? "No node detected." : "No node selected.";
    } else if (record.formatting) {
        text = "Formatting...";
    } else if (record.listRequested) {
        text = "Updating file list...";
    } else if (record.statusRequested) {
        text = "Requesting info...";
    } else if (node != kDownloadListNoNode && !ActiveDownloads(port, node).empty()) {
        text = "Downloading...";
    } else {
        text = tavorin::FlashStatusResponse::FlashStateToString(record.state);
    }
    state->SetLabel(text);

    UpdateDownloadGUIItems();
    panel->Layout();
    Refresh();
}

// Adds rows for files the list does not show yet and sorts if there were any. Existing rows are
// left as they are, so a changed size, progress or status does not reach them through this method.
void DownloadDialog::FillFileList(const FlashInfo& record)
{
    wxListCtrl* list = GetFileList();
    if (list == nullptr) {
        ReportUnavailable("FillFileList");
        return;
    }
    bool added = false;
    for (const auto& [name, file] : record.files) {
        if (m_listItems.count(name) != 0) {
            continue;
        }
        const tavorin::FlashFileItem& item = file.item;
        // Without extended info the cell stays blank, though createTime is still stored as the
        // sort key below.
        const wxString created =
            item.hasExtendedInfo
                ? wxString(tavorin::utils::timeToString(static_cast<time_t>(item.createTime), L"%F %T", true))
                : wxString();
        const long row = list->InsertItem(list->GetItemCount(), name);
        list->SetItem(row, kDownloadColSize, download_rules::SizeText(item.filesize));
        list->SetItem(row, kDownloadColCreated, created);
        // A progress of -1 means there is none to show, which gives an empty cell and not "-1%".
        list->SetItem(row, kDownloadColProgress,
                      file.progress == -1 ? wxString() : wxString::Format("%d%%", file.progress));
        list->SetItem(row, kDownloadColStatus, file.status);
        // Keeps the raw values beside the row. DownloadSortKey reads them, as the formatted cell
        // texts would not sort by number.
        m_listItems[name] = {download_rules::NameKey(name), item.filesize, static_cast<std::int64_t>(item.createTime),
                             file.progress, !file.status.empty()};
        added = true;
    }
    // With no new row, the widths and the order still hold, so the costly part is skipped.
    if (!added) {
        return;
    }
    for (const int column : {kDownloadColName, kDownloadColSize, kDownloadColCreated}) {
        list->SetColumnWidth(column, wxLIST_AUTOSIZE);
    }
    // Cells in these two columns may all be blank, so the width takes the header into account to
    // keep the titles readable.
    list->SetColumnWidth(kDownloadColProgress, wxLIST_AUTOSIZE_USEHEADER);
    list->SetColumnWidth(kDownloadColStatus, wxLIST_AUTOSIZE_USEHEADER);
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (settings.downloadSortCol == kDownloadColProgress || settings.downloadSortCol == kDownloadColStatus) {
        // Rows of equal progress or status keep the order of their names.
        const std::uint32_t column = settings.downloadSortCol;
        // The setting itself is changed because SortList reads the column from there. It then
        // matches the column OnColumnClicked receives, so the sort direction is not reset to
        // ascending; the real column is put back for the second sort.
        settings.downloadSortCol = kDownloadColName;
        SortList();
        settings.downloadSortCol = column;
    }
    SortList();
}

// Sorts again by the stored column through the click handler. The event has no event object, which
// is how OnColumnClicked tells it from a user's click and leaves the direction alone.
void DownloadDialog::SortList()
{
    wxListEvent event(wxEVT_LIST_COL_CLICK);
    event.m_col = static_cast<int>(m_mainFrame->GetConfig().downloadSortCol);
    OnColumnClicked(event);
}

// Serves both header clicks and SortList. It settles column and direction, loads each row with its
// key, sorts, and then restores the selection.
void DownloadDialog::OnColumnClicked(wxListEvent& event)
{
    wxListCtrl* list = GetFileList();
    const int column = event.GetColumn();
    if (list == nullptr || column < 0) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // Moving to another column starts from ascending. A real click is flipped further down, so
    // clicking a new column ends in descending order, and a second click on it gives ascending.
    if (static_cast<std::uint32_t>(column) != settings.downloadSortCol) {
        settings.downloadSortCol = static_cast<std::uint32_t>(column);
        settings.downloadSortASC = true;
    }
    // A stored column outside 0 to 4 falls back to the name column, so the sort icon and the keys
    // refer to an existing one.
    if (settings.downloadSortCol >= kDownloadColumnCount) {
        settings.downloadSortCol = kDownloadColName;
    }
    const int sortColumn = static_cast<int>(settings.downloadSortCol);
    // Selection is remembered by name, because sorting changes the row numbers.
    std::set<wxString> selected;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        const wxString name = list->GetItemText(row, kDownloadColName);
        // Item data holds the key of one column only, so it is loaded afresh before every sort.
        list->SetItemData(row, DownloadSortKey(m_listItems[name], sortColumn));
        if (list->GetItemState(row, wxLIST_STATE_SELECTED) != 0) {
            selected.insert(name);
        }
    }
    if (event.GetEventObject() == list) {
        settings.downloadSortASC = !settings.downloadSortASC;
    }
    wxCheckedListCtrl::DrawHeaderSortIcons(list, sortColumn, settings.downloadSortASC);
    list->SortItems(IntCompareFunction, settings.downloadSortASC ? 1 : 0);
    for (long row = 0; row < list->GetItemCount(); ++row) {
        const bool wanted = selected.count(list->GetItemText(row, kDownloadColName)) != 0;
        // Only rows whose state differs are touched, which avoids selection events for the rest.
        if (wanted != (list->GetItemState(row, wxLIST_STATE_SELECTED) != 0)) {
            list->SetItemState(row, wanted ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
    }
}

// Returns the selected names from the top row down. A missing list gives an empty result, the same
// as no selection.
std::vector<wxString> DownloadDialog::GetDownloadListSelection() const
{
    std::vector<wxString> names;
    wxListCtrl* list = GetFileList();
    if (list == nullptr) {
        return names;
    }
    // Passing -1 starts the search before the first row, and -1 is also the result when no
    // selected row is left.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        names.push_back(list->GetItemText(row, kDownloadColName));
    }
    return names;
}
