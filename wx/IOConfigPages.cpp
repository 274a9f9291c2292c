// The IO port dialog's Sync page, its output voltage checks and its apply,
// request, store and restore buttons. Their item fills these in; until then
// they change nothing, so the other pages already work around them.
#include "wx/IOConfigDialog.h"

void IOConfigDialog::OnSyncInputOutput(wxCommandEvent&) {}

bool IOConfigDialog::LoadIOModeSync() { return false; }

IOConfigDialog::Settings IOConfigDialog::GetIOModeSync() { return nullptr; }

void IOConfigDialog::OnSyncVoltageSelect(wxCommandEvent&) {}

void IOConfigDialog::OnSyncImpedanceEnable(wxCommandEvent&) {}

void IOConfigDialog::OnValidateVoltage(unsigned, const wxString&, bool) {}

void IOConfigDialog::OnImpedanceEnable(bool, wxChoice*) {}

void IOConfigDialog::OnButtonApply(wxCommandEvent&) {}

void IOConfigDialog::OnButtonRefresh(wxCommandEvent&) {}

void IOConfigDialog::OnButtonStore(wxCommandEvent&) {}

void IOConfigDialog::OnButtonRestore(wxCommandEvent&) {}

void IOConfigDialog::OnStoreConfigResponse(const wxString&, unsigned, bool) {}
