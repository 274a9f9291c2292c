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

#include "data/FlashAPI.h"
#include "data/TavorinCommands.h"
#include "data/Times.h"
#include "dll/DebugLog.h"
#include "wx/app/GuiClock.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/DownloadRules.h"

namespace {

// Takes a node from selection to a drawn file list: status request, status answer, close request,
// list request, list answer. The answers are stored in the node's FlashInfo record, and the panel
// and rows are drawn from that record only. A one-shot timer works off the queue of close and list
// requests, while the periodic RefreshFileList repeats unanswered requests, ends stalled lists and
// asks again after transfers. Rows are found by file name, and their item data holds the key of
// the sorted column. For this, m_listItems, the item data and the recorded sort order must change
// together.
constexpr unsigned kDownloadListNoNode = 0xFFFF;
// Goes with the enum below, the columns the constructor appends and the size of m_listTextWidths;
// change them together.
constexpr int kDownloadColumnCount = 5;
// The values are column indexes in the list control, so their order is the order of the columns.
enum DownloadColumn { kDownloadColName, kDownloadColSize, kDownloadColCreated, kDownloadColProgress, kDownloadColStatus };
// The pause before the close request and again before the list request.
constexpr int kDownloadListPauseMs = 50;
// Room beside the widest text of a column.
constexpr int kDownloadColumnMargin = 12;

std::int64_t DownloadNowMs() { return GetGuiClock().Nanoseconds() / 1000000; }

// Progress and Status tie on their few values: rows that tie keep the
// order of their names, so the key packs the Name key below the column's.
long DownloadTieByName(std::int64_t primary, std::int32_t number)
{
    // The build stops where long has 32 bits, as the packed key would not fit.
    static_assert(sizeof(long) >= sizeof(std::int64_t), "a sort key holds 64 bits");
    // Adding 2^31 moves the signed number into 0 to 2^32 - 1, so it cannot spill into the upper
    // part. Progress 40 with number 7 gives 40 * 4294967296 + 2147483655 = 173946175495. Progress
    // -1 gives a negative key, which puts such rows before those at 0%.
    return static_cast<long>(primary * (std::int64_t{1} << 32) + (std::int64_t{number} + (std::int64_t{1} << 31)));
}

// Keeps numbers beside the displayed texts, so that sizes and dates sort by value and not by their
// characters.
DownloadListItem DownloadRowKeys(const wxString& name, const FlashItemInfo& file)
{
    return {download_rules::NameKey(name), file.item.filesize, static_cast<std::int64_t>(file.item.createTime),
            file.progress, !file.status.empty()};
}

// Column -1, the state before the first sort, falls to the default and yields the Name key.
long DownloadSortKey(const DownloadListItem& item, int column)
{
    switch (column) {
    case kDownloadColSize:
        return static_cast<long>(item.size);
    case kDownloadColCreated:
        return static_cast<long>(item.created);
    case kDownloadColProgress:
        return DownloadTieByName(item.progress, item.number);
    case kDownloadColStatus:
        return DownloadTieByName(item.hasStatus ? 1 : 0, item.number);
    default:
        return item.number;
    }
}

// The row before which a row of the key goes in a list sorted by the keys
// in its item data: after every row that does not sort after it.
long DownloadSortedRow(const wxListCtrl& list, long key, bool ascending)
{
    long first = 0;
    long count = list.GetItemCount();
    // Halves the range and goes right on equal keys. For 10, 20, 20, 30 ascending and key 20, the
    // middle row 2 is equal, so first becomes 3; row 3 is greater, and the result is 3. This
    // relies on the item data being in order already.
    while (count > 0) {
        const long step = count / 2;
        const long middle = first + step;
        if (IntCompareFunction(static_cast<long>(list.GetItemData(middle)), key, ascending ? 1 : 0) <= 0) {
            first = middle + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}

}  // namespace

void DownloadDialog::OnNodeSelect(wxCommandEvent&)
{
    // Loading and filling the controls must not start an exchange with a node before the dialog is
    // complete.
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
    m_listItems.clear();
    // Below the width 0 of an empty text, so the first text of each column sets its width again.
    m_listTextWidths.fill(-1);
    // Blanks the panel first, because the return below would otherwise leave the previous node's
    // figures standing.
    FlashInfo blank;
    blank.valid = false;
    FillNodeStatus(blank);

    const unsigned node = GetDestID();
    if (node == kDownloadListNoNode) {
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    FlashInfo& record = Record(port, node);
    // A node that is formatting is not asked; its record is just drawn.
    if (!record.formatting) {
        if (TransfersRunning(port, node)) {
            // A transfer's file stays untouched: the node is asked once its transfers ended.
            record.listHeld = true;
            // listHeld chooses the waiting text in the panel, and relist makes FollowRequests ask
            // once the transfers are over.
            record.relist = true;
        } else {
            AskStatus(port, node, true);
        }
    }
    // Drawn after the request is marked, so that the panel can show it as outstanding, along with
    // the files known so far.
    FillNodeStatus(record);
    FillFileList(record);
}

// Picks the handler by the answer's actual type. Answers are taken for whichever node sent them,
// not just the selected one.
void DownloadDialog::OnCommandUpdate(const wxString& port, unsigned node,
                                     const std::shared_ptr<tavorin::TavorinCommands>& command)
{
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
    FlashInfo& record = Record(port, node);
    // The record is updated first; the outcome then says whether to warn and whether the file list
    // has to be asked for.
    const download_records::StatusOutcome outcome = download_records::ApplyStatus(record, response);
    if (outcome.fillWarning) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING,
                            wxString::Format("The Flash Memory of %s is filled for %d%%. Consider formatting it.",
                                             m_mainFrame->NodeToStr(node, port, 0), outcome.percent));
    }
    // This links the two halves of the exchange: the file list is first requested on the strength
    // of a status answer.
    if (outcome.requestList) {
        RequestList(port, node);
    }
    if (IsSelected(port, node)) {
        FillNodeStatus(record);
    }
}

void DownloadDialog::AskStatus(const wxString& port, unsigned node, bool first)
{
    // Marked before sending, so the wait for an answer is timed even if the send fails. A repeat
    // passes false to keep the count of sends running towards its limit.
    download_records::MarkStatusAsked(Record(port, node), DownloadNowMs(), first);
    // A failed request stays unanswered; the record shows it as asked, and it is sent again.
    m_mainFrame->SendTavorinCommand(tavorin::TavorinCommands(std::make_shared<tavorin::FlashStatusRequest>()), node,
                                    port);
}

// A finished transfer is noticed across ticks: one tick sees it running and sets relist, a later
// one finds it ended, clears the flag and asks for the status, whose answer brings the list.
bool DownloadDialog::FollowRequests(const wxString& port, unsigned node)
{
    FlashInfo& record = Record(port, node);
    const bool running = TransfersRunning(port, node);
    // A transfer changes the node's files: they are listed again once it ended.
    record.relist = record.relist || running;
    // relist is already stored at this point, so a transfer that ends while the dialog is hidden
    // is followed up after it is shown again.
    if (!IsShown() || record.formatting || running) {
        return false;
    }
    if (record.relist) {
        record.relist = false;
        record.listHeld = false;
        AskStatus(port, node, true);
        return true;
    }
    // Unanswered requests are sent again as the transfers' own are.
    const tavorin::FlashTimings timings = tavorin::FlashAPI::Timings();
    switch (download_records::CheckUnanswered(record, DownloadNowMs(), timings.stepWait.count(), timings.stepSends)) {
    case download_records::Unanswered::AskStatus:
        AskStatus(port, node, false);
        return false;
    case download_records::Unanswered::AskList:
        RequestList(port, node, true);
        return false;
    case download_records::Unanswered::GiveUp:
        // Reports a change so that RefreshFileList writes the panel's state again; the repeats
        // above need no redraw.
        return true;
    case download_records::Unanswered::None:
        break;
    }
    return false;
}

void DownloadDialog::RequestList(const wxString& port, unsigned node, bool resend)
{
    m_listRequests.push_back({port, node, false, resend});
    // A running timer is left alone, since restarting it would push back the requests already
    // waiting.
    if (!m_listRequestTimer.IsRunning()) {
        m_listRequestTimer.StartOnce(kDownloadListPauseMs);
    }
}

// Does one step for the front entry per tick. A lone request queued at 0 ms sends its close at 50
// ms and its list request at 100 ms; a second one in the queue follows at 150 and 200 ms.
void DownloadDialog::OnListRequestTimer(wxTimerEvent&)
{
    if (m_listRequests.empty()) {
        return;
    }
    ListRequest& next = m_listRequests.front();
    // Tested on both ticks of a request, so a transfer that starts between the close and the list
    // request still holds it back.
    if (TransfersRunning(next.port, next.node)) {
        // The close would end the file a transfer writes or reads: the list waits for the transfer's end.
        const ListRequest held = next;
        // The copy above is needed because next refers to the element erased here.
        m_listRequests.erase(m_listRequests.begin());
        FlashInfo& record = Record(held.port, held.node);
        record.listHeld = true;
        record.relist = true;
        if (IsSelected(held.port, held.node)) {
            FillNodeStatus(record);
        }
    } else if (!next.closeSent) {
        // Set whether or not the send succeeds: a failed close is logged, and the list request
        // still follows on the next tick.
        next.closeSent = true;
        const wxString error = m_mainFrame->SendTavorinCommand(
            tavorin::TavorinCommands(std::make_shared<tavorin::FlashCloseRequest>()), next.node, next.port);
        if (!error.empty()) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to send close command: " + error);
        }
    } else {
        const ListRequest request = next;
        m_listRequests.erase(m_listRequests.begin());
        // A repeated request passes false here, so its earlier sends still count.
        download_records::MarkListAsked(Record(request.port, request.node), DownloadNowMs(), !request.resend);
        const wxString error = m_mainFrame->SendTavorinCommand(
            tavorin::TavorinCommands(std::make_shared<tavorin::FlashListExRequest>()), request.node, request.port);
        if (!error.empty()) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to request file list: " + error);
        }
    }
    // The timer fires once per start, so it has to be started anew while entries remain.
    if (!m_listRequests.empty()) {
        m_listRequestTimer.StartOnce(kDownloadListPauseMs);
    }
}

void DownloadDialog::FlushListRequests()
{
    m_listRequestTimer.Stop();
    // Comes to an end because an entry leaves the queue after two passes at most: one for the
    // close and one for the list, or earlier when a transfer holds it.
    while (!m_listRequests.empty()) {
        wxTimerEvent tick(m_listRequestTimer);
        OnListRequestTimer(tick);
    }
    // The handler starts the timer again whenever entries remain, so it can still be running after
    // the loop.
    m_listRequestTimer.Stop();
}

void DownloadDialog::OnListExUpdate(const wxString& port, unsigned node, const tavorin::FlashListExResponse& response)
{
    TAVORIN_LOG(3, L"OnListExUpdate: port= " << port.ToStdWstring() << L", addrID=" << node
                                              << L", FlashListExResponse=" << response.ToString());
    FlashInfo& record = Record(port, node);
    // The time in seconds goes into the record and is what EndStalledList later measures against.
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
        // A pending outcome leaves the drawing to the next RefreshFileList, so a run of list
        // answers need not redraw the rows one by one.
        m_listRefreshPending = outcome.pending;
    }
}

// Checks the records of every connection for stalled lists, but repeats requests and redraws only
// for the selected node.
void DownloadDialog::RefreshFileList()
{
    const std::int64_t now = GetGuiClock().Seconds();
    bool changed = false;
    for (auto& [port, nodes] : m_flashInfo) {
        for (auto& [node, record] : nodes) {
            // The call stands left of the ||, so it runs for each record even after an earlier one
            // has changed. The same order is used for FollowRequests below.
            changed = download_records::EndStalledList(record, now) || changed;
        }
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetDestID();
    const bool selected = !port.empty() && node != kDownloadListNoNode;
    changed = (selected && FollowRequests(port, node)) || changed;
    if (!m_listRefreshPending && !changed) {
        return;
    }
    m_listRefreshPending = false;
    if (!selected) {
        return;
    }
    FlashInfo& record = Record(port, node);
    // A pending list alone redraws just the rows; the panel is rewritten only when a request or a
    // transfer changed its state.
    if (changed) {
        FillNodeStatus(record);
    }
    FillFileList(record);
}

// Expects the selected node's record or a blank one, since the connection and node used for the
// transfer texts come from the view and not from the record.
void DownloadDialog::FillNodeStatus(const FlashInfo& record)
{
    auto* gauge = dynamic_cast<wxGauge*>(FindWindow("import_down_space_gauge"));
    auto* state = dynamic_cast<wxStaticText*>(FindWindow("import_down_sdcard_state"));
    auto* used = dynamic_cast<wxStaticText*>(FindWindow("import_down_memory_used"));
    auto* total = dynamic_cast<wxStaticText*>(FindWindow("import_down_memory_total"));
    auto* files = dynamic_cast<wxStaticText*>(FindWindow("import_down_nroffiles"));
    auto* panel = dynamic_cast<wxPanel*>(FindWindow("import_down_infopanel"));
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
        // Shifting by 20 divides by 1048576 and rounds down: 3145728 shows as 3 MB and 1048575 as
        // 0 MB.
        used->SetLabel(wxString::Format("%llu MB", static_cast<unsigned long long>(record.usedMemory >> 20)));
        total->SetLabel(wxString::Format("%llu MB", static_cast<unsigned long long>(record.memorySize >> 20)));
        // The count from the file list wins once there is one; until then the count from the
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
    // The order sets the priority, as several conditions can hold at once: formatting hides an
    // outstanding request, and a request hides a running transfer. The node is tested first so
    // that 0xFFFF is not passed on to the transfer queries.
    if (!record.valid) {
        text = m_nodeIds.empty() ? "No node detected." : "No node selected.";
    } else if (record.formatting) {
        text = "Formatting...";
    } else if (record.listRequested) {
        text = "Updating file list...";
    } else if (record.statusRequested) {
        text = "Requesting info...";
    } else if (node != kDownloadListNoNode && record.listHeld && TransfersRunning(port, node)) {
        text = "Waiting for the transfers to end...";
    } else if (node != kDownloadListNoNode && !ActiveDownloads(port, node).empty()) {
        text = "Downloading...";
    } else if (node != kDownloadListNoNode && !ActiveUploads(port, node).empty()) {
        text = "Uploading...";
    } else if (record.unanswered) {
        text = "No answer.";
    } else {
        text = tavorin::FlashStatusResponse::FlashStateToString(record.state);
    }
    state->SetLabel(text);

    // The control states depend on the same record, so they are settled with each redraw of the
    // panel.
    UpdateDownloadGUIItems();
    // The new labels may be longer or shorter than the old ones.
    panel->Layout();
    Refresh();
}

void DownloadDialog::FillFileList(const FlashInfo& record)
{
    wxListCtrl* list = GetFileList();
    if (list == nullptr) {
        ReportUnavailable("FillFileList");
        return;
    }
    // New rows go in at their sorted place while the list is sorted as the
    // settings say; otherwise they are appended and the list sorted once.
    // Rows shown already take the record's texts, and rows of files the
    // record no longer holds go.
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // Before the first sort m_listSortColumn is -1, which becomes the largest unsigned value and
    // matches no valid column.
    const bool sorted = settings.downloadSortCol == static_cast<std::uint32_t>(m_listSortColumn) &&
                        settings.downloadSortASC == m_listSortAscending;
    // Goes from the bottom up, so that deleting a row does not shift those still to be checked.
    for (long row = list->GetItemCount() - 1; row >= 0; --row) {
        const wxString name = list->GetItemText(row, kDownloadColName);
        if (record.files.count(name) == 0) {
            m_listItems.erase(name);
            list->DeleteItem(row);
        }
    }
    std::map<wxString, long> rows;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        rows.emplace(list->GetItemText(row, kDownloadColName), row);
    }
    // Shown rows first, while the row numbers hold; then the new ones.
    bool resort = false;
    // Pointers into record.files suffice, because the record is not changed while the rows are
    // drawn.
    std::vector<const std::pair<const wxString, FlashItemInfo>*> added;
    for (const auto& entry : record.files) {
        const auto shown = rows.find(entry.first);
        if (shown == rows.end()) {
            added.push_back(&entry);
            continue;
        }
        const long key = ShowListRow(shown->second, entry.first, entry.second);
        // The item data still holds the key of the last sort. A different key, say after progress
        // went from 10% to 40%, means the row may be out of place.
        resort = resort || static_cast<long>(list->GetItemData(shown->second)) != key;
    }
    for (const auto* entry : added) {
        const DownloadListItem keys = DownloadRowKeys(entry->first, entry->second);
        const long key = DownloadSortKey(keys, m_listSortColumn);
        const long row = list->InsertItem(
            sorted ? DownloadSortedRow(*list, key, m_listSortAscending) : list->GetItemCount(), entry->first);
        // Has to be set before the next row is placed, since the search reads the item data of the
        // rows already there.
        list->SetItemData(row, key);
        // Also enters the keys in m_listItems, which SortList reads below.
        ShowListRow(row, entry->first, entry->second);
        resort = resort || !sorted;
    }
    if (resort) {
        SortList();
    }
}

// Returns the key without storing it in the row, so FillFileList can compare it with the old one.
long DownloadDialog::ShowListRow(long row, const wxString& name, const FlashItemInfo& file)
{
    wxListCtrl* list = GetFileList();
    const tavorin::FlashFileItem& item = file.item;
    const wxString texts[kDownloadColumnCount] = {
        name, download_rules::SizeText(item.filesize),
        item.hasExtendedInfo
            ? wxString(tavorin::utils::timeToString(static_cast<time_t>(item.createTime), L"%F %T", true))
            : wxString(),
        file.progress == -1 ? wxString() : wxString::Format("%d%%", file.progress), file.status};
    for (int column = 0; column < kDownloadColumnCount; ++column) {
        // The name identifies the row and does not change. Other cells are written only when their
        // text differs, which spares the control needless repainting.
        if (column != kDownloadColName && list->GetItemText(row, column) != texts[column]) {
            list->SetItem(row, column, texts[column]);
        }
        WidenListColumn(column, texts[column]);
    }
    const DownloadListItem keys = DownloadRowKeys(name, file);
    m_listItems[name] = keys;
    return DownloadSortKey(keys, m_listSortColumn);
}

void DownloadDialog::WidenListColumn(int column, const wxString& text)
{
    wxListCtrl* list = GetFileList();
    if (list == nullptr || column < 0 || column >= kDownloadColumnCount) {
        return;
    }
    const int width = text.empty() ? 0 : list->GetTextExtent(text).x;
    int& widest = m_listTextWidths[static_cast<std::size_t>(column)];
    // A column the user has resized keeps its width until a wider text than any so far arrives.
    if (width <= widest) {
        return;
    }
    widest = width;
    // With nothing measured yet, an empty text gives 12; a text of 80 pixels then makes it 92, and
    // a later one of 50 changes nothing.
    int wanted = width + kDownloadColumnMargin;
    if (column == kDownloadColProgress || column == kDownloadColStatus) {
        // These two are never narrower than their heading.
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        if (list->GetColumn(column, heading)) {
            wanted = std::max(wanted, list->GetTextExtent(heading.GetText()).x + kDownloadColumnMargin);
        }
    }
    if (wanted != list->GetColumnWidth(column)) {
        list->SetColumnWidth(column, wanted);
    }
}

// Sorts by the stored settings through the click handler. The event carries no source object, so
// the handler does not take it for a user's click and keeps the direction.
void DownloadDialog::SortList()
{
    wxListEvent event(wxEVT_LIST_COL_CLICK);
    event.m_col = static_cast<int>(m_mainFrame->GetConfig().downloadSortCol);
    OnColumnClicked(event);
}

void DownloadDialog::OnColumnClicked(wxListEvent& event)
{
    wxListCtrl* list = GetFileList();
    const int column = event.GetColumn();
    if (list == nullptr || column < 0) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (static_cast<std::uint32_t>(column) != settings.downloadSortCol) {
        settings.downloadSortCol = static_cast<std::uint32_t>(column);
        settings.downloadSortASC = true;
    }
    // Catches a stored column number beyond the list's columns and falls back to the name.
    if (settings.downloadSortCol >= kDownloadColumnCount) {
        settings.downloadSortCol = kDownloadColName;
    }
    const int sortColumn = static_cast<int>(settings.downloadSortCol);
    // Kept by name, because row numbers do not survive the sort.
    std::set<wxString> selected;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        const wxString name = list->GetItemText(row, kDownloadColName);
        // SortItems hands the item data of two rows to the compare function, so the keys must be
        // there before it runs.
        list->SetItemData(row, DownloadSortKey(m_listItems[name], sortColumn));
        if (list->GetItemState(row, wxLIST_STATE_SELECTED) != 0) {
            selected.insert(name);
        }
    }
    if (event.GetEventObject() == list) {
        // Only a click from the list itself turns the direction. On the column already sorted
        // ascending it gives descending, and the next click ascending again.
        settings.downloadSortASC = !settings.downloadSortASC;
    }
    wxCheckedListCtrl::DrawHeaderSortIcons(list, sortColumn, settings.downloadSortASC);
    list->SortItems(IntCompareFunction, settings.downloadSortASC ? 1 : 0);
    // Records what the rows are really sorted by. FillFileList compares this with the settings to
    // decide between inserting in place and sorting afresh.
    m_listSortColumn = sortColumn;
    m_listSortAscending = settings.downloadSortASC;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        const bool wanted = selected.count(list->GetItemText(row, kDownloadColName)) != 0;
        // Touches only rows whose state differs, since each change of selection can raise an event
        // that works out the control states again.
        if (wanted != (list->GetItemState(row, wxLIST_STATE_SELECTED) != 0)) {
            list->SetItemState(row, wanted ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
    }
}

std::vector<wxString> DownloadDialog::GetDownloadListSelection() const
{
    std::vector<wxString> names;
    wxListCtrl* list = GetFileList();
    if (list == nullptr) {
        return names;
    }
    // The search starts at -1 to include row 0, and -1 as a result ends it. Going on from the last
    // hit keeps the order from top to bottom.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        names.push_back(list->GetItemText(row, kDownloadColName));
    }
    return names;
}
