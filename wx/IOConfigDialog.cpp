/*
 * Creates the dialog as a child window of the main frame and keeps a plain pointer to that frame.
 * The notifications and commands it accepts return at once and change nothing, so callers need no
 * particular order.
 */
#include "wx/IOConfigDialog.h"

#include "wx/TavorinStudio.h"

IOConfigDialog::IOConfigDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "IOConfigDialog"), m_mainFrame(mainFrame)
{
}

IOConfigDialog::~IOConfigDialog() = default;

void IOConfigDialog::InitToolbar() {}

void IOConfigDialog::OnNodeUpdate(const wxString&, int, bool) {}

void IOConfigDialog::OnConfigUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinConfig>&) {}

void IOConfigDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void IOConfigDialog::OnStoreConfigResponse(const wxString&, unsigned, bool) {}

void IOConfigDialog::SendIOTriggerForceCommand(const wxString&, unsigned, unsigned, bool) {}

void IOConfigDialog::UpdateIOToggleButton(bool, bool) {}

void IOConfigDialog::UpdateIOToolbar() {}
