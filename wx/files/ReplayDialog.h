// The replay dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

namespace tavorin {
class DeviceInfo;
}  // namespace tavorin

class TavorinStudio;
class wxCommandEvent;

class ReplayDialog : public wxDialog {
public:
    explicit ReplayDialog(TavorinStudio* mainFrame);
    ~ReplayDialog() override;

    tavorin::DeviceInfo GetDeviceInfo(unsigned addressingID) const;
    wxString GetLogFile() const;
    bool IsPaused() const;
    bool IsRealTime() const;
    bool IsStarted() const;
    void OnButtonStart(wxCommandEvent& event);
    void OnButtonStop(wxCommandEvent& event);
    void OnProgressUpdate(const wxString& port, unsigned node, int percent, const wxString& text);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);

    // The answers of this least form.
    bool paused = false;
    bool realTime = true;
    bool started = false;

private:
    TavorinStudio* m_mainFrame;
};
