// The connection dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "wx/TavorinStudio.h"

class wxCommandEvent;

class ConnectionDialog : public wxDialog {
public:
    explicit ConnectionDialog(TavorinStudio* mainFrame);
    ~ConnectionDialog() override;

    void CloseSerial(const wxString& port);
    ConnectionInfo GetConnectionInfo(const wxString& port) const;
    wxString GetDeviceName(const wxString& port) const;
    void Initialize();
    void OnButtonAvailable(wxCommandEvent& event);
    // The remembered state the polling timer relies on: 2 open, 0 closed.
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged,
                        const wxString& text);
    void OpenSerial(const wxString& port);
    std::vector<ConnectionInfo> UpdateSerialPorts(bool quiet);

private:
    TavorinStudio* m_mainFrame;
};
