// The sensor settings dialog below the expert mode: the node list, the
// sensor tree of the shown node and one page per record kind, loaded from
// the layout "SensorSettingsNovice" when first needed.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "wx/SensorSettingsBase.h"

class TavorinStudio;
class wxBookCtrlBase;
class wxCollapsiblePaneEvent;
class wxShowEvent;
class wxSizeEvent;

class SensorConfigNoviceDialog : public SensorConfigDialog {
public:
    explicit SensorConfigNoviceDialog(TavorinStudio* mainFrame);
    ~SensorConfigNoviceDialog() override;

    void CalibrationUpdate(const wxString& port, const unsigned& nodeID,
                           const tavorin::CalibrationResults& results) override;
    // Maps a tree item text to its panel, loads that panel into the book on
    // first use and, unless `createOnly`, shows it.
    void SelectPanel(const wxString& page, const wxString& item, bool createOnly) override;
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

    void CreateBitmapButtons();
    // Sets the tooltip of every control that exists by now; again after each page load.
    void InitializeTooltips();
    void OnShow(wxShowEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnCollapse(wxCollapsiblePaneEvent& event);
    void OnDontShowSaveSettings(wxCommandEvent& event);

    // The panel a tree item text names ("EmptyPanel" for any other text).
    static wxString PanelName(const wxString& page);

    // ---- Read access for tests ----
    bool IsInitializing() const { return m_initializing; }
    const std::map<wxString, unsigned long>& GetPanelPages() const { return m_panelPages; }

private:
    // Loads the panel into the book and records its page index; false when
    // the resources lack it.
    bool CreatePanel(wxBookCtrlBase& book, const wxString& panel);
    void ReportUnavailable(const char* operation);

    // Bound now; their bodies come with the apply and store handling.
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonGet(wxCommandEvent& event);
    void OnButtonRestore(wxCommandEvent& event);
    void OnButtonRestoreAll(wxCommandEvent& event);
    void OnButtonStoreAll(wxCommandEvent& event);

    bool m_initializing = true;
    bool m_clearingTree = false;
    bool m_analogCouplingAC = false;
    std::map<wxString, std::map<unsigned, std::set<wxString>>> m_modifiedPages;
    std::map<wxString, std::map<unsigned, std::set<tavorin::ConfigType>>> m_modifiedTypes;
};
