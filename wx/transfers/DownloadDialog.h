// The flash download dialog (layout "Download"): the flash file system of
// one node of the selected connection with its state, space and files,
// downloads of its files into local logs, and formatting. The node answers
// status, list and format requests; the main window hands the answers, the
// download progress and a once-a-second tick over on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "wx/transfers/DownloadFlashInfo.h"

namespace tavorin {
class TavorinCommands;
}  // namespace tavorin

class TavorinStudio;
class wxInfoBar;
class wxListCtrl;
class wxListEvent;
class wxShowEvent;

// The sort keys of one row of the file list.
struct DownloadListItem {
    std::int32_t number = -1;
    std::uint32_t size = 0;
    std::int64_t created = 0;
    std::int32_t progress = -1;
    bool hasStatus = false;
};

// Offers the entries in a pop-up menu at the position (in the parent's
// coordinates); returns the index picked, -1 when the menu was closed.
using DownloadMenuChooser =
    std::function<int(wxWindow* parent, const std::vector<wxString>& entries, const wxPoint& position)>;
// Returns the chooser it replaces; an empty one brings the toolkit's menu back.
DownloadMenuChooser SetDownloadMenuChooser(DownloadMenuChooser chooser);

class DownloadDialog : public wxDialog {
public:
    explicit DownloadDialog(TavorinStudio* mainFrame);
    ~DownloadDialog() override;

    // ---- What the main window calls ----
    bool IsDownloadActive() const;
    void OnCommandUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommands>& command);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text);
    // The third flag is not used.
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void RefreshFileList();

    // ---- The view ----
    // The selected node's addressing ID; 0xFFFF when none.
    unsigned GetDestID() const;
    // The names of the selected rows, top to bottom.
    std::vector<wxString> GetDownloadListSelection() const;
    void UpdateNodeID(int node);
    void RemoveNodeID(unsigned node);
    void FillNodeStatus(const FlashInfo& record);
    void FillFileList(const FlashInfo& record);
    // Puts the file's texts in the row; returns its key in the sorted column.
    long ShowListRow(long row, const wxString& name, const FlashItemInfo& file);
    void SortList();
    // Widens the column to the text when it is wider than the column's texts so far.
    void WidenListColumn(int column, const wxString& text);
    void UpdateDownloadGUIItems();
    void ShowInfoBar(wxString text, int flags);
    void DismissInfoBar();
    // The record of the node on the connection, made when missing.
    FlashInfo& Record(const wxString& connection, unsigned node);

    // ---- Handlers ----
    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnHideInfoBar(wxCommandEvent& event);
    void OnRefreshNode(wxCommandEvent& event);
    void OnNodeSelect(wxCommandEvent& event);
    void OnDownloadListSelect(wxListEvent& event);
    void OnColumnClicked(wxListEvent& event);
    void OnButtonDownloadStart(wxCommandEvent& event);
    void OnButtonDownloadStop(wxCommandEvent& event);
    void OnButtonDownloadDest(wxCommandEvent& event);
    void OnButtonExportSettings(wxCommandEvent& event);
    void OnCheckConvert(wxCommandEvent& event);
    void OnButtonFormat(wxCommandEvent& event);
    void OnButtonFormat16(wxCommandEvent& event);
    void OnButtonFormat32(wxCommandEvent& event);
    void FormatFlash(tavorin::FilesystemCode code);

    // ---- For tests ----
    std::map<wxString, std::map<unsigned, FlashInfo>>& GetFlashInfo() { return m_flashInfo; }
    const std::map<wxString, DownloadListItem>& GetListItems() const { return m_listItems; }
    const std::vector<unsigned>& GetNodeIds() const { return m_nodeIds; }
    wxInfoBar* GetInfoBar() const { return m_infoBar; }
    // The message shown and its icon flag; empty while dismissed.
    const wxString& GetInfoBarText() const { return m_infoText; }
    int GetInfoBarFlags() const { return m_infoFlags; }
    wxListCtrl* GetFileList() const;
    bool IsListRefreshPending() const { return m_listRefreshPending; }
    bool HasQueuedListRequests() const { return !m_listRequests.empty(); }
    // Runs the close and list requests waiting for their time now.
    void FlushListRequests();

private:
    void OnStatusUpdate(const wxString& port, unsigned node, const tavorin::FlashStatusResponse& response);
    void OnListExUpdate(const wxString& port, unsigned node, const tavorin::FlashListExResponse& response);
    void OnFlashFormatUpdate(const wxString& port, unsigned node, const tavorin::FlashFormatResponse& response);
    void InitializeTooltips();
    void LoadDownloadSettings();
    void RequestList(const wxString& port, unsigned node, bool resend = false);
    void OnListRequestTimer(wxTimerEvent& event);
    // Sends the status request; a first send starts its count of sends.
    void AskStatus(const wxString& port, unsigned node, bool first);
    // The selected node's tick: asks again once its transfers ended, and
    // repeats a request that got no answer; true when the view changed.
    bool FollowRequests(const wxString& port, unsigned node);
    std::vector<wxString> ActiveDownloads(const wxString& port, unsigned node) const;
    std::vector<wxString> ActiveUploads(const wxString& port, unsigned node) const;
    // Whether a download or an upload of the node is queued or running.
    bool TransfersRunning(const wxString& port, unsigned node) const;
    // Why the node may not be formatted now; empty when it may.
    wxString FormatRefusal(const wxString& port, unsigned node) const;
    bool IsSelected(const wxString& port, unsigned node) const;
    bool Connected() const;
    void ReportUnavailable(const char* handler, const char* prefix = "Download") const;
    // Downloads the one selected file; false stops the loop over the selection.
    bool StartDownload(const wxString& port, unsigned node, const wxString& file);

    TavorinStudio* m_mainFrame;
    wxInfoBar* m_infoBar = nullptr;
    wxString m_infoText;
    int m_infoFlags = 0;
    bool m_constructing = true;
    bool m_listRefreshPending = false;
    std::map<wxString, std::map<unsigned, FlashInfo>> m_flashInfo;
    std::map<wxString, DownloadListItem> m_listItems;
    // What the rows are sorted by (the column -1 before the first sort), and
    // the widest text of each column since the rows were last cleared.
    int m_listSortColumn = -1;
    bool m_listSortAscending = true;
    std::array<int, 5> m_listTextWidths{-1, -1, -1, -1, -1};
    std::vector<unsigned> m_nodeIds;

    // The close and list requests, each sent on its own tick 50 ms apart.
    struct ListRequest {
        wxString port;
        unsigned node = 0;
        bool closeSent = false;
        bool resend = false;
    };
    std::vector<ListRequest> m_listRequests;
    wxTimer m_listRequestTimer;
};
