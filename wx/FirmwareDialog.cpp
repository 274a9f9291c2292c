/*
 * Logs the path given to LoadFile in the main window's log, and ignores node, serial and service
 * updates. The log call goes through the stored main window pointer, which therefore has to
 * outlive the dialog.
 */
#include "wx/FirmwareDialog.h"

#include "wx/TavorinStudio.h"

FirmwareDialog::FirmwareDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "FirmwareDialog"), m_mainFrame(mainFrame)
{
}

FirmwareDialog::~FirmwareDialog() = default;

void FirmwareDialog::LoadFile(const wxString& path)
{
    m_mainFrame->AddLog(LOGLEVEL_INFO, "Open firmware file: " + path);
}

void FirmwareDialog::OnNodeUpdate(const wxString&, int, bool) {}

void FirmwareDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void FirmwareDialog::OnServiceResponse(const wxString&, unsigned, const std::shared_ptr<tavorin::ServiceResponse>&) {}
