// The time-of-flight view, in its least form: the operations the main window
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

class TOFDialog : public wxDialog {
public:
    explicit TOFDialog(TavorinStudio* mainFrame);
    ~TOFDialog() override;

    void AddSample(const wxString& port, unsigned node, const tavorin::Sample& sample);
    void OnConfigUpdate(const wxString& port, unsigned node);
    void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    void SetHardwareAcceleration(unsigned renderer);
    void StoreWindowParameters();
    // Draws what the samples since the last call changed (the toolkit's
    // immediate repaint as well).
    void Update() override;

    // The answers of this least form.
    int hardwareAcceleration = -1;  // the last renderer given, -1 before

private:
    TavorinStudio* m_mainFrame;
};
