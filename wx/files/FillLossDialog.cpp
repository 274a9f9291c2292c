#include "wx/files/FillLossDialog.h"

#include "wx/frame/TavorinStudio.h"

FillLossDialog::FillLossDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "FillLossDialog"), m_mainFrame(mainFrame)
{
}

FillLossDialog::~FillLossDialog() = default;

bool FillLossDialog::IsFillLossInProgress(const wxString&) const
{
    return fillLossInProgress;
}

void FillLossDialog::OnProgressUpdate(const wxString&, unsigned, tavorin::ProgressUpdateType, int, const wxString&) {}

void FillLossDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void FillLossDialog::CreateFillLossItem(const wxFileName& file, const wxString& port, bool exportAfterwards)
{
    fillLossRequests.push_back({file.GetFullPath(), port, exportAfterwards});
}
