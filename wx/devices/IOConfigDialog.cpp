// The IO port dialog's frame: construction with every binding, the info
// bar, the node choice kept in step with connection and node events, the
// stored IO data of every node, and the capabilities page.
#include "wx/app/FindControl.h"
#include "wx/app/FirstShowFit.h"
#include "wx/devices/IOConfigDialog.h"

#include <array>
#include <exception>

#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/TavorinConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "wx/app/CallJournal.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr unsigned kIOSensor = 1;
constexpr unsigned kIOConfigDialogDAQSensor = 2;

// Ties a checkbox's resource name to the descriptor flag it shows, so LoadCapabilities can fill
// all the boxes in one loop.
struct CapabilityBox {
    const char* control;
    bool tavorin::IOCapabilityDescriptor::*flag;
};

using Cap = tavorin::IOCapabilityDescriptor;
// In the order of the descriptor's flags.
const std::array<CapabilityBox, 30> kCapabilityBoxes{{
    {"ioconfig_capabilities_adc", &Cap::capADC},
    {"ioconfig_capabilities_dac", &Cap::capDAC},
    {"ioconfig_capabilities_output_10v", &Cap::capOutput10v},
    {"ioconfig_capabilities_output_6v6", &Cap::capOutput6v6},
    {"ioconfig_capabilities_output_5v", &Cap::capOutput5v},
    {"ioconfig_capabilities_output_5v50ohm", &Cap::capOutput5v50imp},
    {"ioconfig_capabilities_output_3v3", &Cap::capOutput3v3},
    {"ioconfig_capabilities_output_3v350ohm", &Cap::capOutput3v350imp},
    {"ioconfig_capabilities_output_neg5v50ohm", &Cap::capOutputNeg5v50imp},
    {"ioconfig_capabilities_output_neg10v", &Cap::capOutputNeg10v},
    {"ioconfig_capabilities_output_polarity_inverse", &Cap::capOutputPolarityInverse},
    {"ioconfig_capabilities_input_low_threshold", &Cap::capInputLowThreshold},
    {"ioconfig_capabilities_input_high_threshold", &Cap::capInputHighThreshold},
    {"ioconfig_capabilities_input_polarity_inverse", &Cap::capInputPolarityInverse},
    {"ioconfig_capabilities_input_50ohm_impedance", &Cap::capInput50imp},
    {"ioconfig_capabilities_sync_input", &Cap::capSyncInput},
    {"ioconfig_capabilities_sync_output", &Cap::capSyncOutput},
    {"ioconfig_capabilities_trigger_input_start_logging", &Cap::capTriggerInputStartLog},
    {"ioconfig_capabilities_trigger_input_stop_logging", &Cap::capTriggerInputStopLog},
    {"ioconfig_capabilities_trigger_input_reset_framecounter", &Cap::capTriggerInputResetFrameCounter},
    {"ioconfig_capabilities_trigger_input_send_timestamp", &Cap::capTriggerInputSendTimestamp},
    {"ioconfig_capabilities_trigger_input_edge", &Cap::capTriggerInputEdge},
    {"ioconfig_capabilities_trigger_input_level", &Cap::capTriggerInputLevel},
    {"ioconfig_capabilities_trigger_input_holdoff", &Cap::capTriggerInputHoldOff},
    {"ioconfig_capabilities_trigger_output_pulse", &Cap::capTriggerOutputPulse},
    {"ioconfig_capabilities_trigger_output_level", &Cap::capTriggerOutputLevel},
    {"ioconfig_capabilities_trigger_output_toggle", &Cap::capTriggerOutputToggle},
    {"ioconfig_capabilities_trigger_output_start_logging", &Cap::capTriggerOutputStartLog},
    {"ioconfig_capabilities_trigger_output_stop_logging", &Cap::capTriggerOutputStopLog},
    {"ioconfig_capabilities_trigger_output_reset_framecounter", &Cap::capTriggerOutputResetFrameCounter},
}};

// These buttons share the handler OnCommandGCC; a name added here is bound by the constructor's
// loop.
const char* const kGccButtons[] = {
    "ioconfig_gcc_gpio_command_get",           "ioconfig_gcc_gpio_command_set_high",
    "ioconfig_gcc_gpio_command_set_low",       "ioconfig_gcc_gpio_command_toggle",
    "ioconfig_gcc_gpio_command_get_trigger_time", "ioconfig_gcc_wakeup_command_get_trigger_time",
    "ioconfig_gcc_wakeup_command_log_trigger_time",
};

// The payload of the descriptor when it is of the wanted class.
template <class Settings>
std::shared_ptr<Settings> Payload(const std::shared_ptr<tavorin::SpecificSensorSettings>& settings)
{
    // The cast gives null for a null pointer as well as for another class, so callers need just
    // one test.
    return std::dynamic_pointer_cast<Settings>(settings);
}

}  // namespace

// The order matters: the layout is loaded and checked, handlers are bound, the info bar and
// choices are prepared, and only then is the current connection state fed in, since that step uses
// the controls set up before it.
IOConfigDialog::IOConfigDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    {
        // Events sent to the dialog while its layout loads are swallowed; the blocker's scope ends
        // before the real handlers are bound.
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, "IOConfig");
    }
    if (GetParent() == nullptr) {
        // Without its layout the dialog still exists as a window, empty.
        Create(mainFrame, wxID_ANY, "IOConfig");
    }
    const TavorinStudioConfig& settings = mainFrame->GetConfig();
    const char* placeholderName =
        settings.infobarOnTop ? "ioconfig_infobar_placeholder_top" : "ioconfig_infobar_placeholder_bottom";
    auto* apply = FindControl<wxWindow>(this, "ioconfig_apply");
    auto* placeholder = FindControl<wxStaticText>(this, placeholderName);
    auto* request = FindControl<wxBitmapButton>(this, "ioconfig_request");
    auto* store = FindControl<wxBitmapButton>(this, "ioconfig_store");
    auto* restore = FindControl<wxBitmapButton>(this, "ioconfig_restore");
    auto* modeChoice = FindControl<wxChoice>(this, "ioconfig_specific_iomode_choice");
    auto* commandChoice = FindControl<wxChoice>(this, "ioconfig_output_command_cmd");
    // If one of these controls is missing, construction stops before any handler is bound or the
    // info bar is made. Later methods therefore look up their controls again and test for null.
    if (apply == nullptr || placeholder == nullptr || request == nullptr || store == nullptr || restore == nullptr ||
        modeChoice == nullptr || commandChoice == nullptr) {
        LogMissing("Constructor");
        return;
    }

    FitOnFirstShow(*this);
    Bind(wxEVT_CHOICE, &IOConfigDialog::OnSelectNode, this, XRCID("ioconfig_node"));
    Bind(wxEVT_BUTTON, &IOConfigDialog::OnButtonClose, this, XRCID("ioconfig_close"));
    // The Escape key now acts as the Close button, so it also ends in OnButtonClose and merely
    // hides the dialog.
    SetEscapeId(XRCID("ioconfig_close"));
    Bind(wxEVT_BUTTON, &IOConfigDialog::OnButtonApply, this, XRCID("ioconfig_apply"));
    Bind(wxEVT_CHOICE, &IOConfigDialog::OnIOModeSelect, this, XRCID("ioconfig_specific_iomode_choice"));
    Bind(wxEVT_BUTTON, &IOConfigDialog::OnButtonRefresh, this, XRCID("ioconfig_request"));
    Bind(wxEVT_BUTTON, &IOConfigDialog::OnButtonStore, this, XRCID("ioconfig_store"));
    Bind(wxEVT_BUTTON, &IOConfigDialog::OnButtonRestore, this, XRCID("ioconfig_restore"));
    // Every menu event: the port toolbar's tools have ids of their own.
    Bind(wxEVT_MENU, &IOConfigDialog::OnIOPortSelect, this);
    Bind(wxEVT_RADIOBOX, &IOConfigDialog::OnTriggerInputOutput, this, XRCID("ioconfig_trigger_in_out"));
    Bind(wxEVT_CHOICE, &IOConfigDialog::OnTriggerVoltageSelect, this, XRCID("ioconfig_output_voltage"));
    Bind(wxEVT_CHECKBOX, &IOConfigDialog::OnTriggerInput, this, XRCID("ioconfig_input_trigger_enable"));
    Bind(wxEVT_CHOICE, &IOConfigDialog::OnTriggerInput, this, XRCID("ioconfig_input_trigger_type"));
    Bind(wxEVT_CHECKBOX, &IOConfigDialog::OnTriggerOutput, this, XRCID("ioconfig_output_trigger_enable"));
    Bind(wxEVT_CHOICE, &IOConfigDialog::OnTriggerOutput, this, XRCID("ioconfig_output_trigger_type"));
    Bind(wxEVT_CHECKBOX, &IOConfigDialog::OnTriggerImpedanceEnable, this, XRCID("ioconfig_output_50ohm_imp"));
    Bind(wxEVT_RADIOBOX, &IOConfigDialog::OnSyncInputOutput, this, XRCID("ioconfig_sync_in_out"));
    Bind(wxEVT_CHOICE, &IOConfigDialog::OnSyncVoltageSelect, this, XRCID("ioconfig_sync_out_voltage"));
    Bind(wxEVT_CHECKBOX, &IOConfigDialog::OnSyncImpedanceEnable, this, XRCID("ioconfig_sync_out_50ohm_imp"));
    Bind(wxEVT_BUTTON, &IOConfigDialog::OnCommandRead, this, XRCID("ioconfig_input_command_read"));
    Bind(wxEVT_CHECKBOX, &IOConfigDialog::OnCommandReadToolbar, this, XRCID("ioconfig_input_command_toolbar"));
    // The three set buttons share one handler.
    for (const char* name :
         {"ioconfig_output_command_set_high", "ioconfig_output_command_set_low", "ioconfig_output_command_toggle"}) {
        Bind(wxEVT_BUTTON, &IOConfigDialog::OnCommandSet, this, XRCID(name));
    }
    Bind(wxEVT_CHECKBOX, &IOConfigDialog::OnCommandSetToolbar, this, XRCID("ioconfig_output_command_toolbar"));
    for (const char* name : kGccButtons) {
        Bind(wxEVT_BUTTON, &IOConfigDialog::OnCommandGCC, this, XRCID(name));
    }
    Bind(wxEVT_CHECKBOX, &IOConfigDialog::OnCommandSetToolbar, this, XRCID("ioconfig_gcc_gpio_command_toolbar"));

    m_infoBar = new wxInfoBar(this, wxID_ANY);
    m_infoBar->AddButton(kInfoBarHideId, "Hide");
    // Bound on the bar itself, so this handler gets the click before the bar's own handling. It
    // does not skip the event, which is why OnHideInfoBar has to dismiss the bar itself.
    m_infoBar->Bind(wxEVT_BUTTON, &IOConfigDialog::OnHideInfoBar, this, kInfoBarHideId);
    m_infoBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    // Only the dialog's own sizer is searched, not the ones nested in it.
    if (GetSizer() != nullptr) {
        GetSizer()->Replace(placeholder, m_infoBar, false);
    }
    // Replacing it in the sizer leaves the placeholder a child window of the dialog, so it must be
    // hidden or it would still be drawn.
    placeholder->Hide();

    const wxSize iconSize(24, 24);
    const std::pair<wxBitmapButton*, const char*> bitmapButtons[] = {
        {request, "view-refresh"}, {store, "document-save-5"}, {restore, "edit-undo-7-red"}};
    for (const auto& [button, image] : bitmapButtons) {
        button->SetBitmap(TavorinStudio::GetBitmapBundle(image, iconSize, false));
        button->SetBitmapDisabled(TavorinStudio::GetBitmapBundle(image, iconSize, true));
        button->SetBitmapPosition(wxLEFT);
    }
    // The buttons start disabled. OnSerialUpdate, called below, enables request, store and restore
    // if the selected port is open; it leaves Apply alone.
    for (wxWindow* window : {apply, static_cast<wxWindow*>(request), static_cast<wxWindow*>(store),
                             static_cast<wxWindow*>(restore)}) {
        window->Disable();
    }

    const bool expert = mainFrame->GetUserMode() > 1;
    // Items from the layout are removed first, so the positions are fixed: 0 to 3 for everyone,
    // and 4 for "Capabilities" when the user mode is above 1.
    modeChoice->Clear();
    for (const char* mode : {"Disabled", "Analog", "Trigger", "Sync"}) {
        modeChoice->Append(mode);
    }
    if (expert) {
        modeChoice->Append("Capabilities");
    }
    commandChoice->Enable(expert);
    commandChoice->Show(expert);

    InitToolbar();

    // The port may have been opened before this dialog existed. Its present state and nodes are
    // therefore passed through the same handlers that later changes use.
    const wxString selected = mainFrame->GetSerial();
    const auto state = settings.portStates.find(selected);
    // A port without a stored state counts as closed.
    const bool open = state != settings.portStates.end() && state->second == PORT_OPEN;
    OnSerialUpdate(selected, open, true, true);
    for (const unsigned node : mainFrame->GetAddrIDs(selected)) {
        OnNodeUpdate(selected, static_cast<int>(node), false);
    }
}

IOConfigDialog::~IOConfigDialog() = default;

// Writes a debug line such as "IOConfigDialog: UpdateNodeID resource unavailable". Callers then
// return early instead of failing.
void IOConfigDialog::LogMissing(const char* operation)
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("IOConfigDialog: ") + operation + " resource unavailable");
}

// Hiding keeps the dialog object, so stored configurations go on being updated while it is out of
// sight.
void IOConfigDialog::OnButtonClose(wxCommandEvent&) { Show(false); }

// ---- Info bar ----

void IOConfigDialog::ShowInfoBar(const wxString& text, int flags)
{
    wxString shown = text;
    // Just one trailing line break is dropped: "Done\n" is shown as "Done", while a text of a
    // single "\n" becomes empty and leaves the bar as it was.
    if (shown.EndsWith("\n")) {
        shown = shown.BeforeLast('\n');
    }
    if (shown.empty() || m_infoBar == nullptr) {
        return;
    }
    m_infoBar->ShowMessage(shown, flags);
    m_infoBarText = shown;
    m_infoBarFlags = flags;
    // The bar takes up space in the sizer, so the dialog is fitted again here and after hiding.
    Fit();
}

void IOConfigDialog::OnHideInfoBar(wxCommandEvent& event)
{
    // A click on the bar's own Hide button always gets through. A call with any other event id is
    // ignored while m_keepInfoBar is set.
    if (event.GetId() != kInfoBarHideId && m_keepInfoBar) {
        return;
    }
    m_keepInfoBar = false;
    // Hiding also forgets a pending store and its two result texts, so the state set by
    // SetStoreState does not outlive the message.
    m_storeSucceededText.clear();
    m_storeFailedText.clear();
    m_storePending = false;
    if (m_infoBar != nullptr) {
        m_infoBar->Dismiss();
    }
    m_infoBarText.clear();
    m_infoBarFlags = 0;
    Fit();
}

// The three values are replaced together, so a text from an earlier store cannot be paired with a
// new pending flag.
void IOConfigDialog::SetStoreState(bool pending, const wxString& succeeded, const wxString& failed)
{
    m_storePending = pending;
    m_storeSucceededText = succeeded;
    m_storeFailedText = failed;
}

// ---- Connections and nodes ----

void IOConfigDialog::OnSerialUpdate(const wxString& port, bool connected, bool refresh, bool)
{
    // Stored data is dropped for any port that closes, selected or not. This has to come before
    // the selection test below, which returns for background ports.
    if (!connected && !port.empty()) {
        m_ioConfigurations.erase(port);
        m_ioCapabilities.erase(port);
        m_daqSettings.erase(port);
    }
    if (port != m_mainFrame->GetSerial()) {
        return;
    }
    // A source whose name starts with "log:" keeps the three buttons disabled even while it is
    // connected.
    const bool enable = connected && !port.empty() && !port.StartsWith("log:");
    for (const char* name : {"ioconfig_request", "ioconfig_store", "ioconfig_restore"}) {
        if (wxWindow* button = FindWindow(name)) {
            button->Enable(enable);
        }
    }
    if (refresh) {
        UpdateNodeID(-1);
        UpdateIOToolbarMenu(port, 0);
    }
}

void IOConfigDialog::OnNodeUpdate(const wxString& port, int node, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), port, node, removed);
}

// Brings the node choice and m_nodeIDs up to date together. The two are parallel: the entry at a
// position in the choice stands for the ID at the same position in the vector.
void IOConfigDialog::UpdateNodeID(int node)
{
    auto* choice = FindControl<wxChoice>(this, "ioconfig_node");
    if (choice == nullptr) {
        LogMissing("UpdateNodeID");
        return;
    }
    JournalCall("TavorinStudio", "UpdateNodeList", node, wxString());
    if (m_mainFrame->UpdateNodeList(choice, m_nodeIDs, node, wxString())) {
        // Changing a wxChoice from code sends no event, so the selection handler is called
        // directly. It ignores the event's content, and an empty one will do.
        wxCommandEvent none;
        OnSelectNode(none);
    }
}

// Forgets the node's stored data, clears its entry in the frame's toolbar menu and takes it out of
// the choice, in that order.
void IOConfigDialog::RemoveNodeID(unsigned node)
{
    auto* choice = FindControl<wxChoice>(this, "ioconfig_node");
    if (choice == nullptr) {
        LogMissing("RemoveNodeID");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    // The lambda is generic because the three stores hold different types. It uses find, as
    // operator[] would add an empty entry for a port that has none.
    const auto forget = [&port, node](auto& stores) {
        const auto entry = stores.find(port);
        if (entry != stores.end()) {
            entry->second.erase(node);
        }
    };
    forget(m_ioConfigurations);
    forget(m_ioCapabilities);
    forget(m_daqSettings);
    JournalCall("TavorinStudio", "UpdateIOToolbarMenu", node, "{}");
    m_mainFrame->UpdateIOToolbarMenu(node, {});
    // With IDs 3, 7, 9 and node 7, position 1 is deleted from both lists and 9 moves up to it. The
    // loop stops there, since the erase has shifted the remaining positions.
    for (std::size_t index = 0; index < m_nodeIDs.size(); ++index) {
        if (m_nodeIDs[index] == node) {
            // Deleting a position the choice does not have is an error in wxWidgets, so a choice
            // shorter than the ID list is left alone.
            if (index < choice->GetCount()) {
                choice->Delete(static_cast<unsigned>(index));
            }
            m_nodeIDs.erase(m_nodeIDs.begin() + static_cast<std::ptrdiff_t>(index));
            break;
        }
    }
}

// Returns kNoNode when the control is missing, nothing is selected or the position lies beyond
// m_nodeIDs.
unsigned IOConfigDialog::GetSelectedNodeID()
{
    auto* choice = FindControl<wxChoice>(this, "ioconfig_node");
    if (choice == nullptr) {
        LogMissing("GetSelectedNodeID");
        return kNoNode;
    }
    const int selection = choice->GetSelection();
    if (selection == wxNOT_FOUND || static_cast<std::size_t>(selection) >= m_nodeIDs.size()) {
        return kNoNode;
    }
    return m_nodeIDs[static_cast<std::size_t>(selection)];
}

void IOConfigDialog::OnSelectNode(wxCommandEvent&)
{
    // The port's label is read before the toolbar is set up again for the node, so the same port
    // can be selected afterwards.
    const wxString remembered = GetSelectedIOPort();
    InitToolbar();
    if (m_portToolbar != nullptr && m_portToolbar->GetToolCount() > 0) {
        // The first tool is the fallback: if the third port was chosen and the new node has only
        // two, no label matches and the first one is toggled.
        int toggled = m_portToolbar->FindToolByIndex(0)->GetId();
        for (int index = 0; index < static_cast<int>(m_portToolbar->GetToolCount()); ++index) {
            const wxAuiToolBarItem* tool = m_portToolbar->FindToolByIndex(index);
            if (tool->GetLabel() == remembered) {
                toggled = tool->GetId();
                break;
            }
        }
        m_portToolbar->ToggleTool(toggled, true);
        m_portToolbar->Refresh();
    }
    // Toggling a tool from code sends no menu event, so the port handler is called here; this also
    // happens when the toolbar is empty.
    wxCommandEvent none;
    OnIOPortSelect(none);
}

// ---- Received configurations ----

void IOConfigDialog::OnConfigUpdate(const wxString& port, unsigned node,
                                    const std::shared_ptr<tavorin::TavorinConfig>& config)
{
    if (!config) {
        return;
    }
    // The reads below work on a local copy of the container, not on the shared object.
    const tavorin::TavorinConfig received = *config;
    // Nothing is stored for node 0 and its toolbar menu is not touched, but it still goes on to
    // the node list update below.
    if (node != 0) {
        try {
            if (received.HasConfig(tavorin::CONFIG_OTHER_AXIS, kIOSensor, tavorin::AXIS_CONFIGURATION)) {
                if (const auto io = Payload<tavorin::IOConfiguration>(
                        received.GetOtherAxisConfig(kIOSensor).specificSensorSettings)) {
                    // The latest configuration replaces an earlier one of the same node; the
                    // port's entry is created when it is the first.
                    m_ioConfigurations[port].insert_or_assign(node, *io);
                }
            }
            if (received.HasConfig(tavorin::CONFIG_OTHER_AXIS, kIOSensor, tavorin::AXIS_CAPABILITY)) {
                if (const auto capability = Payload<tavorin::IOCapability>(
                        received.GetOtherAxisCapability(kIOSensor).specificSensorSettings)) {
                    m_ioCapabilities[port].insert_or_assign(node, *capability);
                }
            }
            // These settings are kept only for user modes above 1, so data received in a lower
            // mode is not available after a later change of mode.
            if (m_mainFrame->GetUserMode() > 1 &&
                received.HasConfig(tavorin::CONFIG_SINGLE_AXIS, kIOConfigDialogDAQSensor, tavorin::AXIS_CONFIGURATION)) {
                // A node can have several instances, each stored under its own number: instances 1
                // and 2 of node 5 give two entries below [port][5].
                for (const unsigned instance :
                     received.GetInstances(tavorin::CONFIG_SINGLE_AXIS, kIOConfigDialogDAQSensor, tavorin::AXIS_CONFIGURATION)) {
                    if (const auto daq = Payload<tavorin::VyraDAQSettings>(
                            received.GetSingleAxisConfig(kIOConfigDialogDAQSensor, static_cast<int>(instance))
                                .specificSensorSettings)) {
                        m_daqSettings[port][node].insert_or_assign(instance, *daq);
                    }
                }
            }
        } catch (const std::exception& error) {
            // A descriptor the container cannot hand out as its class: keep what was stored.
            m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("IOConfigDialog: OnConfigUpdate: ") + error.what());
        }
        // Placed after the catch, so the menu is updated even when a descriptor threw; whatever
        // was stored before the exception stays.
        UpdateIOToolbarMenu(port, node);
    }
    UpdateNodeID(static_cast<int>(node));
    // The selected node is loaded again because its data may have changed while the selection
    // stayed the same. Other nodes are just stored and appear once chosen.
    if (GetSelectedNodeID() == node) {
        wxCommandEvent none;
        OnSelectNode(none);
    }
}

// ---- Capabilities page ----

bool IOConfigDialog::LoadCapabilities()
{
    // All boxes are looked up before any is set, so a missing one leaves the page unchanged
    // instead of half filled.
    std::array<wxCheckBox*, kCapabilityBoxes.size()> boxes{};
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        boxes[index] = FindControl<wxCheckBox>(this, kCapabilityBoxes[index].control);
        if (boxes[index] == nullptr) {
            LogMissing("LoadCapabilities");
            return false;
        }
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    // Port labels count from 1 and ioID from 0: the text after the first blank, say "3", gives 2.
    // A label without a blank gives -1.
    const long portIndex = wxAtol(GetSelectedIOPort().AfterFirst(' ')) - 1;

    // Without a matching descriptor the boxes show the values of a newly made one, so nothing
    // remains from the port shown before.
    tavorin::IOCapabilityDescriptor taken;
    bool matched = false;
    const auto& nodes = m_ioCapabilities[port];
    const auto entry = nodes.find(node);
    if (entry != nodes.end()) {
        for (const auto& descriptor : entry->second.descriptors) {
            // Null descriptors are passed over. The search does not stop at a match, so the last
            // descriptor with the wanted ioID is the one shown.
            if (descriptor && static_cast<long>(descriptor->ioID) == portIndex) {
                taken = *descriptor;
                matched = true;
            }
        }
    }
    if (!matched) {
        TavorinStudio* frame = m_mainFrame;
        // The request is posted and runs after the current event handling. Port and node are
        // captured by value, so it still names the ones selected now if the selection changes
        // meanwhile. Received capabilities are stored by OnConfigUpdate.
        CallAfter([frame, port, node] {
            if (const std::shared_ptr<SensorConfigDialog>& sensor = frame->GetSensorConfigDialog(true)) {
                JournalCall("SensorConfigDialog", "GetIOCapabilities", port, node);
                sensor->GetIOCapabilities(port, node);
            } else {
                JournalAbsent("SensorConfigDialog", "GetIOCapabilities", port, node);
            }
        });
    }
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        // The table's member pointer picks the flag that belongs to this box.
        boxes[index]->SetValue(taken.*(kCapabilityBoxes[index].flag));
    }
    return false;
}
