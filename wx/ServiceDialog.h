// The service console, in its least form: the operations the main window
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

class ServiceDialog : public wxDialog {
public:
    explicit ServiceDialog(TavorinStudio* mainFrame);
    ~ServiceDialog() override;

    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void OnServiceResponse(const wxString& port, unsigned node,
                           const std::shared_ptr<tavorin::ServiceResponse>& response);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);

private:
    TavorinStudio* m_mainFrame;
};
