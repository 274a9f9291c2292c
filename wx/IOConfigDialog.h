// The IO configuration dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

namespace tavorin {
class TavorinConfig;
}  // namespace tavorin

class TavorinStudio;

class IOConfigDialog : public wxDialog {
public:
    explicit IOConfigDialog(TavorinStudio* mainFrame);
    ~IOConfigDialog() override;

    void InitToolbar();
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    // A node's IO or data-acquisition descriptors arrived.
    void OnConfigUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinConfig>& config);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnStoreConfigResponse(const wxString& port, unsigned node, bool result);
    void SendIOTriggerForceCommand(const wxString& port, unsigned node, unsigned ioPort, bool high);
    void UpdateIOToggleButton(bool enable, bool high);
    void UpdateIOToolbar();

private:
    TavorinStudio* m_mainFrame;
};
