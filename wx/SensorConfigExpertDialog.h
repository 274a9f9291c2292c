// The sensor settings dialog of the expert mode, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include "wx/SensorSettingsBase.h"

class TavorinStudio;

class SensorConfigExpertDialog : public SensorConfigDialog {
public:
    explicit SensorConfigExpertDialog(TavorinStudio* mainFrame);
    ~SensorConfigExpertDialog() override;

    void CalibrationUpdate(const wxString& port, const unsigned& nodeID,
                           const tavorin::CalibrationResults& results) override;
    void SelectPanel(const wxString& panel, const wxString& item, bool force) override;
    void OnTreeSelect(wxTreeEvent& event) override;
    void OnNodeListClicked(wxListEvent& event) override;
    void OnButtonGetAll(wxCommandEvent& event) override;
    void AddSensorsToTree(const tavorin::TavorinConfig& config, const unsigned& nodeID) override;
    bool IsConfigSelected(const tavorin::ConfigType& type) override;
    bool SelectInTree(wxString text) override;
    void SetStoreConfigMessage(const wxString& message) override;
    void OnSerialUpdate(const wxString& port, bool connected, bool refill, bool stateChanged) override;
    void OnConfigUpdate(const wxString& port, unsigned nodeID,
                        const std::shared_ptr<tavorin::TavorinConfig>& config) override;
    void OnServiceResponse(const wxString& port, unsigned nodeID,
                           const std::shared_ptr<tavorin::ServiceResponse>& response) override;
    void OnStoreConfigResponse(const wxString& port, unsigned nodeID, bool success) override;
};
