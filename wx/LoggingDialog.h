// The dialog through which the user records the live data of the connection
// selected in the main window: page 0 writes it into a log file, page 1
// logs into the flash of chosen nodes. The shell (page tool bar, info bar,
// help texts, connection updates) and the file page's settings live here;
// recording itself answers from plain members until its own item lands.
#pragma once

#include <cstdint>
#include <map>

#include <wx/dialog.h>
#include <wx/string.h>

class TavorinStudio;
class wxAuiToolBar;
class wxBookCtrlBase;
class wxCheckedListCtrl;
class wxCommandEvent;
class wxInfoBar;
class wxShowEvent;

// Why file logging starts or stops.
enum LoggingUpdateType : std::uint32_t {
    LOGGING_UPDATE_USER = 0,
    LOGGING_UPDATE_CONNECTION_GONE = 1,
    LOGGING_UPDATE_TIMER = 2,
    LOGGING_UPDATE_STORE_SETTINGS = 3,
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
    void OnShow(wxShowEvent& event);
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

    // ---- Recording (answers of the least form until recording lands) ----
    bool IsLogging(const wxString& port) const;
    bool IsLoggingTimerEnabled(const wxString& port) const;
    bool IsLoggingToFlash(const wxString& port, unsigned node) const;
    void OnConfigUpdate(const wxString& port, unsigned node);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    bool SetLogging(const wxString& port, bool start, LoggingUpdateType why);
    void UpdateFlashStatus(const wxString& port, unsigned node, bool ok, bool on, bool stateResponse);
    void UpdateFlashTimer(const wxString& port, unsigned node, std::int64_t secondsLeft);

    bool logging = false;
    bool loggingTimerEnabled = false;
    bool loggingToFlash = false;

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
    void DismissInfoBar();

    TavorinStudio* m_mainFrame;
    wxAuiToolBar* m_pageToolbar = nullptr;
    bool m_firstShow = true;
    bool m_initialising = true;
    wxInfoBar* m_infoBar = nullptr;
    wxCheckedListCtrl* m_nodeList = nullptr;
    // Port, then addressing id.
    std::map<wxString, std::map<unsigned, bool>> m_nodeChecked;
    std::map<wxString, std::map<unsigned, bool>> m_flashLogging;
    wxString m_infoBarText;
    int m_infoBarFlags = 0;
    int m_fileToolId = wxID_NONE;
    int m_flashToolId = wxID_NONE;
};
