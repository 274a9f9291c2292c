/*
 * Base of the sensor settings dialogs, created only through a derived class that supplies
 * SetStoreConfigMessage. The queries answer from public members whatever port, node or type is
 * asked for. The virtual update handlers do nothing unless overridden.
 */
#include "wx/SensorConfigDialog.h"

#include "wx/TavorinStudio.h"

SensorConfigDialog::SensorConfigDialog(TavorinStudio* mainFrame, const wxString& title)
    : wxDialog(mainFrame, wxID_ANY, title), m_mainFrame(mainFrame)
{
}

SensorConfigDialog::~SensorConfigDialog() = default;

void SensorConfigDialog::OnSerialUpdate(const wxString&, bool, bool, bool) {}

// The connection is ignored: 10240 is returned until the member is changed.
unsigned SensorConfigDialog::GetMaxGlobalSamplingRate(const wxString&) const
{
    return maxGlobalSamplingRate;
}

bool SensorConfigDialog::GetGNSSEnabled(const wxString&, unsigned) const
{
    return gnssEnabled;
}

unsigned SensorConfigDialog::GetSensorID(unsigned, tavorin::ValueType) const
{
    return sensorID;
}

bool SensorConfigDialog::HasConfig(unsigned, tavorin::ConfigType, unsigned) const
{
    return hasConfig;
}

// Not virtual, so a call through this base class runs this body even if a derived class declares
// its own.
void SensorConfigDialog::OnButtonGetAll(wxCommandEvent&) {}

void SensorConfigDialog::OnConfigUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinConfig>&) {}

void SensorConfigDialog::OnNodeUpdate(const wxString&, int, bool) {}

void SensorConfigDialog::OnServiceResponse(const wxString&, unsigned, const std::shared_ptr<tavorin::ServiceResponse>&)
{
}

void SensorConfigDialog::OnStoreConfigResponse(const wxString&, unsigned, bool) {}
