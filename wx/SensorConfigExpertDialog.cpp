#include "wx/SensorConfigExpertDialog.h"

SensorConfigExpertDialog::SensorConfigExpertDialog(TavorinStudio* mainFrame)
    : SensorConfigDialog(mainFrame, "SensorConfigExpertDialog")
{
}

SensorConfigExpertDialog::~SensorConfigExpertDialog() = default;

void SensorConfigExpertDialog::SetStoreConfigMessage(const wxString&) {}
