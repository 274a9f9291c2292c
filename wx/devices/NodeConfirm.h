// The confirmation of a node command from the main window: shows what is
// about to be sent, lets the user tick its receivers in a list of the
// selected connection's nodes (or broadcast it) and, on Yes, hands one send
// per receiver to the main window. The check marks are remembered per
// addressing id, across rebuilds of the list.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/dialog.h>

class TavorinStudio;
class wxCheckedListCtrl;
class wxCommandEvent;

// The node command the confirmation is about.
enum NodeConfirmType : std::uint32_t {
    NODE_CONFIRM_FORMAT = 0,
    NODE_CONFIRM_STORE = 1,
    NODE_CONFIRM_RESTORE = 2,
    NODE_CONFIRM_STATUS = 3,
    NODE_CONFIRM_POWER_DOWN = 4,
    NODE_CONFIRM_MONITORING_ON = 5,
    NODE_CONFIRM_MONITORING_OFF = 6,
    NODE_CONFIRM_NONE = 7,
};

class NodeConfirm : public wxDialog {
public:
    explicit NodeConfirm(TavorinStudio* mainFrame);
    ~NodeConfirm() override;

    // Main window hand-overs (GUI thread).
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void SetConfirmAction(NodeConfirmType action);

    // -1 rebuilds the list from the selected connection, 0xFFFF adds nothing.
    void UpdateNodeID(int addressingID);
    void RemoveNodeID(unsigned addressingID);
    // The receivers of the next command: 0xFFFF alone when broadcasting.
    std::vector<unsigned> GetNodeIDs();

    void OnButtonYes(wxCommandEvent& event);
    void OnButtonNo(wxCommandEvent& event);
    void OnCheckBroadcast(wxCommandEvent& event);
    void InitializeTooltips();

    NodeConfirmType GetConfirmAction() const { return m_confirmType; }
    // Null when the layout lacked its place.
    wxCheckedListCtrl* GetNodeList() const { return m_nodeList; }

private:
    void LogUnavailable(const char* method);
    void RememberCheckStates();
    void SetRowNode(long row, const wxString& port, unsigned addressingID);
    void SendTo(unsigned addressingID, const wxString& port);

    TavorinStudio* m_mainFrame;
    wxCheckedListCtrl* m_nodeList = nullptr;
    NodeConfirmType m_confirmType = NODE_CONFIRM_NONE;
    std::map<unsigned, bool> m_nodeChecked;
};
