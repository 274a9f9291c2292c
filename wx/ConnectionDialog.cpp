/*
 * Answers the main window's connection calls with empty or fixed results, so most calls leave no
 * trace. The one that changes state is OnSerialUpdate, which writes through the main window into
 * the shared configuration.
 */
#include "wx/ConnectionDialog.h"

#include "wx/TavorinStudioConfig.h"

ConnectionDialog::ConnectionDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "ConnectionDialog"), m_mainFrame(mainFrame)
{
}

ConnectionDialog::~ConnectionDialog() = default;

void ConnectionDialog::CloseSerial(const wxString&) {}

ConnectionInfo ConnectionDialog::GetConnectionInfo(const wxString&) const
{
    ConnectionInfo info;
    info.type = static_cast<tavorin::ConnectionType>(4);
    return info;
}

wxString ConnectionDialog::GetDeviceName(const wxString&) const
{
    return {};
}

void ConnectionDialog::Initialize() {}

void ConnectionDialog::OnButtonAvailable(wxCommandEvent&) {}

void ConnectionDialog::OnSerialUpdate(const wxString& port, bool open, bool, bool, const wxString&)
{
    // A closed port is stored as PORT_NOT_CONNECTED rather than removed from portStates.
    m_mainFrame->GetConfig().portStates[port] = open ? PORT_OPEN : PORT_NOT_CONNECTED;
}

void ConnectionDialog::OpenSerial(const wxString&) {}

std::vector<ConnectionInfo> ConnectionDialog::UpdateSerialPorts(bool)
{
    return {};
}
