// Results other windows bring to the sensor dialog: the calibration dialog's
// results for one sensor, shown on that sensor's page.
#include "wx/sensors/SensorSettingsBase.h"

#include "data/config/ConfigChannel.h"
#include "dll/CalibrationSettings.h"
#include "wx/frame/TavorinStudio.h"

namespace {

constexpr std::uint8_t kNameWordSize = 16;

}  // namespace

bool SensorConfigDialog::FillCalibrationData(const wxString& port, unsigned nodeID,
                                             const tavorin::CalibrationResults& results)
{
    TavorinStudio::ShowOnTop(this);
    if (sensor_queries::FindNode(m_workingConfigs, port, nodeID) == nullptr) {
        return false;
    }
    if (!SelectNodeID(nodeID, false, true)) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING,
                            wxString::Format("Unable to select %s.", m_mainFrame->NodeToStr(nodeID, port, 0)));
    }
    // Looked up again: the selection's refresh ran in between.
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, port, nodeID);
    const tavorin::Channel channel(kNameWordSize, 0, results.configType, 0,
                                   static_cast<std::uint8_t>(results.sensorID));
    const bool selected = SelectInTree(working == nullptr ? wxString() : ConfigToSensorName(*working, 0, channel));
    // After the selection's own refresh, so that the page shows the results.
    CallAfter([this, port = wxString(port.wc_str()), nodeID, results] { CalibrationUpdate(port, nodeID, results); });
    return selected;
}
