// The flash download dialog, in its least form: the operations the main window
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

class DownloadDialog : public wxDialog {
public:
    explicit DownloadDialog(TavorinStudio* mainFrame);
    ~DownloadDialog() override;

    bool IsDownloadActive() const;
    void OnCommandUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommands>& command);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void RefreshFileList();

    // The answers of this least form.
    bool downloadActive = false;

private:
    TavorinStudio* m_mainFrame;
};
