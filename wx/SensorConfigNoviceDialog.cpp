/*
 * Constructs the dialog under the main frame, which serves both as the base class argument and as
 * the parent window. The remaining methods keep no data from their arguments, so the order in
 * which they are called makes no difference.
 */
#include "wx/SensorConfigNoviceDialog.h"

#include "wx/TavorinStudio.h"

SensorConfigNoviceDialog::SensorConfigNoviceDialog(TavorinStudio* mainFrame) : SensorConfigDialog(mainFrame)
{
    // Runs after the base constructor, so the window is created in a second step, with an
    // automatically chosen ID and the class name as its title.
    Create(mainFrame, wxID_ANY, "SensorConfigNoviceDialog");
}

SensorConfigNoviceDialog::~SensorConfigNoviceDialog() = default;

void SensorConfigNoviceDialog::CalibrationUpdate(const wxString&, const unsigned&, const tavorin::CalibrationResults&) {}

void SensorConfigNoviceDialog::SelectPanel(const wxString&, const wxString&, bool) {}

void SensorConfigNoviceDialog::OnTreeSelect(wxTreeEvent&) {}

void SensorConfigNoviceDialog::OnNodeListClicked(wxListEvent&) {}

void SensorConfigNoviceDialog::OnButtonGetAll(wxCommandEvent&) {}

void SensorConfigNoviceDialog::AddSensorsToTree(const tavorin::TavorinConfig&, const unsigned&) {}

// The type is not examined: a caller gets false for each one, whatever was passed to SelectPanel
// or SelectInTree before.
bool SensorConfigNoviceDialog::IsConfigSelected(const tavorin::ConfigType&) { return false; }

bool SensorConfigNoviceDialog::SelectInTree(wxString) { return false; }

void SensorConfigNoviceDialog::SetStoreConfigMessage(const wxString&) {}

void SensorConfigNoviceDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void SensorConfigNoviceDialog::OnConfigUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinConfig>&) {}

void SensorConfigNoviceDialog::OnServiceResponse(const wxString&, unsigned, const std::shared_ptr<tavorin::ServiceResponse>&) {}

void SensorConfigNoviceDialog::OnStoreConfigResponse(const wxString&, unsigned, bool) {}
