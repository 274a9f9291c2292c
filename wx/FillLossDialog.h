// The fill-loss dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

namespace tavorin {
enum ProgressUpdateType : std::uint32_t;
}  // namespace tavorin

class TavorinStudio;

class FillLossDialog : public wxDialog {
public:
    explicit FillLossDialog(TavorinStudio* mainFrame);
    ~FillLossDialog() override;

    bool IsFillLossInProgress(const wxString& port) const;
    void OnProgressUpdate(const wxString& port, unsigned node, tavorin::ProgressUpdateType type, int percent,
                          const wxString& text);
    void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);

    // The answers of this least form.
    bool fillLossInProgress = false;

private:
    TavorinStudio* m_mainFrame;
};
