// The 3-D tracker view, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

namespace tavorin {
struct Sample;
}  // namespace tavorin

class TavorinStudio;

class TrackerDialog : public wxDialog {
public:
    explicit TrackerDialog(TavorinStudio* mainFrame);
    ~TrackerDialog() override;

    void AddSample(unsigned node, const tavorin::Sample& sample);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    void StoreWindowParameters();
    // Draws what the samples since the last call changed (the toolkit's
    // immediate repaint as well).
    void Update() override;
    void UpdateSettings();

private:
    TavorinStudio* m_mainFrame;
};
