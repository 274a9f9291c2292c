// The service console: sends one of the service protocol's requests to a
// node of the selected connection, or to all of them, and prints every
// known response as text at the end of one multi-line text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/dialog.h>

namespace tavorin {
class ServiceRequest;
class ServiceResponse;
class ServiceResponseEcho;
class ServiceResponseError;
class ServiceResponseGetProcessStats;
class ServiceResponseGetSerialNr;
class ServiceResponseGetVersion;
class ServiceResponseListARPs;
class ServiceResponseListConnectors;
class ServiceResponseListForwarders;
class ServiceResponseListInterfaces;
class ServiceResponseNetInfo;
enum ServiceGroup : std::uint32_t;
}  // namespace tavorin

class TavorinStudio;
class wxCommandEvent;
class wxTextCtrl;

class ServiceDialog : public wxDialog {
public:
    explicit ServiceDialog(TavorinStudio* mainFrame);
    ~ServiceDialog() override;

    // Main window hand-overs (GUI thread).
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnServiceResponse(const wxString& port, unsigned node,
                           const std::shared_ptr<tavorin::ServiceResponse>& response);

    void UpdateNodeID(int node);
    void RemoveNodeID(unsigned node);
    void GetSelectedService(tavorin::ServiceGroup& group, unsigned char& command);
    void SendServiceRequest(const tavorin::ServiceRequest& request, unsigned node);

    void OnButtonSend(wxCommandEvent& event);
    void OnButtonClear(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnChoiceCommand(wxCommandEvent& event);
    void OnCheckBroadcast(wxCommandEvent& event);

    // The printers, one per known response kind.
    void OnServiceResponseError(const wxString& port, unsigned node, const tavorin::ServiceResponseError& response);
    void OnServiceResponseNetInfo(const wxString& port, unsigned node,
                                  const tavorin::ServiceResponseNetInfo& response);
    void OnServiceResponseEcho(const wxString& port, unsigned node, const tavorin::ServiceResponseEcho& response);
    void OnServiceResponseGetVersion(const wxString& port, unsigned node,
                                     const tavorin::ServiceResponseGetVersion& response);
    void OnServiceResponseGetSerialNr(const wxString& port, unsigned node,
                                      const tavorin::ServiceResponseGetSerialNr& response);
    void OnServiceResponseGetProcessStats(const wxString& port, unsigned node,
                                          const tavorin::ServiceResponseGetProcessStats& response);
    void OnServiceResponseListInterfaces(const wxString& port, unsigned node,
                                         const tavorin::ServiceResponseListInterfaces& response);
    void OnServiceResponseGetListARPs(const wxString& port, unsigned node,
                                      const tavorin::ServiceResponseListARPs& response);
    void OnServiceResponseGetListForwarders(const wxString& port, unsigned node,
                                            const tavorin::ServiceResponseListForwarders& response);
    void OnServiceResponseGetListConnectors(const wxString& port, unsigned node,
                                            const tavorin::ServiceResponseListConnectors& response);

private:
    void FillCommands();
    void InitializeTooltips();
    // The payload the chosen command needs, asked of the user; false when
    // nothing is to be sent.
    bool AskPayload(tavorin::ServiceGroup group, unsigned char command, wxTextCtrl& responseText,
                    std::vector<unsigned char>& payload);
    // The response text with the printer's header and source lines written,
    // or null (logged) when the layout lacks it.
    wxTextCtrl* BeginPrint(const char* logName, const char* header, const wxString& port, unsigned node);
    void LogUnavailable(const char* method);

    TavorinStudio* m_mainFrame;
    wxString m_addressPayload;
    std::uint32_t m_interfaceID = 0;
    std::vector<unsigned> m_nodeIDs;
    std::int32_t m_savedVersion = -1;
};
