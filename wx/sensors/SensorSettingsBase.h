// The common base of the two sensor settings dialogs. Per connection and
// node it keeps two stores: the received configuration (the node's first
// one shares the library's records, later ones are merged into it) and the
// working configuration (only ever deep copies; the pages edit it). It owns
// the node list and the information bar and is the one door through which
// the GUI sends node configurations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <wx/dialog.h>

#include "data/TavorinConfig.h"
#include "wx/sensors/SensorNames.h"
#include "wx/sensors/SensorQueries.h"

namespace tavorin {
class ADC2Config;
class Channel;
class ServiceResponse;
class SpecificSensorSettings;
class TOFConfiguration;
class VyraDAQChannelConfig;
struct CalibrationResults;
enum class VyraDAQDescriptorID : std::uint8_t;
}  // namespace tavorin

class TavorinStudio;
class wxCheckedListCtrl;
class wxBookCtrlBase;
class wxCommandEvent;
class wxInfoBar;
class wxListEvent;
class wxPanel;
class wxStaticText;
class wxTreeCtrl;
class wxTreeEvent;
class wxTreeItemId;

// What a TEDS query of a data-acquisition channel produced.
enum TEDSResultType : std::uint32_t {
    TEDS_RESULT_MESSAGES = 0,
    TEDS_RESULT_TRANSDUCER_DATA = 1,
};

// Ids of the information bar's buttons.
constexpr int kInfoBarHideId = 5001;
constexpr int kInfoBarDontShowId = 5150;
// Values the dialog puts into the events it makes itself.
constexpr int kMarkerPageRefill = 997;
constexpr int kMarkerPageLayout = 998;
constexpr int kMarkerFullRefresh = 999;
// "No node" for the node list, "all nodes" for the send path.
constexpr unsigned kAllNodes = 0xFFFF;

class SensorConfigDialog : public wxDialog {
public:
    using NodeConfigs = sensor_queries::NodeConfigs;
    using PortConfigs = sensor_queries::PortConfigs;
    using TEDSResults =
        std::map<wxString, std::map<unsigned, std::map<unsigned, std::map<TEDSResultType, wxString>>>>;

    ~SensorConfigDialog() override;

    // ---- Operations the derived dialogs supply ----
    virtual void CalibrationUpdate(const wxString& port, const unsigned& nodeID,
                                   const tavorin::CalibrationResults& results) = 0;
    virtual void SelectPanel(const wxString& panel, const wxString& item, bool force) = 0;
    virtual void OnTreeSelect(wxTreeEvent& event) = 0;
    virtual void OnNodeListClicked(wxListEvent& event) = 0;
    virtual void OnButtonGetAll(wxCommandEvent& event) = 0;
    virtual void AddSensorsToTree(const tavorin::TavorinConfig& config, const unsigned& nodeID) = 0;
    virtual bool IsConfigSelected(const tavorin::ConfigType& type) = 0;
    virtual bool SelectInTree(wxString text) = 0;
    virtual void OnTEDSResult(const wxString& port, unsigned nodeID, unsigned channel, TEDSResultType type,
                              const wxString& text);
    virtual void SetStoreConfigMessage(const wxString& message) = 0;
    virtual void OnSerialUpdate(const wxString& port, bool connected, bool refill, bool stateChanged) = 0;
    virtual void OnConfigUpdate(const wxString& port, unsigned nodeID,
                                const std::shared_ptr<tavorin::TavorinConfig>& config) = 0;
    virtual void OnServiceResponse(const wxString& port, unsigned nodeID,
                                   const std::shared_ptr<tavorin::ServiceResponse>& response) = 0;
    virtual void OnStoreConfigResponse(const wxString& port, unsigned nodeID, bool success) = 0;

    // ---- Receive path ----
    // `config` is never null.
    void ConfigUpdate(const wxString& port, unsigned nodeID, const std::shared_ptr<tavorin::TavorinConfig>& config);
    void SerialUpdate(const wxString& port, bool connected, bool refill);
    void UpdateAvailableGroups(const wxString& port);
    // 14 flags by graph group; all false for a port never seen.
    std::vector<bool> GetAvailableGroups(const wxString& port) const;

    // ---- Send path ----
    // A refusal leaves its reason in GetSendError, also when nothing is logged.
    bool SendConfig(const wxString& port, const tavorin::TavorinConfig& config, unsigned nodeID, bool logMessages,
                    bool autoStore);
    const wxString& GetSendError() const { return m_sendError; }
    bool SendIOConfig(const wxString& port, unsigned nodeID,
                      const std::shared_ptr<tavorin::SpecificSensorSettings>& ioSettings);
    void GetIOCapabilities(const wxString& port, unsigned nodeID);
    void EnableRequestIOCapabilitiesOnConfig(unsigned nodeID);

    // ---- Custom channels of the node `nodeID` on `port` ----
    void AddCustomChannel(const wxString& port, unsigned nodeID, int channelNumber, const tavorin::Channel& channel);
    // -1 removes all of the node's.
    void RemoveCustomChannel(const wxString& port, unsigned nodeID, int channelNumber);

    // ---- Node list ----
    void InitializeNodeList(wxPanel* parent, wxStaticText* placeholder);
    void OnNodeUpdate(const wxString& port, int nodeID, bool flag);
    // -1 rebuilds the list, 0xFFFF only keeps the focus and order.
    void UpdateNodeID(int nodeID, bool requestAll);
    void RemoveNodeID(unsigned nodeID);
    bool SelectNodeID(unsigned nodeID, bool deferred, bool onlyThis);
    // The focused row's node; 0xFFFF and false without one.
    bool GetDestID(unsigned& nodeID) const;
    // The checked rows' nodes, gateways last.
    std::vector<unsigned> GetDestIDs() const;
    void OnNodeListUpdate(int marker);
    void OnTreeUpdate(int marker);
    void OnButtonClose();

    // ---- Information bar and control helpers ----
    // The text a message shows as: one trailing newline cut.
    static wxString InfoBarText(const wxString& message);
    void InitializeInfoBar(wxStaticText* placeholder);
    void ShowInfoBar(const wxString& message, int flags);
    void OnHideInfoBar(wxCommandEvent& event);
    void HideControl(const wxString& name, bool hide);
    void SetTooltip(const wxString& name, const wxString& text);
    bool SelectInTree(wxTreeCtrl* tree, const wxString& text);
    bool SelectInTree(wxTreeCtrl* tree, const wxString& text, const wxTreeItemId& parent);

    // ---- Queries of other windows; none creates a store entry ----
    // On the received store of the current port; `instance` is taken as
    // signed (-1 any).
    bool HasConfig(unsigned nodeID, tavorin::ConfigType type, unsigned instance) const;
    int GetSensorID(unsigned nodeID, tavorin::ValueType v) const;
    std::vector<unsigned> GetSensorIDs(unsigned nodeID, tavorin::ValueType v) const;
    // On the working store of the given port.
    unsigned GetMaxGlobalSamplingRate(const wxString& port) const;
    unsigned GetGlobalSamplingRate(const wxString& port, const unsigned& nodeID) const;
    bool GetTOFConfig(const wxString& port, const unsigned& nodeID, tavorin::TOFConfiguration& out) const;
    bool GetGNSSEnabled(const wxString& port, const unsigned& nodeID) const;
    // Per non-gateway node: its global record streams.
    std::map<unsigned, bool> GetGlobalEnabled(const wxString& port) const;
    // Per node, gateways too: it samples on its own, not on the radio's trigger.
    std::map<unsigned, bool> GetRadioStandAloneSampling(const wxString& port) const;
    // On the received store of the given port.
    unsigned GetNrAnalogInputs(const wxString& port) const;
    wxString GetLoggingSensorsString(const wxString& port, const unsigned& nodeID) const;

    // ---- Names (sensor_names, shared with the expert dialog) ----
    wxString ConfigToSensorName(const tavorin::TavorinConfig& config, unsigned samplingChannel,
                                const tavorin::Channel& channel) const;
    static wxString SensorIdToName(tavorin::ConfigType configType, unsigned sensorID, unsigned kind);
    std::pair<wxString, std::vector<wxString>> PowerManagementDescrToStr(
        const sensor_names::PowerManagementEntry& entry) const;
    // Kind 3 and instance 0 without a selected item.
    std::pair<tavorin::PowerManagementDescriptorID, int> PowerManagementDescrFromTree(wxTreeCtrl* tree) const;

    // ---- Channel slots ----
    // The library's custom channels of the node on the current port.
    std::map<unsigned, tavorin::Channel> GetCustomChannel(unsigned nodeID);
    // The sampling channel for an analog-input group with these settings,
    // judged on the shown node with the shown node alone receiving the
    // change; a needed group is appended to `record`. -1 when there is none.
    int GetADC2GroupChannel(tavorin::ADC2Config& record, bool enableSampling, bool enableTransmit,
                            bool enableLogging, unsigned mod, int wordSize) const;
    // The same when the change goes to every node of `appliedNodes` and
    // `record` is built for `builtNode`: the channel is one that every such
    // node with an analog-input record can use.
    int GetADC2GroupChannel(tavorin::ADC2Config& record, bool enableSampling, bool enableTransmit,
                            bool enableLogging, unsigned mod, int wordSize, unsigned builtNode,
                            const std::vector<unsigned>& appliedNodes) const;
    // The entry of `id` in a list kept in ascending ID order, created in place
    // when missing; empty for an empty list.
    static std::shared_ptr<tavorin::VyraDAQChannelConfig> GetVyraChannelConfigPtr(
        std::vector<std::shared_ptr<tavorin::VyraDAQChannelConfig>>& list, const tavorin::VyraDAQDescriptorID& id);

    // ---- TEDS results and calibration hand-over ----
    const TEDSResults& GetTEDSResults() const { return m_tedsResults; }
    // Brings the dialog up on the calibrated node and sensor; whether the
    // sensor's tree item could be selected.
    bool FillCalibrationData(const wxString& port, unsigned nodeID, const tavorin::CalibrationResults& results);

    // ---- Read access for the dialogs and their tests ----
    const PortConfigs& GetReceivedConfigs() const { return m_receivedConfigs; }
    const PortConfigs& GetWorkingConfigs() const { return m_workingConfigs; }
    const std::map<wxString, std::map<unsigned, bool>>& GetCheckedNodes() const { return m_checkedNodes; }
    const std::map<wxString, unsigned>& GetShownNodes() const { return m_shownNodes; }
    const std::vector<unsigned>& GetIOCapabilityRequests() const { return m_ioCapabilityRequests; }
    wxInfoBar* GetInfoBar() const { return m_infoBar; }
    // The text and icon flags the bar was last given (the toolkit's bar does not tell).
    const wxString& GetInfoBarMessage() const { return m_infoBarMessage; }
    int GetInfoBarFlags() const { return m_infoBarFlags; }
    wxCheckedListCtrl* GetNodeList() const { return m_nodeList; }

protected:
    // Builds no window: the derived dialog creates it or loads its layout.
    explicit SensorConfigDialog(TavorinStudio* mainFrame);

    // The change detection of a known node (steps 4 and 5 of ConfigUpdate).
    struct UpdateFlags {
        bool unchanged = true;
        bool transmitOff = false;
        bool orientationChange = false;
        bool overlap = false;
    };
    void CompareWithReceived(const wxString& port, unsigned nodeID, const tavorin::TavorinConfig& received,
                             tavorin::TavorinConfig& stored, UpdateFlags& flags);
    void ForwardToIODialog(const wxString& port, unsigned nodeID,
                           const std::shared_ptr<tavorin::TavorinConfig>& config);
    void SaveCheckStates();
    // Loads the layout's panel `panel` as the book's last page and notes its
    // page index; none when the layout lacks it (the caller reports that).
    wxPanel* AddPanelPage(wxBookCtrlBase& book, const wxString& panel);
    // Fits the dialog, then grows it until the largest loaded page shows
    // whole, up to the display's size; pages larger still scroll.
    void FitToPages(wxBookCtrlBase& book);
    // The end of a tree selection on a shown dialog: lays it out, then the
    // page shown is laid out or refilled as the event's `marker` asks.
    void SettleAfterTreeSelect(int marker, wxWindow* shownPage);
    void FillNodeRow(long row, unsigned nodeID);
    long FindNodeRow(unsigned nodeID) const;
    wxString CurrentPort() const;

    TavorinStudio* m_mainFrame;
    bool m_firstShow = true;
    wxInfoBar* m_infoBar = nullptr;
    wxCheckedListCtrl* m_nodeList = nullptr;
    std::map<wxString, unsigned long> m_panelPages;
    bool m_infoBarHeld = false;
    bool m_infoBarHeldByPage = false;
    bool m_dontShowButtonShown = false;
    bool m_storeAllPending = false;
    wxString m_storeSuccessText;
    wxString m_storeFailureText;
    wxString m_sendError;
    PortConfigs m_workingConfigs;
    PortConfigs m_receivedConfigs;
    std::map<wxString, std::vector<bool>> m_availableGroups;
    std::map<wxString, std::map<unsigned, bool>> m_checkedNodes;
    std::map<wxString, unsigned> m_shownNodes;
    std::vector<unsigned> m_ioCapabilityRequests;
    TEDSResults m_tedsResults;
    wxString m_infoBarMessage;
    int m_infoBarFlags = 0;
};
