/*
 * Builds a titled dialog as a child of the main window and keeps that window's pointer; its update
 * handlers leave the state unchanged.
 */
#include "wx/ServiceDialog.h"

#include "wx/TavorinStudio.h"

ServiceDialog::ServiceDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "ServiceDialog"), m_mainFrame(mainFrame)
{
}

ServiceDialog::~ServiceDialog() = default;

void ServiceDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void ServiceDialog::OnServiceResponse(const wxString&, unsigned, const std::shared_ptr<tavorin::ServiceResponse>&) {}

void ServiceDialog::OnNodeUpdate(const wxString&, int, bool) {}
