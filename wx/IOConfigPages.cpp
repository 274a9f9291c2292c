// The IO port dialog's mode pages and its apply, request, store and restore
// buttons. Their items fill these in; until then they change nothing, so
// the frame and the port toolbar already work around them.
#include "wx/IOConfigDialog.h"

void IOConfigDialog::SelectActiveIOModePage() {}

void IOConfigDialog::OnIOModeSelect(wxCommandEvent&) {}

bool IOConfigDialog::LoadIOCommon() { return false; }

bool IOConfigDialog::LoadGPIO() { return false; }

void IOConfigDialog::OnTriggerInputOutput(wxCommandEvent&) {}

void IOConfigDialog::OnTriggerVoltageSelect(wxCommandEvent&) {}

void IOConfigDialog::OnTriggerInput(wxCommandEvent&) {}

void IOConfigDialog::OnTriggerOutput(wxCommandEvent&) {}

void IOConfigDialog::OnTriggerImpedanceEnable(wxCommandEvent&) {}

void IOConfigDialog::OnSyncInputOutput(wxCommandEvent&) {}

void IOConfigDialog::OnSyncVoltageSelect(wxCommandEvent&) {}

void IOConfigDialog::OnSyncImpedanceEnable(wxCommandEvent&) {}

void IOConfigDialog::OnButtonApply(wxCommandEvent&) {}

void IOConfigDialog::OnButtonRefresh(wxCommandEvent&) {}

void IOConfigDialog::OnButtonStore(wxCommandEvent&) {}

void IOConfigDialog::OnButtonRestore(wxCommandEvent&) {}

void IOConfigDialog::OnStoreConfigResponse(const wxString&, unsigned, bool) {}
