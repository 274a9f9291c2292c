// The CSV export settings, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class CSVSettings : public wxDialog {
public:
    explicit CSVSettings(TavorinStudio* mainFrame);
    ~CSVSettings() override;

private:
    TavorinStudio* m_mainFrame;
};
