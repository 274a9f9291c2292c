// The fill-loss dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/filename.h>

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

    // Queues a fill of the recorded file on the port; in this least form
    // the request is only kept.
    void CreateFillLossItem(const wxFileName& file, const wxString& port, bool exportAfterwards);

    // Shows how an export the window asked for has ended; this least form
    // only keeps the texts.
    void UpdateFillLossText(const wxString& text) { fillLossTexts.push_back(text); }
    std::vector<wxString> fillLossTexts;

    // The answers of this least form.
    bool fillLossInProgress = false;
    struct FillLossRequest {
        wxString file;
        wxString port;
        bool exportAfterwards = false;
    };
    std::vector<FillLossRequest> fillLossRequests;

private:
    TavorinStudio* m_mainFrame;
};
