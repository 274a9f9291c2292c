// The BVH export settings, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class BVHSettings : public wxDialog {
public:
    explicit BVHSettings(TavorinStudio* mainFrame);
    ~BVHSettings() override;

private:
    TavorinStudio* m_mainFrame;
};
