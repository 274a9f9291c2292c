// The export dialog, in its least form: the operations the main window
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

class ConvertDialog : public wxDialog {
public:
    explicit ConvertDialog(TavorinStudio* mainFrame);
    ~ConvertDialog() override;

    bool IsConvertActive() const;
    void LoadFile(const wxString& path);
    void OnProgressUpdate(const wxString& port, unsigned node, tavorin::ProgressUpdateType type, int percent,
                          const wxString& text);

    // The answers of this least form.
    bool convertActive = false;

private:
    TavorinStudio* m_mainFrame;
};
