#include "wx/transfers/UploadDialog.h"

#include "wx/frame/TavorinStudio.h"

UploadDialog::UploadDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "UploadDialog"), m_mainFrame(mainFrame)
{
}

UploadDialog::~UploadDialog() = default;

bool UploadDialog::IsUploadActive() const
{
    return uploadActive;
}

void UploadDialog::OnNodeUpdate(const wxString&, int, bool) {}

void UploadDialog::OnProgressUpdate(const wxString&, unsigned, int, const wxString&) {}

void UploadDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}
