// The IO port dialog's port toolbar, the page switch on a port choice, the
// main toolbar's output list, and the direct IO and GPIO commands. A tool's
// label is its identity: "Port n" (port ID n - 1), "Common", "GPIO k"
// (channel instance k) or the disabled "No Ports".
#include <algorithm>
#include <set>

#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/TavorinCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/IOConfigCommands.h"
#include "wx/app/CallJournal.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Turns the stored IO configuration and GPIO settings of the selected node into a row of radio
// tools, and turns the toggled tool back into a page or a command. InitToolbar builds the tools,
// and GetSelectedIOPort returns the label of the toggled one. OnIOPortSelect picks a page from
// that label, while the command handlers take a number from it through SelectedNumber. Commands
// then leave through Send, which logs a failure. The strings named `port` hold the connection from
// GetSerial; an IO port is a separate index counted from 0.
constexpr tavorin::IOModeID kTriggerOutputMode = tavorin::IOModeID::TriggerOutput;
constexpr tavorin::IOModeID kOutputMode = tavorin::IOModeID::Output;

// Views an entry as a single port's configuration, or gives null for an empty entry, another
// descriptor type or another class. The pointer is borrowed from the shared pointer, so it must
// not outlive the entry.
const tavorin::IOConfigurationDescriptorSpecific* AsPort(const std::shared_ptr<tavorin::IOConfigurationDescriptor>& entry)
{
    if (!entry || entry->GetConfDescriptorType() != tavorin::IOConfigurationDescriptorType::Specific) {
        return nullptr;
    }
    return dynamic_cast<const tavorin::IOConfigurationDescriptorSpecific*>(entry.get());
}

// True when at least one descriptor of the port has the mode; empty descriptor pointers are
// skipped rather than read.
bool HasMode(const tavorin::IOConfigurationDescriptorSpecific& port, tavorin::IOModeID mode)
{
    return std::any_of(port.modeDescriptors.begin(), port.modeDescriptors.end(),
                       [mode](const auto& descriptor) { return descriptor && descriptor->GetModeID() == mode; });
}

// "{0, 3}", as the call journal shows a list.
wxString ListText(const std::vector<unsigned>& values)
{
    // The separator goes before each value but the first, so an empty list gives "{}" and a single
    // 3 gives "{3}".
    wxString text = "{";
    for (std::size_t index = 0; index < values.size(); ++index) {
        text << (index == 0 ? "" : ", ") << values[index];
    }
    return text + "}";
}

}  // namespace

// ---- Port toolbar ----

void IOConfigDialog::InitToolbar()
{
    // Rebuilds the tools from the data stored for the selected node, so it can be called again
    // whenever that data or the node changes. The toolbar object itself is created once and
    // reused.
    auto* panel = FindControl<wxPanel>(this, "ioconfig_toolbar_panel");
    if (panel == nullptr) {
        LogMissing("InitToolbar");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    // A set, so that a port or channel gets one tool however often it is listed, and the tools
    // stand in ascending order whatever order the node reported.
    std::set<unsigned> ports;
    bool common = false;
    const auto& configurations = m_ioConfigurations[port];
    if (const auto found = configurations.find(node); found != configurations.end()) {
        for (const auto& entry : found->second.descriptors) {
            if (const auto* specific = AsPort(entry)) {
                ports.insert(specific->ioID);
            } else if (entry && entry->GetConfDescriptorType() == tavorin::IOConfigurationDescriptorType::Common) {
                common = true;
            }
        }
    }
    std::set<unsigned> gpios;
    const auto& daq = m_daqSettings[port];
    if (const auto found = daq.find(node); found != daq.end()) {
        for (const auto& instance : found->second) {
            gpios.insert(instance.first);
        }
    }

    // Icons are at least 24 pixels a side: a setting of 16 gives 24, and a setting of 32 stays 32.
    const int side = std::max(24, static_cast<int>(m_mainFrame->GetConfig().toolbarBitmapSize));
    const wxSize size(side, side);
    const wxBitmapBundle bncBitmap = TavorinStudio::GetBitmapBundle("bnc-port", size, false);
    const wxBitmapBundle gpioBitmap = TavorinStudio::GetBitmapBundle("gpio-port", size, false);
    // The first call creates the toolbar as a child of the panel, which then owns it. A sizer is
    // added only if the panel has none, since setting a new one would replace the existing layout.
    if (m_portToolbar == nullptr) {
        m_portToolbar = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxAUI_TB_TEXT | wxAUI_TB_PLAIN_BACKGROUND);
        if (panel->GetSizer() == nullptr) {
            panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        }
        panel->GetSizer()->Add(m_portToolbar, 0, wxEXPAND, 0);
    }
    // The label has to be read before ClearTools removes the tools. It is also the only thing that
    // can be carried over, because wxID_ANY gives the new tools new IDs.
    const wxString remembered = GetSelectedIOPort();
    m_portToolbar->ClearTools();
    const auto add = [this](const wxString& label, const wxBitmapBundle& bitmap) {
        return m_portToolbar->AddTool(wxID_ANY, label, bitmap, wxBitmapBundle(), wxITEM_RADIO, wxString(), wxString(),
                                      nullptr);
    };
    // Labels count from 1 and IDs from 0, so ioID 0 becomes "Port 1". SelectedNumber's callers
    // subtract the 1 again, so both places must change together.
    for (const unsigned id : ports) {
        add(wxString::Format("Port %u", id + 1), bncBitmap);
    }
    // The shared entry gets a tool only when the node reported one and the user mode is above 1.
    if (common && m_mainFrame->GetUserMode() > 1) {
        add("Common", bncBitmap);
    }
    for (const unsigned instance : gpios) {
        add(wxString::Format("GPIO %u", instance), gpioBitmap);
    }
    // Reached with neither ports, a visible common entry nor GPIO channels. The placeholder keeps
    // the toolbar from being empty and is disabled so that it cannot be clicked.
    if (m_portToolbar->GetToolCount() == 0) {
        wxAuiToolBarItem* none = add("No Ports", bncBitmap);
        m_portToolbar->EnableTool(none->GetId(), false);
    }
    // Toggles the tool that carries the earlier label, if the node still has it; a label that is
    // gone toggles nothing here.
    if (!remembered.empty()) {
        for (int index = 0; index < static_cast<int>(m_portToolbar->GetToolCount()); ++index) {
            const wxAuiToolBarItem* tool = m_portToolbar->FindToolByIndex(index);
            if (tool->GetLabel() == remembered) {
                m_portToolbar->ToggleTool(tool->GetId(), true);
                break;
            }
        }
    }
    // wxAuiToolBar arranges its tools only in Realize, so this must follow the last added tool and
    // come before the dialog's own layout.
    m_portToolbar->Realize();
    Layout();
}

// The toggled tool's label, or an empty string when there is no toolbar yet or no tool is toggled.
// Callers parse this text, so a change to the label formats in InitToolbar affects them all.
wxString IOConfigDialog::GetSelectedIOPort() const
{
    if (m_portToolbar == nullptr) {
        return wxString();
    }
    for (int index = 0; index < static_cast<int>(m_portToolbar->GetToolCount()); ++index) {
        const wxAuiToolBarItem* tool = m_portToolbar->FindToolByIndex(index);
        if (m_portToolbar->GetToolToggled(tool->GetId())) {
            return tool->GetLabel();
        }
    }
    return wxString();
}

// Shows the book page that belongs to the selected label: 0 for a port, 1 for the common entry, 2
// for the notice and 3 for GPIO. The page numbers must match the order of pages in the dialog's
// layout.
void IOConfigDialog::OnIOPortSelect(wxCommandEvent& event)
{
    auto* book = FindControl<wxBookCtrlBase>(this, "ioconfig_specific_common");
    auto* noPorts = FindControl<wxStaticText>(this, "ioconfig_no_io_text");
    wxWindow* apply = FindWindow("ioconfig_apply");
    wxWindow* store = FindWindow("ioconfig_store");
    wxWindow* restore = FindWindow("ioconfig_restore");
    if (book == nullptr || noPorts == nullptr || apply == nullptr || store == nullptr || restore == nullptr) {
        LogMissing("OnIOPortSelect");
        return;
    }
    OnHideInfoBar(event);
    // All three buttons start disabled and each branch turns on what it needs, so the notice and
    // GPIO branches have nothing to undo.
    apply->Disable();
    store->Disable();
    restore->Disable();
    const wxString label = GetSelectedIOPort();
    if (label.StartsWith("No")) {
        // ChangeSelection switches the page without sending page change events, unlike
        // SetSelection, so no handler runs in the middle of this one.
        book->ChangeSelection(2);
        noPorts->SetLabel(GetSelectedNodeID() == kNoNode ? "No node selected" : "No I/O ports detected.");
    } else if (label.StartsWith("Port")) {
        // Store and restore are enabled here; Apply is not, in contrast to the common page below.
        book->ChangeSelection(0);
        store->Enable();
        restore->Enable();
        SelectActiveIOModePage();
    } else if (label.StartsWith("GPIO")) {
        book->ChangeSelection(3);
        LoadGPIO();
    } else {
        book->ChangeSelection(1);
        apply->Enable();
        store->Enable();
        restore->Enable();
        LoadIOCommon();
    }
}

void IOConfigDialog::UpdateIOToolbar()
{
    auto* output = FindControl<wxCheckBox>(this, "ioconfig_output_command_toolbar");
    auto* gpio = FindControl<wxCheckBox>(this, "ioconfig_gcc_gpio_command_toolbar");
    if (output == nullptr || gpio == nullptr) {
        LogMissing("UpdateIOToolbar");
        return;
    }
    // Both boxes mirror the one setting, and the GPIO box is hidden whatever its value.
    const bool shown = m_mainFrame->GetConfig().toolbarShowIOButtons;
    output->SetValue(shown);
    gpio->SetValue(shown);
    gpio->Hide();
}

// Passes the main toolbar the ports that can be driven, for one node or, with node 0, for each
// stored node. Data from a connection other than the selected one is ignored.
void IOConfigDialog::UpdateIOToolbarMenu(const wxString& port, unsigned node)
{
    if (port != m_mainFrame->GetSerial()) {
        return;
    }
    for (const auto& [stored, configuration] : m_ioConfigurations[port]) {
        if (node != 0 && node != stored) {
            continue;
        }
        std::vector<unsigned> outputs;
        for (const auto& entry : configuration.descriptors) {
            const auto* specific = AsPort(entry);
            // A port counts as an output only when it holds both a trigger output and an output
            // descriptor. A node without such a port still reports an empty list, so its earlier
            // entries are not simply left standing.
            if (specific != nullptr && HasMode(*specific, kTriggerOutputMode) && HasMode(*specific, kOutputMode)) {
                outputs.push_back(specific->ioID);
            }
        }
        JournalCall("TavorinStudio", "UpdateIOToolbarMenu", stored, ListText(outputs));
        m_mainFrame->UpdateIOToolbarMenu(stored, outputs);
    }
}

// ---- Direct commands ----

bool IOConfigDialog::SelectedNumber(const char* prefix, const char* operation, long& number)
{
    // Splits the label at its first space: "Port 3" matches the prefix "Port" and gives 3, while
    // "Common" has no number and fails. Numbers below 1 fail too, because callers subtract 1. The
    // result is set reliably only when this returns true.
    const wxString label = GetSelectedIOPort();
    const bool numbered = label.BeforeFirst(' ') == prefix && label.AfterFirst(' ').ToLong(&number) && number >= 1;
    if (!numbered) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("IOConfigDialog: ") + operation + ": no port selected");
    }
    return numbered;
}

bool IOConfigDialog::HasTriggerOutput(const wxString& port, unsigned node, unsigned portIndex)
{
    // Looks for the zero-based port in the stored configuration; an unknown node simply has no
    // trigger output.
    const auto& configurations = m_ioConfigurations[port];
    const auto found = configurations.find(node);
    if (found == configurations.end()) {
        return false;
    }
    return std::any_of(found->second.descriptors.begin(), found->second.descriptors.end(), [portIndex](const auto& entry) {
        const auto* specific = AsPort(entry);
        return specific != nullptr && specific->ioID == portIndex && HasMode(*specific, kTriggerOutputMode);
    });
}

bool IOConfigDialog::Send(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommand>& command)
{
    // Wraps the command in the envelope that the library sends. A failure is logged here, so
    // callers only log their own success line.
    const tavorin::TavorinCommands envelope(command);
    if (GetGuiLibrary().SendCommand(port.ToStdWstring(), envelope, node)) {
        return true;
    }
    m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to send command to " + port + ".");
    return false;
}

void IOConfigDialog::OnCommandRead(wxCommandEvent&)
{
    long number = 0;
    if (SelectedNumber("Port", "OnCommandRead", number)) {
        // The label's number becomes the zero-based index of the command: "Port 1" reads index 0.
        SendIOInputReadCommand(m_mainFrame->GetSerial(), GetSelectedNodeID(), static_cast<unsigned>(number - 1));
    }
}

void IOConfigDialog::OnCommandReadToolbar(wxCommandEvent&) {}

void IOConfigDialog::OnCommandSet(wxCommandEvent& event)
{
    // Serves the set high, set low and toggle buttons, told apart by the event's ID. The choice
    // decides which kind of command carries the level.
    auto* command = FindControl<wxChoice>(this, "ioconfig_output_command_cmd");
    if (command == nullptr) {
        LogMissing("OnCommandSet");
        return;
    }
    long number = 0;
    if (!SelectedNumber("Port", "OnCommandSet", number)) {
        return;
    }
    // m_outputLevel holds the last level asked for, and any ID other than the two set buttons
    // flips it. It is one flag for the dialog, not one for each port.
    if (event.GetId() == XRCID("ioconfig_output_command_set_high")) {
        m_outputLevel = true;
    } else if (event.GetId() == XRCID("ioconfig_output_command_set_low")) {
        m_outputLevel = false;
    } else {
        m_outputLevel = !m_outputLevel;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    const auto portIndex = static_cast<unsigned>(number - 1);
    const bool triggerOutput = HasTriggerOutput(port, node, portIndex);
    UpdateIOToggleButton(triggerOutput, m_outputLevel);
    const int selection = command->GetSelection();
    // Item 0 picks by port: the trigger is forced if the port has a trigger output, otherwise the
    // output is written. Item 2 forces the trigger regardless, and every other selection,
    // including none, writes the output.
    if ((selection == 0 && triggerOutput) || selection == 2) {
        SendIOTriggerForceCommand(port, node, portIndex, m_outputLevel);
    } else {
        SendIOOutputWriteCommand(port, node, portIndex, m_outputLevel);
    }
}

void IOConfigDialog::OnCommandSetToolbar(wxCommandEvent& event)
{
    JournalCall("TavorinStudio", "OnToolbarToggleIOButtons");
    m_mainFrame->OnToolbarToggleIOButtons(event);
}

void IOConfigDialog::OnCommandGCC(wxCommandEvent& event)
{
    long number = 0;
    // The channel number turns into a bit below: "GPIO 1" gives 1, "GPIO 3" gives 1 << 2 = 4 and
    // "GPIO 8" gives 128. The test against 8 also keeps the shift within the width of the type.
    if (!SelectedNumber("GPIO", "OnCommandGCC", number)) {
        return;
    }
    // Bit k - 1 of one byte; nothing for a channel past the eighth.
    const std::uint8_t mask = number <= 8 ? static_cast<std::uint8_t>(1U << (number - 1)) : 0;
    // The button's ID selects the request class. Set high and set low share one class and differ
    // in the value 1 or 0; an unknown ID returns before anything is sent.
    const int id = event.GetId();
    std::shared_ptr<tavorin::TavorinCommand> command;
    if (id == XRCID("ioconfig_gcc_gpio_command_get")) {
        command = std::make_shared<tavorin::GCCCommandVyraGPIOGetRequest>(mask);
    } else if (id == XRCID("ioconfig_gcc_gpio_command_set_high")) {
        command = std::make_shared<tavorin::GCCCommandVyraGPIOSetRequest>(mask, std::uint16_t{1});
    } else if (id == XRCID("ioconfig_gcc_gpio_command_set_low")) {
        command = std::make_shared<tavorin::GCCCommandVyraGPIOSetRequest>(mask, std::uint16_t{0});
    } else if (id == XRCID("ioconfig_gcc_gpio_command_toggle")) {
        command = std::make_shared<tavorin::GCCCommandVyraGPIOToggleRequest>(mask);
    } else if (id == XRCID("ioconfig_gcc_gpio_command_get_trigger_time")) {
        command = std::make_shared<tavorin::GCCCommandVyraGPIOGetTriggerTimeRequest>(mask);
    } else if (id == XRCID("ioconfig_gcc_wakeup_command_get_trigger_time")) {
        command = std::make_shared<tavorin::GCCCommandVyraWakeupGetTriggerTimeRequest>(mask);
    } else if (id == XRCID("ioconfig_gcc_wakeup_command_log_trigger_time")) {
        command = std::make_shared<tavorin::GCCCommandVyraWakeupLogTriggerTimeRequest>(mask);
    } else {
        return;
    }
    Send(m_mainFrame->GetSerial(), GetSelectedNodeID(), command);
}

void IOConfigDialog::UpdateIOToggleButton(bool enabled, bool level)
{
    auto* toggle = FindControl<wxButton>(this, "ioconfig_output_command_toggle");
    if (toggle == nullptr) {
        LogMissing("UpdateIOToggleButton");
        return;
    }
    // A disabled button drops the level and reads just "Toggle". While enabled, a current level of
    // high gives "Toggle (Low)".
    toggle->Enable(enabled);
    // Names the level the next toggle sets.
    toggle->SetLabel(wxString("Toggle") + (enabled ? (level ? " (Low)" : " (High)") : ""));
    // The label's width changes with its text, so the parent has to arrange its controls again.
    if (toggle->GetParent() != nullptr) {
        toggle->GetParent()->Layout();
    }
}

void IOConfigDialog::SendIOInputReadCommand(const wxString& port, unsigned node, unsigned portIndex)
{
    // The line is logged once the library has accepted the command, before any answer from the
    // node. The log shows the port as the toolbar does, so index 0 appears as Port 1.
    if (Send(port, node, std::make_shared<tavorin::IOConfigInputReadRequest>(static_cast<std::uint8_t>(portIndex)))) {
        m_mainFrame->AddLog(LOGLEVEL_INFO,
                            wxString::Format("Reading %s Port %u...", m_mainFrame->NodeToStr(node, port, 0), portIndex + 1));
    }
}

void IOConfigDialog::SendIOOutputWriteCommand(const wxString& port, unsigned node, unsigned portIndex, bool level)
{
    // Sets the level through an output write; compare SendIOTriggerForceCommand, which logs the
    // same text but sends a different request.
    if (Send(port, node,
             std::make_shared<tavorin::IOConfigOutputWriteRequest>(static_cast<std::uint8_t>(portIndex), level))) {
        m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Setting Output of %s Port %u %s...",
                                                            m_mainFrame->NodeToStr(node, port, 0), portIndex + 1,
                                                            level ? "High" : "Low"));
    }
}

void IOConfigDialog::SendIOTriggerForceCommand(const wxString& port, unsigned node, unsigned portIndex, bool level)
{
    // Forces the trigger output to the level. OnCommandSet chooses between this and the plain
    // write.
    if (Send(port, node,
             std::make_shared<tavorin::IOConfigTriggerOutputForceRequest>(static_cast<std::uint8_t>(portIndex), level))) {
        m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Setting Output of %s Port %u %s...",
                                                            m_mainFrame->NodeToStr(node, port, 0), portIndex + 1,
                                                            level ? "High" : "Low"));
    }
}
