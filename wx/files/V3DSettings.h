// The Visual3D export settings, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class V3DSettings : public wxDialog {
public:
    explicit V3DSettings(TavorinStudio* mainFrame);
    ~V3DSettings() override;

private:
    TavorinStudio* m_mainFrame;
};
