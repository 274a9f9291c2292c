#include "wx/files/ConvertDialog.h"

#include "wx/frame/TavorinStudio.h"

ConvertDialog::ConvertDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "ConvertDialog"), m_mainFrame(mainFrame)
{
}

ConvertDialog::~ConvertDialog() = default;

bool ConvertDialog::IsConvertActive() const
{
    return convertActive;
}

void ConvertDialog::LoadFile(const wxString& path)
{
    m_mainFrame->AddLog(LOGLEVEL_INFO, "Open log file: " + path);
}

void ConvertDialog::OnProgressUpdate(const wxString&, unsigned, tavorin::ProgressUpdateType, int, const wxString&) {}

void ConvertDialog::CreateConvertItem(const wxString& file, bool flag) { convertRequests.emplace_back(file, flag); }
