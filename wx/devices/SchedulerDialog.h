// The scheduler console of the expert mode: one of eighteen raw requests
// (the scheduler's timed events and channel actions, a few service
// requests, the data-acquisition channels' TEDS mode) is built from the
// fields of its page and sent to a node of the selected connection; what
// was sent, and every scheduler reply that arrives, is written as text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/dialog.h>

namespace tavorin {
class TavorinCommands;
}  // namespace tavorin

class TavorinStudio;
class wxCommandEvent;
class wxRadioButton;

class SchedulerDialog : public wxDialog {
public:
    explicit SchedulerDialog(TavorinStudio* mainFrame);
    ~SchedulerDialog() override;

    // Main window hand-overs (GUI thread).
    void OnCommandUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommands>& command);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);

    // -1 rebuilds the node choice from the selected connection.
    void UpdateNodeID(int node);
    void RemoveNodeID(unsigned node);

    void OnCommandChoice(wxCommandEvent& event);
    void OnButtonSend(wxCommandEvent& event);
    void OnButtonClear(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);

    // The addressing ids behind the node choice's entries.
    const std::vector<unsigned>& GetNodeIDs() const { return m_nodeIDs; }

private:
    void LogUnavailable(const char* method);

    TavorinStudio* m_mainFrame;
    std::vector<wxRadioButton*> m_commandButtons;
    std::vector<unsigned> m_nodeIDs;
};
