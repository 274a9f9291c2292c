// The logging dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

// Why file logging starts or stops.
enum LoggingUpdateType : std::uint32_t {
    LOGGING_UPDATE_USER = 0,
    LOGGING_UPDATE_CONNECTION_GONE = 1,
    LOGGING_UPDATE_TIMER = 2,
    LOGGING_UPDATE_STORE_SETTINGS = 3,
};

class LoggingDialog : public wxDialog {
public:
    explicit LoggingDialog(TavorinStudio* mainFrame);
    ~LoggingDialog() override;

    void InitToolbar();
    bool IsLogging(const wxString& port) const;
    bool IsLoggingTimerEnabled(const wxString& port) const;
    bool IsLoggingToFlash(const wxString& port, unsigned node) const;
    void LoadLoggingSettings();
    void OnConfigUpdate(const wxString& port, unsigned node);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    bool SetLogging(const wxString& port, bool start, LoggingUpdateType why);
    void ShowTab(unsigned page);
    void UpdateFlashStatus(const wxString& port, unsigned node, bool ok, bool on, bool stateResponse);
    void UpdateFlashTimer(const wxString& port, unsigned node, std::int64_t secondsLeft);

    // The answers of this least form.
    bool logging = false;
    bool loggingTimerEnabled = false;
    bool loggingToFlash = false;
    int shownTab = -1;  // the last page ShowTab showed

private:
    TavorinStudio* m_mainFrame;
};
