/*
 * Builds a dialog below the main window and records the last renderer number handed to it.
 */
#include "wx/TOFDialog.h"

#include "wx/TavorinStudio.h"

TOFDialog::TOFDialog(TavorinStudio* mainFrame) : wxDialog(mainFrame, wxID_ANY, "TOFDialog"), m_mainFrame(mainFrame) {}

TOFDialog::~TOFDialog() = default;

void TOFDialog::AddSample(const wxString&, unsigned, const tavorin::Sample&) {}

void TOFDialog::OnConfigUpdate(const wxString&, unsigned) {}

void TOFDialog::OnNodeUpdate(const wxString&, int, bool) {}

void TOFDialog::SetHardwareAcceleration(unsigned renderer)
{
    // Stored signed, because -1 marks that no renderer was given yet.
    hardwareAcceleration = static_cast<int>(renderer);
}

void TOFDialog::StoreWindowParameters() {}

void TOFDialog::Update() { wxDialog::Update(); }
