// The node command confirmation, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

// The node command the confirmation is about.
enum NodeConfirmType : std::uint32_t {
    NODE_CONFIRM_FORMAT = 0,
    NODE_CONFIRM_STORE = 1,
    NODE_CONFIRM_RESTORE = 2,
    NODE_CONFIRM_STATUS = 3,
    NODE_CONFIRM_POWER_DOWN = 4,
    NODE_CONFIRM_MONITORING_ON = 5,
    NODE_CONFIRM_MONITORING_OFF = 6,
};

class NodeConfirm : public wxDialog {
public:
    explicit NodeConfirm(TavorinStudio* mainFrame);
    ~NodeConfirm() override;

    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void SetConfirmAction(NodeConfirmType action);

    // The answers of this least form.
    NodeConfirmType confirmAction = NODE_CONFIRM_FORMAT;

private:
    TavorinStudio* m_mainFrame;
};
