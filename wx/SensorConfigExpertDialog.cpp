/*
 * Builds the dialog as a child window of the main frame and gives fixed answers to the calls made
 * on it. Updates, tree and list events and service responses return without reading their
 * arguments or changing state, and both selection queries return false.
 */
#include "wx/SensorConfigExpertDialog.h"

#include "wx/TavorinStudio.h"

SensorConfigExpertDialog::SensorConfigExpertDialog(TavorinStudio* mainFrame) : SensorConfigDialog(mainFrame)
{
    // Passing the frame as parent needs the full TavorinStudio class, which the header only
    // forward-declares, hence the second include.
    Create(mainFrame, wxID_ANY, "SensorConfigExpertDialog");
}

SensorConfigExpertDialog::~SensorConfigExpertDialog() = default;

void SensorConfigExpertDialog::CalibrationUpdate(const wxString&, const unsigned&, const tavorin::CalibrationResults&) {}

void SensorConfigExpertDialog::SelectPanel(const wxString&, const wxString&, bool) {}

void SensorConfigExpertDialog::OnTreeSelect(wxTreeEvent&) {}

void SensorConfigExpertDialog::OnNodeListClicked(wxListEvent&) {}

void SensorConfigExpertDialog::OnButtonGetAll(wxCommandEvent&) {}

void SensorConfigExpertDialog::AddSensorsToTree(const tavorin::TavorinConfig&, const unsigned&) {}

bool SensorConfigExpertDialog::IsConfigSelected(const tavorin::ConfigType&) { return false; }

// False for every text, empty included, and the tree selection stays as it was.
bool SensorConfigExpertDialog::SelectInTree(wxString) { return false; }

void SensorConfigExpertDialog::SetStoreConfigMessage(const wxString&) {}

void SensorConfigExpertDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

void SensorConfigExpertDialog::OnConfigUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinConfig>&) {}

void SensorConfigExpertDialog::OnServiceResponse(const wxString&, unsigned, const std::shared_ptr<tavorin::ServiceResponse>&) {}

void SensorConfigExpertDialog::OnStoreConfigResponse(const wxString&, unsigned, bool) {}
