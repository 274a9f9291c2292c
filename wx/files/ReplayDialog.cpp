#include "wx/files/ReplayDialog.h"

#include "data/DeviceInfo.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

ReplayDialog::ReplayDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "ReplayDialog"), m_mainFrame(mainFrame)
{
}

ReplayDialog::~ReplayDialog() = default;

tavorin::DeviceInfo ReplayDialog::GetDeviceInfo(unsigned) const
{
    return tavorin::DeviceInfo(0UL);
}

wxString ReplayDialog::GetLogFile() const
{
    return "log:" + m_mainFrame->GetConfig().replayLogfile;
}

bool ReplayDialog::IsPaused() const
{
    return paused;
}

bool ReplayDialog::IsRealTime() const
{
    return realTime;
}

bool ReplayDialog::IsStarted() const
{
    return started;
}

void ReplayDialog::OnButtonStart(wxCommandEvent&) {}

void ReplayDialog::OnButtonStop(wxCommandEvent&) {}

void ReplayDialog::OnProgressUpdate(const wxString&, unsigned, int, const wxString&) {}

void ReplayDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}
