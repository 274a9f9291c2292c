/*
 * Answers logging queries from three public flags and ignores the port and node passed in, so one
 * value stands for every connection. The update handlers leave those flags untouched. ShowTab is
 * the one method that acts on the window, raising it through the main frame's class.
 */
#include "wx/LoggingDialog.h"

#include "wx/TavorinStudio.h"

LoggingDialog::LoggingDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "LoggingDialog"), m_mainFrame(mainFrame)
{
}

LoggingDialog::~LoggingDialog() = default;

void LoggingDialog::InitToolbar() {}

bool LoggingDialog::IsLogging(const wxString&) const
{
    return logging;
}

bool LoggingDialog::IsLoggingTimerEnabled(const wxString&) const
{
    return loggingTimerEnabled;
}

bool LoggingDialog::IsLoggingToFlash(const wxString&, unsigned) const
{
    return loggingToFlash;
}

void LoggingDialog::LoadLoggingSettings() {}

void LoggingDialog::OnConfigUpdate(const wxString&, unsigned) {}

void LoggingDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void LoggingDialog::OnNodeUpdate(const wxString&, int, bool) {}

// Returns true for start and stop alike without touching the flag, so IsLogging answers the same
// afterwards.
bool LoggingDialog::SetLogging(const wxString&, bool, LoggingUpdateType)
{
    return true;
}

void LoggingDialog::ShowTab(unsigned page)
{
    shownTab = static_cast<int>(page);
    TavorinStudio::ShowOnTop(this);
}

void LoggingDialog::UpdateFlashStatus(const wxString&, unsigned, bool, bool, bool) {}

void LoggingDialog::UpdateFlashTimer(const wxString&, unsigned, std::int64_t) {}
