// The project manager, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class ProjectManagerDialog : public wxDialog {
public:
    explicit ProjectManagerDialog(TavorinStudio* mainFrame);
    ~ProjectManagerDialog() override;

    void InitToolbar();

private:
    TavorinStudio* m_mainFrame;
};
