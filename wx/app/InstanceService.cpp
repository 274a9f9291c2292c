/*
 * Passes file paths between two instances: HandOverFiles in the later one connects with a topic
 * and executes the path, and in the running one CServer makes a CConnection whose OnExec ends in
 * OpenHandedOver.
 */
#include "wx/app/InstanceService.h"

#include <memory>

#include <wx/log.h>

#include "wx/frame/TavorinStudio.h"

CConnection::~CConnection() = default;

bool CConnection::OnExec(const wxString& topic, const wxString& data)
{
    return studio::OpenHandedOver(m_mainFrame, topic, data);
}

CServer::~CServer() = default;

wxConnectionBase* CServer::OnAcceptConnection(const wxString& /*topic*/) { return new CConnection(m_mainFrame); }

namespace studio {

namespace {

bool Deliver(wxTCPClient& client, const wxString& service, const wxString& topic, const wxString& path)
{
    // Finding no server is an ordinary outcome, told by the return value, so the toolkit's own
    // error messages are muted.
    wxLogNull quiet;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", service, topic));
    if (!connection) {
        return false;
    }
    connection->Execute(path);
    connection->Disconnect();
    return true;
}

}  // namespace

bool OpenHandedOver(TavorinStudio* mainFrame, const wxString& topic, const wxString& data)
{
    if (mainFrame == nullptr) {
        return false;
    }
    TavorinStudio::ShowOnTop(mainFrame);
    // Another topic only raises the window and still counts as handled.
    if (topic == "file") {
        mainFrame->LoadFile(data);
    } else if (topic == "fwu") {
        mainFrame->LoadFWU(data);
    }
    return true;
}

bool HandOverFiles(const wxString& service, const wxString* file, const wxString* fwu)
{
    wxTCPClient client;
    bool delivered = false;
    if (file != nullptr) {
        delivered = Deliver(client, service, "file", *file) || delivered;
    }
    if (fwu != nullptr) {
        // Deliver stands left of the || so that this path is sent even when the first one got
        // through.
        delivered = Deliver(client, service, "fwu", *fwu) || delivered;
    }
    return delivered;
}

}  // namespace studio
