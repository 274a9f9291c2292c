// The dialog that edits the IO ports of one node of the connection selected
// in the main window. It keeps no data of its own making: per connection and
// node it stores the IO configuration, the IO capabilities and (expert mode)
// the data-acquisition channel settings the node last reported, shows them
// on the page of the port chosen on its port toolbar, and sends IO
// configurations and direct IO and GPIO commands.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "data/config/IOCapability.h"
#include "data/config/IOConfiguration.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {
class TavorinCommand;
class TavorinConfig;
}  // namespace tavorin

namespace ioconfig {
struct OutputControls;
}  // namespace ioconfig

class TavorinStudio;
class wxAuiToolBar;
class wxChoice;
class wxCommandEvent;
class wxInfoBar;
class wxShowEvent;

class IOConfigDialog : public wxDialog {
public:
    static constexpr int kInfoBarHideId = 5001;
    static constexpr unsigned kNoNode = 0xFFFF;

    template <typename Value>
    using PerNode = std::map<wxString, std::map<unsigned, Value>>;
    using DAQInstances = std::map<unsigned, tavorin::VyraDAQSettings>;

    explicit IOConfigDialog(TavorinStudio* mainFrame);
    ~IOConfigDialog() override;

    // ---- Frame, info bar, nodes and received data ----
    void OnButtonClose(wxCommandEvent& event);
    // One trailing "\n" is dropped; an empty text shows nothing.
    void ShowInfoBar(const wxString& text, int flags);
    // Acts for the Hide button, or whenever no store result must stay.
    void OnHideInfoBar(wxCommandEvent& event);
    // The last argument is not read.
    void OnSerialUpdate(const wxString& port, bool connected, bool refresh, bool unused);
    void OnNodeUpdate(const wxString& port, int node, bool removed);
    void UpdateNodeID(int node);
    void RemoveNodeID(unsigned node);
    void OnSelectNode(wxCommandEvent& event);
    unsigned GetSelectedNodeID();
    void OnConfigUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinConfig>& config);
    // Always false: the capabilities page has nothing to apply.
    bool LoadCapabilities();

    // ---- Port toolbar and direct commands ----
    void InitToolbar();
    wxString GetSelectedIOPort() const;
    void OnIOPortSelect(wxCommandEvent& event);
    void UpdateIOToolbar();
    void UpdateIOToolbarMenu(const wxString& port, unsigned node);
    void OnCommandRead(wxCommandEvent& event);
    void OnCommandReadToolbar(wxCommandEvent& event);
    void OnCommandSet(wxCommandEvent& event);
    void OnCommandSetToolbar(wxCommandEvent& event);
    void OnCommandGCC(wxCommandEvent& event);
    void UpdateIOToggleButton(bool enabled, bool level);
    void SendIOInputReadCommand(const wxString& port, unsigned node, unsigned portIndex);
    void SendIOOutputWriteCommand(const wxString& port, unsigned node, unsigned portIndex, bool level);
    void SendIOTriggerForceCommand(const wxString& port, unsigned node, unsigned portIndex, bool level);

    // ---- Mode pages ----
    // A built configuration to send; empty when there is nothing to send.
    using Settings = std::shared_ptr<tavorin::SpecificSensorSettings>;

    void SelectActiveIOModePage();
    void OnIOModeSelect(wxCommandEvent& event);
    // The settings of the page the mode choice names, " (Active)" ignored.
    Settings GetIOModeSelected();
    bool LoadIOModeDisabled();
    Settings GetIOModeDisabled();
    bool LoadIOModeAnalog();
    Settings GetIOModeAnalog();
    bool LoadIOCommon();
    bool LoadGPIO();

    void OnTriggerInputOutput(wxCommandEvent& event);
    bool LoadIOModeTrigger();
    bool LoadIOModeTriggerInput();
    bool LoadIOModeTriggerOutput();
    void OnTriggerInput(wxCommandEvent& event);
    void OnTriggerOutput(wxCommandEvent& event);
    void OnTriggerVoltageSelect(wxCommandEvent& event);
    void OnTriggerImpedanceEnable(wxCommandEvent& event);
    Settings GetIOModeTrigger();
    Settings GetIOModeTriggerInput();
    Settings GetIOModeTriggerOutput();

    // ---- Sync page and the output range checks ----
    void OnSyncInputOutput(wxCommandEvent& event);
    bool LoadIOModeSync();
    Settings GetIOModeSync();
    void OnSyncVoltageSelect(wxCommandEvent& event);
    void OnSyncImpedanceEnable(wxCommandEvent& event);
    // Warns about a range the port cannot run or one that moves the node's
    // other outputs, as last received, to the other supply; blocks nothing.
    void OnValidateVoltage(unsigned port, const wxString& range, bool fiftyOhm);
    // Refills the range choice for the termination.
    void OnImpedanceEnable(bool fiftyOhm, wxChoice* voltageChoice);

    // ---- Action buttons ----
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonRefresh(wxCommandEvent& event);
    void OnButtonStore(wxCommandEvent& event);
    void OnButtonRestore(wxCommandEvent& event);
    void OnStoreConfigResponse(const wxString& port, unsigned node, bool success);

    // For tests.
    wxAuiToolBar* GetPortToolbar() const { return m_portToolbar; }
    wxInfoBar* GetInfoBar() const { return m_infoBar; }
    // The text the info bar shows, empty when dismissed.
    const wxString& GetInfoBarText() const { return m_infoBarText; }
    int GetInfoBarFlags() const { return m_infoBarFlags; }
    const std::vector<unsigned>& GetNodeIDs() const { return m_nodeIDs; }
    bool GetOutputLevel() const { return m_outputLevel; }
    const PerNode<tavorin::IOConfiguration>& GetIOConfigurations() const { return m_ioConfigurations; }
    const PerNode<tavorin::IOCapability>& GetIOCapabilities() const { return m_ioCapabilities; }
    const PerNode<DAQInstances>& GetDAQSettings() const { return m_daqSettings; }
    void SetKeepInfoBar(bool keep) { m_keepInfoBar = keep; }
    bool GetKeepInfoBar() const { return m_keepInfoBar; }
    void SetStoreState(bool pending, const wxString& succeeded, const wxString& failed);
    bool GetStorePending() const { return m_storePending; }
    wxString GetStoreTexts() const { return m_storeSucceededText + m_storeFailedText; }

private:
    // Sends one command to the selected node; false (and an error line) on failure.
    bool Send(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommand>& command);
    // The number after the first blank of the toggled tool's label, when the
    // label starts with `prefix` and the number is at least 1; otherwise
    // logs that no port is selected for `operation`.
    bool SelectedNumber(const char* prefix, const char* operation, long& number);
    bool HasTriggerOutput(const wxString& port, unsigned node, unsigned portIndex);
    void LogMissing(const char* operation);
    // The voltage choice and 50-ohm box of one output side (Trigger or Sync),
    // handed to the voltage check or the impedance switch; `operation` names
    // the handler in the missing-control line.
    void ValidateSideVoltage(const char* fiftyOhmName, const char* voltageName, const char* operation);
    void EnableSideImpedance(const char* fiftyOhmName, const char* voltageName, const char* operation);
    // Fills an output side from the received output, gated by the
    // capability, and checks its range.
    void ShowOutput(const ioconfig::OutputControls& controls, const tavorin::IOModeDescriptorOutput& output,
                    const tavorin::IOCapabilityDescriptor& capability, bool expert);
    // The output the side describes; a range without two levels appends
    // its line to `errors`.
    std::shared_ptr<tavorin::IOModeDescriptorOutput> ReadOutput(const ioconfig::OutputControls& controls,
                                                                 wxString& errors);
    // Shows the errors and sends nothing when there are any; otherwise the
    // port's entry, with the gateway entry an output needs.
    Settings Conclude(const wxString& errors, std::shared_ptr<tavorin::IOConfigurationDescriptorSpecific> port,
                      const tavorin::IOModeDescriptorOutput* output);
    // The toggled port tool's number minus 1 (-1 for other tools).
    int PortIndex() const;
    bool ExpertMode() const;
    // The selected node's last received configuration, when there is one.
    const tavorin::IOConfiguration* ReceivedConfiguration();
    // The selected port's entries in the received configuration, in order.
    std::vector<const tavorin::IOConfigurationDescriptorSpecific*> PortEntries();
    // The last capability entry of the selected port, else one with every flag clear.
    tavorin::IOCapabilityDescriptor CapabilityEntry();

    TavorinStudio* m_mainFrame;
    wxAuiToolBar* m_portToolbar = nullptr;
    wxInfoBar* m_infoBar = nullptr;
    bool m_outputLevel = false;
    bool m_keepInfoBar = false;
    bool m_storePending = false;
    wxString m_storeSucceededText;
    wxString m_storeFailedText;
    std::vector<unsigned> m_nodeIDs;
    PerNode<tavorin::IOConfiguration> m_ioConfigurations;
    PerNode<tavorin::IOCapability> m_ioCapabilities;
    PerNode<DAQInstances> m_daqSettings;
    wxString m_infoBarText;
    int m_infoBarFlags = 0;
};
