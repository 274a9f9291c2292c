#include "wx/SensorConfigNoviceDialog.h"

SensorConfigNoviceDialog::SensorConfigNoviceDialog(TavorinStudio* mainFrame)
    : SensorConfigDialog(mainFrame, "SensorConfigNoviceDialog")
{
}

SensorConfigNoviceDialog::~SensorConfigNoviceDialog() = default;

void SensorConfigNoviceDialog::SetStoreConfigMessage(const wxString&) {}
