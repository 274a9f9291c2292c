// The single-instance hand-over: a later start with a file passes its path
// to the running instance over a local socket and ends.
#pragma once

#include <wx/ipc.h>

class TavorinStudio;

class CConnection : public wxTCPConnection {
public:
    explicit CConnection(TavorinStudio* mainFrame) : m_mainFrame(mainFrame) {}
    ~CConnection() override;

    // Topic "file" opens a recorded file, "fwu" a firmware file.
    bool OnExec(const wxString& topic, const wxString& data) override;

private:
    TavorinStudio* m_mainFrame;
};

class CServer : public wxTCPServer {
public:
    explicit CServer(TavorinStudio* mainFrame) : m_mainFrame(mainFrame) {}
    ~CServer() override;

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    TavorinStudio* m_mainFrame;
};

namespace studio {

// What a connection does with one execute request; false without a window.
bool OpenHandedOver(TavorinStudio* mainFrame, const wxString& topic, const wxString& data);

// Sends each given path on its own connection, the file first; false when
// not one of them could be delivered.
bool HandOverFiles(const wxString& service, const wxString* file, const wxString* fwu);

}  // namespace studio
