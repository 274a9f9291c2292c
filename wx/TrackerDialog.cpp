/*
 * Builds the tracker dialog as a child window of the main window; samples and notices are accepted
 * without effect, and Update goes on to the wxDialog repaint.
 */
#include "wx/TrackerDialog.h"

#include "wx/TavorinStudio.h"

TrackerDialog::TrackerDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "TrackerDialog"), m_mainFrame(mainFrame)
{
}

TrackerDialog::~TrackerDialog() = default;

void TrackerDialog::AddSample(unsigned, const tavorin::Sample&) {}

void TrackerDialog::OnNodeUpdate(const wxString&, int, bool) {}

void TrackerDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void TrackerDialog::StoreWindowParameters() {}

void TrackerDialog::UpdateSettings() {}

void TrackerDialog::Update() { wxDialog::Update(); }
