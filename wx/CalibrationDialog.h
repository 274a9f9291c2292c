// The calibration dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class CalibrationDialog : public wxDialog {
public:
    explicit CalibrationDialog(TavorinStudio* mainFrame);
    ~CalibrationDialog() override;

private:
    TavorinStudio* m_mainFrame;
};
