/*
 * Creates the calibration dialog as a child of the main window and keeps a pointer to that window.
 */
#include "wx/CalibrationDialog.h"

#include "wx/TavorinStudio.h"

CalibrationDialog::CalibrationDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "CalibrationDialog"), m_mainFrame(mainFrame)
{
}

CalibrationDialog::~CalibrationDialog() = default;
