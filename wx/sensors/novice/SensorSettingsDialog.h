// The sensor settings dialog below the expert mode: the node list, the
// sensor tree of the shown node and one page per record kind, loaded from
// the layout "SensorSettingsNovice" when first needed.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "wx/sensors/SensorSettingsBase.h"

class TavorinStudio;
struct NodeInfo;
class wxBookCtrlBase;
namespace tavorin {
class InertialConfig;
enum AccelType : std::int32_t;
enum CompassType : std::int32_t;
class SingleAxisConfig;
}  // namespace tavorin
class wxCollapsiblePaneEvent;
class wxComboBox;
class wxPanel;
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

    // ---- Sensor tree ----
    // Empties the tree down to its root.
    void ClearSensorTree();
    // The selected item; none for the hidden root.
    static wxTreeItemId SelectedItem(const wxTreeCtrl& tree);
    // Shrinks the node's marks by what `received` has just brought.
    void UpdateBoldTreeItems(const tavorin::TavorinConfig& received, const wxString& port, const unsigned& nodeID);

    // ---- Sampling-rate boxes and hints ----
    // The global page's rate box, by the node's model and radio record.
    void FillSamplingRateBox(const tavorin::TavorinConfig& config, const wxString& port, const unsigned& nodeID);
    // A sensor page's rate box: the divisors of the top rate and `currentRate`.
    void FillSamplingRateSensorBox(wxComboBox* box, unsigned maxRate, unsigned globalRate, double currentRate);
    // The global page's node-count and samples-per-packet hints for the shown node.
    void CheckChangedSamplingRate();

    // ---- Change handlers of the page controls ----
    void OnConfigChanged(wxCommandEvent& event);
    void OnChangeSamplingRate(wxCommandEvent& event);
    void OnSelectTriggerSource(wxCommandEvent& event);
    void OnCheckScale(wxCommandEvent& event);
    void OnCheckOffset(wxCommandEvent& event);
    void OnRTCType(wxCommandEvent& event);
    void OnChoiceAnalogMode(wxCommandEvent& event);
    void OnChangeSensorCapacity(wxCommandEvent& event);
    void OnChangeSensorChargegain(wxCommandEvent& event);
    void OnChangeSensorCoupling(wxCommandEvent& event);
    void OnCheckIEPEEnable(wxCommandEvent& event);
    void OnVyraChannelType(wxCommandEvent& event);
    void OnVyraGainChanged(wxCommandEvent& event);
    void OnShowVyraUserPower(wxCommandEvent& event);

    // ---- Page fillers: each fills its page from `config`; false when the
    // page cannot be shown ----
    bool UseGlobalConfig(const tavorin::TavorinConfig& config);
    bool UseAccelConfig(const tavorin::TavorinConfig& config);
    bool UseCompassConfig(const tavorin::TavorinConfig& config);
    bool UseGyroConfig(const tavorin::TavorinConfig& config);
    bool UseTripleAxisConfig(const tavorin::TavorinConfig& config, unsigned sensorID);
    bool UseSingleAxisConfig(const tavorin::TavorinConfig& config, unsigned sensorID);
    // Channel -1 the IEPE page, 0 all inputs, n the input n.
    bool UseRaskBoardConfig(const tavorin::TavorinConfig& config, int channel);
    bool UseADC2Config(const tavorin::TavorinConfig& config, unsigned input);
    bool UseVyraDAQSettings(const tavorin::TavorinConfig& config, unsigned channel);
    bool UsePowerManagementSettings(const tavorin::TavorinConfig& config);
    bool UseIMAConfig(const tavorin::TavorinConfig& config);
    bool UseRTCConfig(const tavorin::TavorinConfig& config);
    bool UseStatusConfig(const tavorin::TavorinConfig& config);
    bool UseGPSConfig(const tavorin::TavorinConfig& config);
    bool UseChannels(const tavorin::TavorinConfig& config);

    // ---- Page read-backs: each builds a new record for `nodeID` from its
    // working record and the page; null on a page error or without the record ----
    std::shared_ptr<tavorin::AbstractConfig> GetGlobalConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetRadioConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetAccelConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetAccelConfigExt(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetCompassConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetGyroConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetTripleAxisConfig(const unsigned& nodeID, unsigned sensorID);
    std::shared_ptr<tavorin::AbstractConfig> GetSingleAxisConfig(const unsigned& nodeID, unsigned sensorID);
    std::shared_ptr<tavorin::AbstractConfig> GetIMAConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetRTCConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetGPSConfig(const unsigned& nodeID);
    std::shared_ptr<tavorin::AbstractConfig> GetStatusConfig(const unsigned& nodeID);
    // The analog pages add their texts to the caller's errors and warnings.
    std::shared_ptr<tavorin::AbstractConfig> GetADC2Config(const unsigned& nodeID, int input, wxString& errors,
                                                           wxString& warnings);
    std::shared_ptr<tavorin::AbstractConfig> GetRaskBoardConfig(const unsigned& nodeID, int channel,
                                                                wxString& errors, wxString& warnings);
    std::shared_ptr<tavorin::AbstractConfig> GetVyraDAQSettings(const unsigned& nodeID, unsigned channel);
    std::shared_ptr<tavorin::AbstractConfig> GetPowerManagementSettings(const unsigned& nodeID);

    // ---- Motion and single-value sensor pages: chip lists, the scale and
    // offset block, calibration results ----
    void LoadAccelType(tavorin::AccelType type);
    void LoadCompassType(tavorin::CompassType type);
    void LoadGyroType();
    void LoadTripleAxisType(unsigned sensorID, const wxString& prefix);
    void LoadSingleAxisType(unsigned sensorID, const wxString& prefix);
    // The adjust boxes and the fields of a fixed-length motion record.
    void UseInertialConfig(const tavorin::InertialConfig& record, const wxString& prefix);
    // The fields into `record`, adopt flags against `received`; false when a value is invalid.
    bool GetInertialConfig(tavorin::InertialConfig& record, const tavorin::InertialConfig& received,
                           const wxString& prefix);
    // Calibration results into the page of `prefix`, both boxes checked.
    void SetScaleOffset(const wxString& prefix, const tavorin::CalibrationResults& results);

    // Applies the user's conversion factors of the node's data-acquisition channels.
    void UpdateVyraConversion(const wxString& port, unsigned nodeID);

    // ---- Buttons ----
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonGet(wxCommandEvent& event);
    void OnButtonRestore(wxCommandEvent& event);
    // Requests (or resets, after a question) the shown page's records of the shown node.
    void OnGetConfig(bool reset);
    void OnButtonRestoreAll(wxCommandEvent& event);
    void OnButtonStoreAll(wxCommandEvent& event);
    // Drops the edits never sent, then hides the dialog.
    void OnButtonClose(wxCommandEvent& event);

    // ---- Read access for tests ----
    bool IsInitializing() const { return m_initializing; }
    const std::map<wxString, unsigned long>& GetPanelPages() const { return m_panelPages; }
    using ModifiedPages = std::map<wxString, std::map<unsigned, std::set<wxString>>>;
    using ModifiedTypes = std::map<wxString, std::map<unsigned, std::set<tavorin::ConfigType>>>;
    const ModifiedPages& GetModifiedPages() const { return m_modifiedPages; }
    const ModifiedTypes& GetModifiedTypes() const { return m_modifiedTypes; }

    // Reads the shown page back into the working records of the checked
    // nodes and marks what differs from the received ones; `force` marks
    // every record read back.
    virtual void UpdateModifiedConfig(bool force);

    // ---- Data-acquisition channels ----
    // The sampling channel for a channel descriptor read back for the node:
    // one shared with alike channels, else its own, else the lowest unused
    // one; `error` when none is left.
    int DetermineVyraChannel(unsigned nodeID, const tavorin::SingleAxisConfig& descriptor, bool& error);
    // Whether some channel of `config` has its current source (unipolar) or
    // its user power (bipolar) on.
    bool VyraGetEnablePowerSupply(const tavorin::TavorinConfig& config,
                                  const tavorin::PowerManagementDescriptorID& kind);

protected:

    ModifiedPages m_modifiedPages;
    ModifiedTypes m_modifiedTypes;

private:
    // Loads the panel into the book and records its page index; false when
    // the resources lack it.
    bool CreatePanel(wxBookCtrlBase& book, const wxString& panel);
    // Binds the change handlers of a freshly loaded panel's controls.
    void BindPanelHandlers(const wxString& panel, wxPanel& page);
    // The tree, book and title, and whether the three node buttons exist;
    // reports a missing one for `operation`.
    bool FindPageControls(const char* operation, wxTreeCtrl*& tree, wxBookCtrlBase*& book, wxStaticText*& title);
    // Reads the page back for a change a control made.
    void TrackControlChange(const wxCommandEvent& event);
    // Shows the empty page, disables the node buttons and forgets the shown node.
    void ShowNoPage();
    // Apply, Request and Restore.
    void EnableNodeButtons(bool enable);
    // Fills the page of the tree item `text`; may change `title`.
    bool FillPage(const wxString& text, const tavorin::TavorinConfig& config, wxString& title);
    void ReportUnavailable(const char* operation);
    // The working copy of the node on the current port; null without one.
    tavorin::TavorinConfig* WorkingConfig(unsigned nodeID);
    // The marking rule: `record` joins the node's working copy; its kind and
    // `page` are marked while it differs from the received record.
    // Whether it was marked.
    bool MarkRecord(const wxString& port, unsigned nodeID, const std::shared_ptr<tavorin::AbstractConfig>& record,
                    const wxString& page, bool force, bool markPage);
    // The page name read back for the node by the dispatch table; whether any record was marked.
    bool ReadBackPage(const wxString& port, unsigned nodeID, unsigned shownNode, const wxString& page, bool force,
                      bool& analogMessageShown, bool& rebuildTree);
    bool ReadBackGlobal(const wxString& port, unsigned nodeID, unsigned shownNode, bool force);
    bool ReadBackAnalog(const wxString& port, unsigned nodeID, const wxString& page, int input, bool force,
                        bool& messageShown);
    bool ReadBackDAQ(const wxString& port, unsigned nodeID, const wxString& page, unsigned channel, bool force,
                     bool& rebuildTree);
    // The fixed-length motion record of `kind` read back for the node.
    std::shared_ptr<tavorin::AbstractConfig> GetMotionRecord(const unsigned& nodeID, tavorin::ConfigType kind,
                                                             const char* operation);
    // The node's working and received copies on the current port; false without both.
    bool FindBothCopies(unsigned nodeID, const tavorin::TavorinConfig*& working,
                        const tavorin::TavorinConfig*& received);
    // The single- and three-axis descriptor pages, by descriptor class.
    template <class Descriptor>
    bool UseAxisDescriptor(const tavorin::TavorinConfig& config, unsigned sensorID);
    template <class Descriptor>
    std::shared_ptr<tavorin::AbstractConfig> GetAxisDescriptor(const unsigned& nodeID, unsigned sensorID);
    template <class Descriptor>
    void LoadAxisType(unsigned sensorID, const wxString& prefix);
    // The hint about storing after an Apply, with its "Don't show again." button.
    void ShowSaveSettingsHint();

    bool m_initializing = true;
    bool m_clearingTree = false;
    bool m_analogCouplingAC = false;

    // ---- Analog inputs and IEPE pages ----
    // The GUI's record of the node on the current port, which keeps the inputs' capacitances.
    NodeInfo& AnalogNodeInfo(unsigned nodeID);
    // Reads the page back when `event` comes from `own` outside construction.
    void TrackAnalogControl(const wxCommandEvent& event, const wxWindow& own);
    // The analog read-back put its rate error into the bar itself.
    bool m_analogRateRejected = false;
};
