// The sensor settings dialog of the expert mode: the node list, the tree of
// every configuration item of the shown node and a book of pages, one per
// kind of item, loaded from the layout "SensorSettingsExpert" when first
// needed. Tree labels are the keys by which pages are chosen, filled,
// applied and requested (see SensorConfigExpertRules.h).
#pragma once

#include <map>
#include <memory>

#include <wx/menu.h>

#include <cstdint>
#include <vector>

#include "data/config/ConfigType.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/SensorSettingsBase.h"

class TavorinStudio;
struct NodeInfo;
class wxComboBox;
namespace tavorin {
class AbstractConfig;
class SamplerConfig;
class SamplingConfig;
class ADCGroupDescriptor;
class AccelConfig;
class CompassConfig;
class GyroConfig;
class InertialConfig;
enum AccelType : std::int32_t;
enum CompassType : std::int32_t;
class VyraDAQSettings;
}  // namespace tavorin
class wxBookCtrlBase;
class wxShowEvent;
class wxSizeEvent;

class SensorConfigExpertDialog : public SensorConfigDialog {
public:
    // Per connection and node: analog input number as shown in the tree
    // ("Input k", from 1) to the input's ADC index.
    using AnalogInputIndex = std::map<wxString, std::map<unsigned, std::map<unsigned, unsigned>>>;

    explicit SensorConfigExpertDialog(TavorinStudio* mainFrame);
    ~SensorConfigExpertDialog() override;

    void CalibrationUpdate(const wxString& port, const unsigned& nodeID,
                           const tavorin::CalibrationResults& results) override;
    // Loads the page of the item (`label`, its top-level item's `topLabel`)
    // on first use and, unless `preload`, turns the book to it.
    void SelectPanel(const wxString& label, const wxString& topLabel, bool preload) override;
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

    // Deletes every item below the root; the root stays.
    void ClearSensorTree();
    // Sets the tooltip of every control that exists by now; again after each page load.
    void InitializeTooltips();

    void OnShow(wxShowEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    // The configuration/capability radio buttons: the shown page refilled.
    void OnConfigType(wxCommandEvent& event);

    // ---- Shell handlers the request and apply paths complete ----
    void OnButtonGet(wxCommandEvent& event);
    void OnButtonSet(wxCommandEvent& event);
    void OnButtonSetAll(wxCommandEvent& event);
    void OnButtonGetDefault(wxCommandEvent& event);
    void OnButtonSetDefault(wxCommandEvent& event);
    void OnCheckBroadcast(wxCommandEvent& event);
    void OnNodeListRightClicked(wxListEvent& event);
    void OnNodeListColumnRightClicked(wxListEvent& event);

    // ---- Page handlers, bound when their page is loaded; their pages complete them ----
    void OnChangeSamplingRate(wxCommandEvent& event);
    void OnCheckScale(wxCommandEvent& event);
    void OnCheckOffset(wxCommandEvent& event);
    void OnSensorMode(wxCommandEvent& event);
    void OnCheckADCScale(wxCommandEvent& event);
    void OnCheckADCOffset(wxCommandEvent& event);
    void OnChoiceADCChannel(wxCommandEvent& event);
    void OnCustomChannelRemoveAll(wxCommandEvent& event);
    void OnCustomChannelDataType(wxCommandEvent& event);
    void OnCheckIEPEEnable(wxCommandEvent& event);
    void OnChoiceAnalogMode(wxCommandEvent& event);
    void OnChangeSensorCapacity(wxCommandEvent& event);
    void OnChangeSensorChargegain(wxCommandEvent& event);
    void OnChangeSensorCoupling(wxCommandEvent& event);
    void OnCheckADC2Scale(wxCommandEvent& event);
    void OnCheckADC2Offset(wxCommandEvent& event);
    void OnVyraListClicked(wxListEvent& event);
    void OnVyraUserGPIOMode(wxCommandEvent& event);
    void OnVyraUserCalibrationCommandType(wxCommandEvent& event);
    void OnVyraUserCalibrationCommand(wxCommandEvent& event);
    void OnVyraTEDSCommand(wxCommandEvent& event);

    // ---- Sampling sub-panel shared by the sensor pages (controls named by `prefix`) ----
    // Fill the sub-panel from a fixed-length record's sampling part or a
    // generic descriptor's sampling block; `maxRate` 0 for none. False when
    // a control is missing, no node is selected or its global rate is 0.
    bool UseSamplingConfig(const tavorin::SamplingConfig& config, const wxString& prefix, unsigned int maxRate);
    bool UseSamplerConfig(const tavorin::SamplerConfig& config, const wxString& prefix, unsigned int maxRate);
    // Read the sub-panel back for `nodeID` of the current connection,
    // appending warnings and errors to `message`; false on an error. The two
    // differ on purpose in their arithmetic and their texts.
    bool GetSamplingConfig(tavorin::SamplingConfig& config, const unsigned int& nodeID, const wxString& prefix,
                           wxString& message, unsigned int maxRate, bool isExtended, bool alwaysAdopt);
    bool GetSamplerConfig(tavorin::SamplerConfig& config, const unsigned int& nodeID, const wxString& prefix,
                          wxString& message, unsigned int maxRate, const tavorin::ConfigType& configType,
                          unsigned int sensorID, int instance);

    // ---- Global sampling page ----
    bool UseGlobalConfig(const tavorin::TavorinConfig& config);
    // A new global record from the page, or empty when it holds an error;
    // shows its own messages.
    std::shared_ptr<tavorin::AbstractConfig> GetGlobalConfig(const unsigned int& nodeID);

    // ---- Page fills the node list dispatches to; true when the page was filled ----
    virtual bool UseRadioConfig(const tavorin::TavorinConfig& config);
    virtual bool UseLoggingConfig(const tavorin::TavorinConfig& config);
    virtual bool UseRTCConfig(const tavorin::TavorinConfig& config);
    virtual bool UseTripleAxisConfig(const tavorin::TavorinConfig& config, unsigned int sensorID);
    virtual bool UseAccelConfig(const tavorin::TavorinConfig& config);
    virtual bool UseCompassConfig(const tavorin::TavorinConfig& config);
    virtual bool UseGyroConfig(const tavorin::TavorinConfig& config);
    virtual bool UseSingleAxisConfig(const tavorin::TavorinConfig& config, unsigned int sensorID, int channel);
    virtual bool UseSingleAxisCapability(const tavorin::TavorinConfig& config, unsigned int sensorID, int channel);
    virtual bool UseIEPEConfig(const tavorin::TavorinConfig& config);
    virtual bool UseRaskBoardConfig(const tavorin::TavorinConfig& config, unsigned int input);
    virtual bool UseADC2Config(const tavorin::TavorinConfig& config, unsigned int input);
    virtual bool UseADCConfig(const tavorin::TavorinConfig& config);
    virtual bool UseIMAConfig(const tavorin::TavorinConfig& config);
    virtual bool UseGPSConfig(const tavorin::TavorinConfig& config);
    virtual bool UseTOFConfig(const tavorin::TavorinConfig& config);
    virtual bool UsePowerManagementSettings(const tavorin::TavorinConfig& config,
                                            tavorin::PowerManagementDescriptorID kind, int instance);
    virtual bool UsePowerManagementCapabilities(const tavorin::TavorinConfig& config,
                                                tavorin::PowerManagementDescriptorID kind, int instance);
    virtual bool UseCorrelationConfig(const tavorin::TavorinConfig& config);
    virtual bool UseStatusConfig(const tavorin::TavorinConfig& config);
    virtual bool UseSchedulerConfig(const tavorin::TavorinConfig& config);
    virtual bool UseCustomChannel(int channel);

    // ---- Page builds the apply path calls per destination node; each
    // returns the record to send to that node, or empty (the page shows
    // its own messages). The analog builds append theirs to the caller's texts.
    using BuiltConfig = std::shared_ptr<tavorin::AbstractConfig>;
    BuiltConfig GetRadioConfig(const unsigned int& nodeID);
    BuiltConfig GetLoggingConfig(const unsigned int& nodeID);
    BuiltConfig GetRTCConfig(const unsigned int& nodeID);
    BuiltConfig GetTripleAxisConfig(const unsigned int& nodeID, unsigned int sensorID);
    BuiltConfig GetAccelConfig(const unsigned int& nodeID);
    BuiltConfig GetAccelConfigExt(const unsigned int& nodeID);
    BuiltConfig GetCompassConfig(const unsigned int& nodeID);
    BuiltConfig GetGyroConfig(const unsigned int& nodeID);
    BuiltConfig GetSingleAxisConfig(unsigned int nodeID, unsigned int sensorID, int instance);
    BuiltConfig GetIEPEConfig(const unsigned int& nodeID);
    BuiltConfig GetRaskBoardConfig(unsigned int nodeID, int input, wxString& errors, wxString& warnings);
    BuiltConfig GetADC2Config(unsigned int nodeID, int input, wxString& errors, wxString& warnings);
    BuiltConfig GetADCConfig(unsigned int nodeID);
    BuiltConfig GetIMAConfig(const unsigned int& nodeID);
    BuiltConfig GetGPSConfig(const unsigned int& nodeID);
    BuiltConfig GetTOFConfig(const unsigned int& nodeID);
    BuiltConfig GetPowerManagementSettings(const unsigned int& nodeID, tavorin::PowerManagementDescriptorID kind,
                                           int instance);
    BuiltConfig GetCorrelationConfig(const unsigned int& nodeID);
    BuiltConfig GetStatusConfig(const unsigned int& nodeID);
    BuiltConfig GetSchedulerConfig(const unsigned int& nodeID);
    // Stores the custom channel of the page for the node; true when stored.
    bool ApplyCustomChannel(const unsigned int& nodeID, int oldNumber);

    // ---- Flash logging, RTC, IMA and status pages ----
    // After a page's read without errors: its warnings shown and kept until
    // the user hides them, or the bar hidden when there are none.
    void ShowNodePageWarnings(const wxString& warnings);

    // ---- Single-value sensor pages (barometer, temperature, unknown) and analog inputs page ----
    // Refills the page's range list, and a barometer's mode list, for the sensor.
    void LoadSingleAxisType(unsigned int sensorID, const wxString& prefix);
    // Whether `instance` (-1 any) is one of the sensor's configuration or
    // capability descriptors; an absent instance above 0 is logged.
    bool HasSingleAxisInstance(const tavorin::TavorinConfig& config, unsigned int sensorID, int instance,
                               bool capability);
    // A group's sampling settings into and out of the analog page's sampling sub-panel.
    bool UseADC2SamplingConfig(const tavorin::ADCGroupDescriptor& group, const wxString& prefix);
    bool GetADC2SamplingConfig(tavorin::ADCGroupDescriptor& group, const unsigned int& nodeID, wxString& messages);

    // ---- GNSS, time-of-flight, scheduler and power-management pages ----
    // The working copy's other-axis descriptor of `sensorID` (configuration
    // type) for `nodeID` on the current connection; empty when there is none.
    const tavorin::OtherAxisConfig* WorkingOtherAxis(const unsigned int& nodeID, unsigned int sensorID) const;
    // A new other-axis record holding only `descriptor`, with the revision of
    // the node's working other-axis record.
    BuiltConfig OtherAxisRecord(const unsigned int& nodeID, const std::shared_ptr<tavorin::AxisConfig>& descriptor) const;
    // Shows a page build's collected text: an error yields no record; a
    // warning is kept on show; none hides the bar. True when the build may go on.
    bool ReportPageBuild(const wxString& message, bool failed);

    // ---- Motion-sensor pages: accelerometer, compass, gyroscope and unknown
    // three-axis sensors, with their scale/offset block and calibration results ----
    // Show the controls of the fixed-length records (true) or of the
    // three-axis descriptors on the three motion pages.
    void LoadLegacyType(bool legacy);
    // Refill the range and rate lists for a fixed-length record's chip,
    // keeping the positions the lists had where the new ones are long enough.
    void LoadAccelType(tavorin::AccelType type);
    void LoadCompassType(tavorin::CompassType type);
    void LoadGyroType();
    // Refill prefix + "range" and "mode" for a descriptor's chip, entry 0 chosen.
    void LoadTripleAxisType(unsigned int sensorID, const wxString& prefix);
    // The scale/offset block and the sampling sub-panel under `prefix`.
    bool UseInertialConfig(const tavorin::InertialConfig& config, const wxString& prefix);
    bool GetInertialConfig(tavorin::InertialConfig& record, const unsigned int& nodeID, const wxString& prefix,
                           wxString& messages, bool extended);
    // The whole page read into `record`, messages appended; false on an error.
    bool GetAccelConfig(tavorin::AccelConfig& record, const unsigned int& nodeID, wxString& messages, bool extended);
    bool GetCompassConfig(tavorin::CompassConfig& record, const unsigned int& nodeID, wxString& messages,
                          bool extended);
    bool GetGyroConfig(tavorin::GyroConfig& record, const unsigned int& nodeID, wxString& messages, bool extended);
    // Calibration results into the page's scale and offset fields.
    void SetScaleOffset(const wxString& prefix, const tavorin::CalibrationResults& results);
    // A motion page's messages after a build: an error when nothing was
    // built, else a warning that stays up; none hides the bar.
    void ShowMotionMessages(bool built, const wxString& messages);

    // ---- Requesting, applying and the radio page ----
    // Sends the request for the tree's selected item: its configuration,
    // its defaults (`isDefault` and `isRequest`) or a reset to them.
    void OnGetConfig(bool isDefault, bool isRequest);
    // Builds the selected item's page per destination and sends it: the
    // checked rows or all nodes (`all`), else the selected row.
    void OnSetConfig(bool all);

    // ---- Data-acquisition channel pages (VyraDAQPanel) ----
    // Fills the channel area; false only when a control is missing.
    bool UseVyraDAQSettings(const tavorin::VyraDAQSettings& settings);
    // Replaces the entries of `settings` by own copies and writes the page
    // into them; false, with an "Invalid ..." line per entry in `messages`
    // and the field red, when a field's text does not parse.
    bool GetVyraDAQSettings(const unsigned int& nodeID, tavorin::VyraDAQSettings& settings, wxString& messages);
    // The channel of the tree selection: the number after the last blank of
    // its text; 0 for none or a text without one (the group item).
    unsigned SelectedDaqChannel() const;
    // Shows the stored TEDS texts of the selected node and tree channel; with
    // `clear` it empties them first.
    void FillTEDSResults(bool clear);
    void OnTEDSResult(const wxString& port, unsigned nodeID, unsigned channel, TEDSResultType type,
                      const wxString& text) override;
    // The main window's TEDS handler, made when missing; a test may record instead.
    virtual void QueryTEDS(const wxString& port, unsigned nodeID, unsigned channel, unsigned mode);
    virtual void StopTEDS(const wxString& port, unsigned nodeID);

    // ---- Analog sensor-board part, IEPE page and custom channels page ----
    // The node's GUI record (its sensor capacitances, custom channels) on the current connection.
    NodeInfo& BoardNodeInfo(unsigned nodeID);
    // One board input read from the page: the node's record where a Charge
    // input's capacitance is kept (under each of `capacityIndexes`) and the
    // node's own settings of the input, kept for a Custom input.
    struct BoardChannelRead {
        NodeInfo& node;
        std::vector<std::uint32_t> capacityIndexes;
        tavorin::ChannelConfig kept;
    };
    // False on an error; errors and warnings appended to the texts.
    bool ReadBoardChannel(const BoardChannelRead& read, tavorin::ChannelConfig& settings, wxString& errors,
                          wxString& notes);

    // ---- Read access for tests ----
    bool IsInitializing() const { return m_initializing; }
    const std::map<wxString, unsigned long>& GetPanelPages() const { return m_panelPages; }
    const AnalogInputIndex& GetAnalogInputIndex() const { return m_analogInputIndex; }
    wxMenu& GetNodeMenu() { return m_nodeMenu; }
    const wxString& GetPendingCustomChannel() const { return m_pendingCustomChannel; }
    void SetPendingCustomChannel(const wxString& label) { m_pendingCustomChannel = label; }
    bool IsBroadcastMenu() const { return m_broadcastMenu; }

protected:
    void ReportUnavailable(const char* operation);

private:
    // Loads a panel into the book, records its index and makes its bindings
    // and set-up; false, nothing recorded, when the resources lack it.
    bool LoadPage(wxBookCtrlBase& book, const wxString& panel);
    void BindPage(const wxString& panel);
    void SetUpPage(const wxString& panel);

    bool m_initializing = true;
    bool m_clearingTree = false;
    bool m_couplingAC = false;
    wxString m_pendingCustomChannel;
    AnalogInputIndex m_analogInputIndex;
    wxMenu m_nodeMenu;
    bool m_broadcastMenu = false;
};
