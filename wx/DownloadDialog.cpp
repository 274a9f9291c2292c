/*
 * Answers whether a download is active from the public downloadActive member, which starts false
 * and holds whatever was last assigned. The update calls and the file list refresh are accepted
 * and do nothing.
 */
#include "wx/DownloadDialog.h"

#include "wx/TavorinStudio.h"

DownloadDialog::DownloadDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "DownloadDialog"), m_mainFrame(mainFrame)
{
}

DownloadDialog::~DownloadDialog() = default;

bool DownloadDialog::IsDownloadActive() const
{
    return downloadActive;
}

void DownloadDialog::OnCommandUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinCommands>&) {}

void DownloadDialog::OnNodeUpdate(const wxString&, int, bool) {}

void DownloadDialog::OnProgressUpdate(const wxString&, unsigned, int, const wxString&) {}

void DownloadDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void DownloadDialog::RefreshFileList() {}
