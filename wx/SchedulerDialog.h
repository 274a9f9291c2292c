// The scheduler console, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

namespace tavorin {
class TavorinCommands;
}  // namespace tavorin

class TavorinStudio;

class SchedulerDialog : public wxDialog {
public:
    explicit SchedulerDialog(TavorinStudio* mainFrame);
    ~SchedulerDialog() override;

    void OnCommandUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommands>& command);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);

private:
    TavorinStudio* m_mainFrame;
};
