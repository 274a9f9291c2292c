// The flash upload dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class UploadDialog : public wxDialog {
public:
    explicit UploadDialog(TavorinStudio* mainFrame);
    ~UploadDialog() override;

    bool IsUploadActive() const;
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);

    // The answers of this least form.
    bool uploadActive = false;

private:
    TavorinStudio* m_mainFrame;
};
