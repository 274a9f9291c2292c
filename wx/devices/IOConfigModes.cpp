// The IO port dialog's mode choice and mode book: the active mode of the
// toggled port, the page switch with its Apply state, the Disabled and
// Analog pages, and the read-only Common and GPIO pages.
#include <iterator>
#include <memory>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/xrc/xmlres.h>

#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "wx/app/CallJournal.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/IOConfigPageKit.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"

using namespace ioconfig;

namespace {

// The values serve three lists at once: the index into kModePages, the page position in the mode
// book and the active mode worked out from a received configuration. A new mode needs the same
// position in all of them, or choosing one mode would open the page of another.
enum ModePage { kDisabledPage = 0, kAnalogPage = 1, kTriggerPage = 2, kSyncPage = 3, kCapabilitiesPage = 4 };

// The choice's selected text up to its first blank, so a mode marked
// " (Active)" names its page.
wxString ModeName(const wxChoice& choice)
{
    // BeforeFirst gives the whole text when there is no blank, so "Sync" and "Sync (Active)" both
    // yield "Sync". This works only while no mode name contains a blank itself.
    return choice.GetStringSelection().BeforeFirst(' ');
}

}  // namespace

// ---- What every page reads ----

int IOConfigDialog::PortIndex() const { return wxAtoi(GetSelectedIOPort().AfterFirst(' ')) - 1; }

bool IOConfigDialog::ExpertMode() const { return m_mainFrame->GetUserMode() > 1; }

// The pointer leads into m_ioConfigurations and holds only until that node's entry is replaced or
// erased, so callers use it at once. Indexing by serial adds an empty node map for a connection
// not seen before, which simply ends in a null result.
const tavorin::IOConfiguration* IOConfigDialog::ReceivedConfiguration()
{
    const auto& nodes = m_ioConfigurations[m_mainFrame->GetSerial()];
    const auto found = nodes.find(GetSelectedNodeID());
    return found == nodes.end() ? nullptr : &found->second;
}

// The pointers are borrowed from the received configuration and must not outlive it. With port
// tool number 3 toggled, PortIndex gives 2 and the entries with ioID 2 are collected; a port may
// have several of them, or none.
std::vector<const tavorin::IOConfigurationDescriptorSpecific*> IOConfigDialog::PortEntries()
{
    std::vector<const tavorin::IOConfigurationDescriptorSpecific*> entries;
    const tavorin::IOConfiguration* received = ReceivedConfiguration();
    if (received == nullptr) {
        return entries;
    }
    const int port = PortIndex();
    for (const auto& entry : received->descriptors) {
        // Common entries share this list and carry no port number, so the type is checked before
        // the cast, and the cast result again before ioID is read.
        if (entry && entry->GetConfDescriptorType() == tavorin::IOConfigurationDescriptorType::Specific) {
            const auto* specific = dynamic_cast<const tavorin::IOConfigurationDescriptorSpecific*>(entry.get());
            if (specific != nullptr && static_cast<int>(specific->ioID) == port) {
                entries.push_back(specific);
            }
        }
    }
    return entries;
}

// Returned as a copy, so callers keep no pointer into the capability map and need no null check:
// an unknown node or port reads as one that can do nothing.
tavorin::IOCapabilityDescriptor IOConfigDialog::CapabilityEntry()
{
    tavorin::IOCapabilityDescriptor taken;
    const auto& nodes = m_ioCapabilities[m_mainFrame->GetSerial()];
    const auto found = nodes.find(GetSelectedNodeID());
    if (found != nodes.end()) {
        const int port = PortIndex();
        for (const auto& descriptor : found->second.descriptors) {
            if (descriptor && static_cast<int>(descriptor->ioID) == port) {
                taken = *descriptor;
            }
        }
    }
    return taken;
}

// ---- Mode choice ----

void IOConfigDialog::SelectActiveIOModePage()
{
    // Rebuilds the choice from received data in a fixed order: collect the active mode, append the
    // modes the port offers, set the input or output sides, mark the active item, then load its
    // page. The three controls are checked first, so a missing one leaves the old choice intact.
    auto* choice = Find<wxChoice>(this, "ioconfig_specific_iomode_choice");
    auto* triggerSide = Find<wxRadioBox>(this, "ioconfig_trigger_in_out");
    auto* syncSide = Find<wxRadioBox>(this, "ioconfig_sync_in_out");
    if (choice == nullptr || triggerSide == nullptr || syncSide == nullptr) {
        LogMissing("SelectActiveIOModePage");
        return;
    }
    // Read before Clear wipes the selection. The Capabilities page is never an active mode, so
    // without this note a rebuild would throw the user off it.
    const bool capabilitiesShown = choice->GetStringSelection().StartsWith(kModePages[kCapabilitiesPage]);
    choice->Clear();
    choice->Append(kModePages[kDisabledPage]);

    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    const int portIndex = PortIndex();

    // Stays at Disabled when the port has no entry or no recognised mode. Otherwise the last
    // recognised mode in the list decides: Input followed by Sync ends on the Sync page, with
    // inputSide still true.
    int active = kDisabledPage;
    bool inputSide = false;
    for (const auto* entry : PortEntries()) {
        for (const auto& mode : entry->modeDescriptors) {
            if (!mode) {
                continue;
            }
            switch (mode->GetModeID()) {
            case tavorin::IOModeID::ADC:
            case tavorin::IOModeID::DAC:
                active = kAnalogPage;
                break;
            case tavorin::IOModeID::Sync:
                active = kSyncPage;
                break;
            case tavorin::IOModeID::Input:
                inputSide = true;
                active = kTriggerPage;
                break;
            case tavorin::IOModeID::TriggerInput:
            case tavorin::IOModeID::TriggerOutput:
            case tavorin::IOModeID::Output:
                active = kTriggerPage;
                break;
            default:
                break;
            }
        }
    }

    const auto& capabilities = m_ioCapabilities[port];
    const auto found = capabilities.find(node);
    if (found != capabilities.end()) {
        // The first entry of the port decides the items.
        for (const auto& descriptor : found->second.descriptors) {
            if (!descriptor || static_cast<int>(descriptor->ioID) != portIndex) {
                continue;
            }
            if (descriptor->capADC || descriptor->capDAC) {
                choice->Append(kModePages[kAnalogPage]);
            }
            // Trigger is offered for a port as soon as it has a capability entry, whatever its
            // flags; Analog and Sync depend on theirs.
            choice->Append(kModePages[kTriggerPage]);
            if (descriptor->capSyncInput || descriptor->capSyncOutput) {
                choice->Append(kModePages[kSyncPage]);
            }
            if (ExpertMode()) {
                choice->Append(kModePages[kCapabilitiesPage]);
            }
            break;
        }
    } else {
        TavorinStudio* frame = m_mainFrame;
        // The request is put off until the current event is finished, so the rebuild completes
        // first with Disabled as its only item. The node is the one selected now, while the serial
        // is read when the request runs. The lambda holds the frame and not the dialog.
        CallAfter([frame, node] {
            const wxString selected = frame->GetSerial();
            if (const std::shared_ptr<SensorConfigDialog>& sensor = frame->GetSensorConfigDialog(true)) {
                JournalCall("SensorConfigDialog", "GetIOCapabilities", selected, node);
                sensor->GetIOCapabilities(selected, node);
            } else {
                JournalAbsent("SensorConfigDialog", "GetIOCapabilities", selected, node);
            }
        });
    }

    // The first radio button is the input side. A port without an Input mode, including one with
    // no configuration, shows the output side.
    const int side = inputSide ? 0 : 1;
    triggerSide->SetSelection(side);
    syncSide->SetSelection(side);
    // Setting a radio box from code sends no event, so both side handlers are called by hand with
    // an empty event.
    wxCommandEvent none;
    OnTriggerInputOutput(none);
    OnSyncInputOutput(none);

    // Fails when the active mode is not among the items, for example Trigger while the
    // capabilities are still awaited. The choice then stays without a selection, and
    // OnIOModeSelect loads no page and disables Apply.
    if (choice->SetStringSelection(kModePages[active])) {
        choice->SetString(static_cast<unsigned>(choice->GetSelection()), kModePages[active] + " (Active)");
    }
    // Done after the marking, so the active mode keeps its " (Active)" label even though another
    // page is shown. If Capabilities is no longer offered, the active item stays selected.
    if (capabilitiesShown) {
        choice->SetStringSelection(kModePages[kCapabilitiesPage]);
    }
    OnIOModeSelect(none);
}

void IOConfigDialog::OnIOModeSelect(wxCommandEvent& event)
{
    auto* choice = Find<wxChoice>(this, "ioconfig_specific_iomode_choice");
    auto* book = Find<wxBookCtrlBase>(this, "ioconfig_specific_iomode");
    wxWindow* apply = FindWindow("ioconfig_apply");
    if (choice == nullptr || book == nullptr || apply == nullptr) {
        LogMissing("OnIOModeSelect");
        return;
    }
    const wxString mode = ModeName(*choice);
    // ChangeSelection switches the page without sending page events, unlike SetSelection. The page
    // count check covers a book with fewer pages than there are mode names.
    for (std::size_t page = 0; page < std::size(kModePages); ++page) {
        if (mode == kModePages[page] && page < book->GetPageCount()) {
            book->ChangeSelection(page);
        }
    }
    // The bar is cleared before the page loads, because loading may put up its own message, such
    // as the one for an unsupported mode. With nothing selected the present message stays.
    if (!mode.empty()) {
        OnHideInfoBar(event);
    }
    // Each loader reports whether its page can be applied, and that alone sets the Apply button.
    // An empty or unknown mode leaves it disabled.
    bool loaded = false;
    if (mode == kModePages[kDisabledPage]) {
        loaded = LoadIOModeDisabled();
    } else if (mode == kModePages[kAnalogPage]) {
        loaded = LoadIOModeAnalog();
    } else if (mode == kModePages[kTriggerPage]) {
        loaded = LoadIOModeTrigger();
    } else if (mode == kModePages[kSyncPage]) {
        loaded = LoadIOModeSync();
    } else if (mode == kModePages[kCapabilitiesPage]) {
        loaded = LoadCapabilities();
    }
    apply->Enable(loaded);
}

IOConfigDialog::Settings IOConfigDialog::GetIOModeSelected()
{
    auto* choice = Find<wxChoice>(this, "ioconfig_specific_iomode_choice");
    if (choice == nullptr) {
        LogMissing("GetIOModeSelected");
        return nullptr;
    }
    // Follows the same names as OnIOModeSelect, so what is sent belongs to the page on display.
    // Capabilities and an empty choice fall through to the empty result.
    const wxString mode = ModeName(*choice);
    if (mode == kModePages[kDisabledPage]) {
        return GetIOModeDisabled();
    }
    if (mode == kModePages[kAnalogPage]) {
        return GetIOModeAnalog();
    }
    if (mode == kModePages[kTriggerPage]) {
        return GetIOModeTrigger();
    }
    if (mode == kModePages[kSyncPage]) {
        return GetIOModeSync();
    }
    return nullptr;
}

// ---- Disabled and Analog ----

bool IOConfigDialog::LoadIOModeDisabled() { return true; }

IOConfigDialog::Settings IOConfigDialog::GetIOModeDisabled()
{
    // A port entry without modes is how a port is switched off.
    auto configuration = std::make_shared<tavorin::IOConfiguration>();
    // Needs a toggled port tool, since the index is narrowed to eight bits: tool number 3 writes
    // ioID 2. Only this port is listed in the configuration.
    configuration->descriptors.push_back(
        std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(PortIndex())));
    return configuration;
}

bool IOConfigDialog::LoadIOModeAnalog()
{
    const tavorin::IOCapabilityDescriptor capability = CapabilityEntry();
    if (capability.capADC || capability.capDAC) {
        return true;
    }
    ShowInfoBar(kNotSupported, wxICON_WARNING);
    return false;
}

IOConfigDialog::Settings IOConfigDialog::GetIOModeAnalog() { return nullptr; }

// ---- Common and GPIO (display only) ----

bool IOConfigDialog::LoadIOCommon()
{
    auto* box = Find<wxCheckBox>(this, "ioconfig_common_5over6v6");
    if (box == nullptr) {
        LogMissing("LoadIOCommon");
        return false;
    }
    // Tells "no gateway entry received" apart from "received with the 5 V supply": both leave the
    // box clear, but only the second returns true.
    bool received = false;
    bool select6v6 = false;
    if (const tavorin::IOConfiguration* configuration = ReceivedConfiguration()) {
        for (const auto& entry : configuration->descriptors) {
            if (!entry || entry->GetConfDescriptorType() != tavorin::IOConfigurationDescriptorType::Common) {
                continue;
            }
            const auto* common = dynamic_cast<const tavorin::IOConfigurationDescriptorCommon*>(entry.get());
            const auto* gateway =
                common == nullptr
                    ? nullptr
                    : dynamic_cast<const tavorin::IOCommonDescriptorKorGWSync*>(common->commonDescriptor.get());
            // A Common entry holding another kind of descriptor is passed over; the first gateway
            // descriptor found settles the value.
            if (gateway != nullptr) {
                received = true;
                select6v6 = gateway->select6v6Over5v;
                break;
            }
        }
    }
    // Set even when nothing was received, so the box does not keep the value of the node shown
    // before.
    box->SetValue(select6v6);
    return received;
}

bool IOConfigDialog::LoadGPIO()
{
    auto* enabledBox = Find<wxCheckBox>(this, "ioconfig_gcc_gpio_enabled");
    auto* wakeBox = Find<wxCheckBox>(this, "ioconfig_gcc_wakeup_enabled");
    auto* modeChoice = Find<wxChoice>(this, "ioconfig_gcc_gpio_mode");
    auto* get = Find<wxButton>(this, "ioconfig_gcc_gpio_command_get");
    auto* setHigh = Find<wxButton>(this, "ioconfig_gcc_gpio_command_set_high");
    auto* setLow = Find<wxButton>(this, "ioconfig_gcc_gpio_command_set_low");
    auto* toggle = Find<wxButton>(this, "ioconfig_gcc_gpio_command_toggle");
    auto* getTriggerTime = Find<wxButton>(this, "ioconfig_gcc_gpio_command_get_trigger_time");
    auto* wakeGetTime = Find<wxButton>(this, "ioconfig_gcc_wakeup_command_get_trigger_time");
    auto* wakeLogTime = Find<wxButton>(this, "ioconfig_gcc_wakeup_command_log_trigger_time");
    // Everything is checked before the first change, so a missing control leaves the page as it
    // was.
    if (enabledBox == nullptr || wakeBox == nullptr || modeChoice == nullptr || get == nullptr || setHigh == nullptr ||
        setLow == nullptr || toggle == nullptr || getTriggerTime == nullptr || wakeGetTime == nullptr ||
        wakeLogTime == nullptr) {
        LogMissing("LoadGPIO");
        return false;
    }
    enabledBox->Disable();
    wakeBox->Disable();
    modeChoice->Disable();

    // The tool's number is used as it stands here, without the subtraction PortIndex makes: a
    // label ending in 3 looks up instance 3, not 2.
    const unsigned instance = static_cast<unsigned>(wxAtoi(GetSelectedIOPort().AfterFirst(' ')));
    bool enabled = false;
    // Marks that no GPIO descriptor was found. It matches none of the modes tested below and shows
    // as an empty mode choice.
    int mode = -1;
    bool wake = false;
    const auto& nodes = m_daqSettings[m_mainFrame->GetSerial()];
    if (const auto node = nodes.find(GetSelectedNodeID()); node != nodes.end()) {
        if (const auto settings = node->second.find(instance); settings != node->second.end()) {
            for (const auto& descriptor : settings->second.descriptors) {
                if (const auto* gpio = dynamic_cast<const tavorin::VyraDAQChannelConfigUserGPIO*>(descriptor.get())) {
                    enabled = gpio->enableUserGPIO;
                    mode = gpio->gpioMode;
                } else if (const auto* source =
                               dynamic_cast<const tavorin::VyraDAQChannelConfigWakeupSource*>(descriptor.get())) {
                    wake = source->useAsWakeupSource;
                }
            }
        }
    }
    enabledBox->SetValue(enabled);
    // A received mode beyond the choice's items shows no selection instead of passing an invalid
    // index to the control.
    modeChoice->SetSelection(mode >= 0 && mode < static_cast<int>(modeChoice->GetCount()) ? mode : wxNOT_FOUND);
    wakeBox->SetValue(wake);

    // The buttons follow the received mode: with the GPIO enabled in mode 1, both set buttons and
    // the toggle work while the two get buttons are grey; in mode 0 it is the reverse. Mode 2
    // allows only the plain get.
    get->Enable(enabled && (mode == 0 || mode == 2));
    setHigh->Enable(enabled && mode == 1);
    setLow->Enable(enabled && mode == 1);
    toggle->Enable(enabled && mode == 1);
    getTriggerTime->Enable(enabled && mode == 0);
    // The wake-up commands depend on their own flag and work even when the GPIO itself is
    // disabled.
    wakeGetTime->Enable(wake);
    wakeLogTime->Enable(wake);
    // True means the controls were found, not that settings had arrived; without settings the page
    // is shown cleared with every command disabled.
    return true;
}
