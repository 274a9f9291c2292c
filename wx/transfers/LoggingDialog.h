// The dialog through which the user records the live data of the connection
// selected in the main window: page 0 writes it into a log file, page 1
// logs into the flash of chosen nodes. The shell (page tool bar, info bar,
// help texts, connection updates) and the file page's settings live here;
// recording itself answers from plain members until its own item lands.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "dll/LogSettings.h"

class TavorinStudio;
class wxAuiToolBar;
class wxBookCtrlBase;
class wxBookCtrlEvent;
class wxCheckedListCtrl;
class wxCommandEvent;
class wxInfoBar;
class wxListEvent;
class wxShowEvent;

// Why file logging starts or stops.
enum LoggingUpdateType : std::uint32_t {
    LOGGING_UPDATE_USER = 0,
    LOGGING_UPDATE_CONNECTION_GONE = 1,
    LOGGING_UPDATE_TIMER = 2,
    LOGGING_UPDATE_STORE_SETTINGS = 3,
    // The library stopped the recording itself; the connection's line says why.
    LOGGING_UPDATE_WRITE_FAILED = 4,
};

class LoggingDialog : public wxDialog {
public:
    static constexpr int kInfoBarHideId = 5001;

    explicit LoggingDialog(TavorinStudio* mainFrame);
    ~LoggingDialog() override;

    // ---- Shell ----
    // Selects the page (when the book has it), toggles its tool and brings the dialog up.
    void ShowTab(unsigned page);
    // Made on the first call; every call sets the bitmaps at the icon size setting.
    void InitToolbar();
    // One trailing "\n" is dropped; an empty text shows nothing.
    void ShowInfoBar(const wxString& text, int flags);
    void OnHideInfoBar(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnToolbar(wxCommandEvent& event);
    void InitializeTooltips();
    // The third argument is not read.
    void OnSerialUpdate(const wxString& port, bool connected, bool unused, bool stateChanged);
    void OnCheckUseFlashTimer(wxCommandEvent& event);

    // ---- Log to File page ----
    // False when a control is missing.
    bool LoadLoggingSettings();
    // Validates the page; stores it only when every check passes.
    bool StoreLoggingSettings();
    // Reconciles the name's compression suffix with the compression choice.
    void ParseCompression(wxString& name, bool strip);
    void OnButtonSelectFile(wxCommandEvent& event);
    void OnButtonExportSettings(wxCommandEvent& event);
    void UpdateButtons(bool forceDisabled);
    void UpdateGUIItems();
    void OnFilenameChanged(wxCommandEvent& event);
    void OnCheckUseFileTimer(wxCommandEvent& event);
    void OnCheckStartFlashLogging(wxCommandEvent& event);
    void OnCheckUseInterval(wxCommandEvent& event);
    void OnCheckConvertFill(wxCommandEvent& event);

    // ---- Recording to a file ----
    // Every start, stop and save of file logging passes here; true when
    // logging was started or stopped, false when nothing was applied.
    bool SetLogging(const wxString& port, bool start, LoggingUpdateType why);
    // An empty name asks for any connection.
    bool IsLogging(const wxString& port) const;
    bool IsLoggingTimerEnabled(const wxString& port) const;
    void OnButtonFileStartStop(wxCommandEvent& event);

    // ---- Log to Flash page ----
    void OnButtonFlashStart(wxCommandEvent& event);
    void OnButtonFlashStop(wxCommandEvent& event);
    void OnNodeListEvent(wxListEvent& event);
    void OnPageChange(wxBookCtrlEvent& event);
    void UpdateFlashStatus(const wxString& port, unsigned node, bool ok, bool on, bool stateResponse);
    void UpdateFlashTimer(const wxString& port, unsigned node, std::int64_t secondsLeft);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnConfigUpdate(const wxString& port, unsigned node);
    bool IsLoggingToFlash(const wxString& port, unsigned node) const;
    // -1 rebuilds every row, 0xFFFF adds none, another id adds or refreshes its row.
    void UpdateNodeID(int addressingID);
    void RemoveNodeID(unsigned addressingID);
    // The checked rows' addressing ids, gateways first.
    std::vector<unsigned> GetNodeIDs();
    void UpdateFlashStartStopButtons();
    void UpdateLoggingEnabledColumn(const wxString& port, unsigned node);
    void UpdateLoggingFromColumn(const wxString& port, unsigned node);
    void FitListColumns();

    // For tests: the connection marked as recording (or not), as a start
    // or a stop would leave it.
    void SetLoggingState(const wxString& port, bool logging, bool timer);

    // For tests.
    wxAuiToolBar* GetPageToolbar() const { return m_pageToolbar; }
    wxInfoBar* GetInfoBar() const { return m_infoBar; }
    wxCheckedListCtrl* GetNodeList() const { return m_nodeList; }
    // The text the info bar shows, empty when dismissed.
    const wxString& GetInfoBarText() const { return m_infoBarText; }
    int GetInfoBarFlags() const { return m_infoBarFlags; }

private:
    wxBookCtrlBase* Book() const;
    void CreateNodeList(wxWindow* panel);
    bool IsSelectedOpen() const;
    bool IsPortOpen(const wxString& port) const;
    void DismissInfoBar();
    // The connection as the log lines name it: "device (port)", or the port.
    wxString ConnectionLabel(const wxString& port);
    bool PassesStartChecks(const wxString& port);
    // False when the user declined the question about the listed nodes.
    bool ConfirmNodes(const wxString& port, const std::map<unsigned, bool>& nodes, const char* question);
    bool ApplyLogging(const wxString& port, bool start, LoggingUpdateType why, wxString& fileToProcess);
    void QueueFollowUp(const wxString& port, const wxString& file);
    long FindRow(unsigned addressingID) const;
    void SetRowNode(long row, const wxString& port, unsigned addressingID);
    void RememberCheckStates();

    TavorinStudio* m_mainFrame;
    wxAuiToolBar* m_pageToolbar = nullptr;
    bool m_initialising = true;
    wxInfoBar* m_infoBar = nullptr;
    wxCheckedListCtrl* m_nodeList = nullptr;
    // Port, then addressing id.
    std::map<wxString, std::map<unsigned, bool>> m_nodeChecked;
    std::map<wxString, std::map<unsigned, bool>> m_flashLogging;
    std::map<wxString, tavorin::LogWriterSettings> m_writerSettings;
    // Use-timer flag and seconds, chosen when logging started.
    std::map<wxString, std::pair<bool, std::int64_t>> m_fileTimer;
    // Own binary logs only: they alone get the follow-up jobs.
    std::map<wxString, wxString> m_logFile;
    // The connection whose nodes the rows show.
    wxString m_listPort;
    bool m_fitDeferred = false;
    wxString m_infoBarText;
    int m_infoBarFlags = 0;
    int m_fileToolId = wxID_NONE;
    int m_flashToolId = wxID_NONE;
};
