// The firmware update dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

namespace tavorin {
class ServiceResponse;
}  // namespace tavorin

class TavorinStudio;

class FirmwareDialog : public wxDialog {
public:
    explicit FirmwareDialog(TavorinStudio* mainFrame);
    ~FirmwareDialog() override;

    void LoadFile(const wxString& path);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnServiceResponse(const wxString& port, unsigned node,
                           const std::shared_ptr<tavorin::ServiceResponse>& response);

private:
    TavorinStudio* m_mainFrame;
};
