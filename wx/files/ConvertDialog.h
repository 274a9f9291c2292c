// The export dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/dialog.h>

namespace tavorin {
enum ProgressUpdateType : std::uint32_t;
}  // namespace tavorin

class TavorinStudio;

class ConvertDialog : public wxDialog {
public:
    explicit ConvertDialog(TavorinStudio* mainFrame);
    ~ConvertDialog() override;

    bool IsConvertActive() const;
    void LoadFile(const wxString& path);
    void OnProgressUpdate(const wxString& port, unsigned node, tavorin::ProgressUpdateType type, int percent,
                          const wxString& text);

    // Queues an export of the file; in this least form the request is only kept.
    void CreateConvertItem(const wxString& file, bool flag);

    // The answers of this least form.
    bool convertActive = false;
    std::vector<std::pair<wxString, bool>> convertRequests;

private:
    TavorinStudio* m_mainFrame;
};
