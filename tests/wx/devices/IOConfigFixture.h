// The IO port dialog of a real main window on the scripted library: "COM1"
// selected and open, nodes 5 and 6 known, the program's built resource
// archive as its image source, and configurations built from the IO and
// data-acquisition record classes.
#pragma once

#include <filesystem>
#include <memory>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/xrc/xmlres.h>

#include "wx/support/BuildPaths.h"
#include "wx/support/BuiltArchive.h"
#include "wx/support/MainFrameFixture.h"
#include "data/TavorinConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOCapability.h"
#include "data/config/IOConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/VyraDAQSettings.h"
#include "data/DeviceInfo.h"
#include "support/TempDir.h"
#include "wx/devices/IOConfigDialog.h"

namespace studio::test {

using tavorin::IOModeID;

// One port entry with the given modes (descriptors of their default values).
inline std::shared_ptr<tavorin::IOConfigurationDescriptorSpecific> PortEntry(unsigned id,
                                                                           const std::vector<IOModeID>& modes)
{
    auto entry = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(id));
    for (const IOModeID mode : modes) {
        switch (mode) {
        case IOModeID::Output:
            entry->modeDescriptors.push_back(std::make_shared<tavorin::IOModeDescriptorOutput>());
            break;
        case IOModeID::TriggerOutput:
            entry->modeDescriptors.push_back(std::make_shared<tavorin::IOModeDescriptorTriggerOutput>());
            break;
        case IOModeID::Input:
            entry->modeDescriptors.push_back(std::make_shared<tavorin::IOModeDescriptorInput>());
            break;
        case IOModeID::TriggerInput:
            entry->modeDescriptors.push_back(std::make_shared<tavorin::IOModeDescriptorTriggerInput>());
            break;
        case IOModeID::Sync:
            entry->modeDescriptors.push_back(std::make_shared<tavorin::IOModeDescriptorSync>());
            break;
        case IOModeID::ADC:
            entry->modeDescriptors.push_back(std::make_shared<tavorin::IOModeDescriptorADC>());
            break;
        case IOModeID::DAC:
            entry->modeDescriptors.push_back(std::make_shared<tavorin::IOModeDescriptorDAC>());
            break;
        default:
            throw std::logic_error("mode not used by these tests");
        }
    }
    return entry;
}

inline std::shared_ptr<tavorin::IOConfigurationDescriptorCommon> CommonEntry()
{
    auto entry = std::make_shared<tavorin::IOConfigurationDescriptorCommon>();
    entry->commonDescriptor = std::make_shared<tavorin::IOCommonDescriptorKorGWSync>();
    return entry;
}

// One port entry holding the given descriptors.
inline std::shared_ptr<tavorin::IOConfigurationDescriptorSpecific>
PortWith(unsigned id, const std::vector<std::shared_ptr<tavorin::IOModeDescriptor>>& modes)
{
    auto entry = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(id));
    entry->modeDescriptors = modes;
    return entry;
}

inline std::shared_ptr<tavorin::IOConfigurationDescriptorCommon> GatewayEntry(bool select6v6Over5v)
{
    auto entry = CommonEntry();
    std::static_pointer_cast<tavorin::IOCommonDescriptorKorGWSync>(entry->commonDescriptor)->select6v6Over5v =
        select6v6Over5v;
    return entry;
}

// Port 1's capabilities of the mode tests: analog, both sync sides, an
// edge input trigger, a level output trigger and the 5 V output.
inline tavorin::IOCapabilityDescriptor Port1Capabilities()
{
    tavorin::IOCapabilityDescriptor capability;
    capability.ioID = 1;
    capability.capADC = true;
    capability.capSyncInput = true;
    capability.capSyncOutput = true;
    capability.capTriggerInputEdge = true;
    capability.capTriggerOutputLevel = true;
    capability.capOutput5v = true;
    return capability;
}

// A node configuration holding the IO descriptor (when entries are given),
// the capability descriptor (when capabilities are given) and the
// data-acquisition channel settings of the given instances.
struct IOParts {
    std::vector<std::shared_ptr<tavorin::IOConfigurationDescriptor>> entries;
    std::vector<tavorin::IOCapabilityDescriptor> capabilities;
    std::vector<unsigned> daqInstances;
};

// `daqChannels` go into every channel instance; `emptyCapabilityList` adds
// a capability descriptor even when `parts` lists no capability.
inline std::shared_ptr<tavorin::TavorinConfig>
IOConfig(const IOParts& parts, const std::vector<std::shared_ptr<tavorin::VyraDAQChannelConfig>>& daqChannels = {},
         bool emptyCapabilityList = false)
{
    auto config = std::make_shared<tavorin::TavorinConfig>();
    auto other = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_OTHER_AXIS);
    if (!parts.entries.empty()) {
        auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(1, 1, 0);
        auto io = std::make_shared<tavorin::IOConfiguration>();
        io->descriptors = parts.entries;
        descriptor->specificSensorSettings = io;
        other->descriptors.push_back(descriptor);
    }
    if (!parts.capabilities.empty() || emptyCapabilityList) {
        auto descriptor = std::make_shared<tavorin::OtherAxisCapability>(1, 1, 0);
        auto capability = std::make_shared<tavorin::IOCapability>();
        for (const auto& entry : parts.capabilities) {
            capability->descriptors.push_back(std::make_shared<tavorin::IOCapabilityDescriptor>(entry));
        }
        descriptor->specificSensorSettings = capability;
        other->descriptors.push_back(descriptor);
    }
    if (!other->descriptors.empty()) {
        config->AddConfig(other);
    }
    if (!parts.daqInstances.empty()) {
        auto single = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_SINGLE_AXIS);
        for (const unsigned instance : parts.daqInstances) {
            auto descriptor = std::make_shared<tavorin::SingleAxisConfig>(2, 1, 0);
            descriptor->instanceMask = static_cast<std::uint8_t>(1U << (instance - 1));
            auto daq = std::make_shared<tavorin::VyraDAQSettings>();
            daq->descriptors = daqChannels;
            descriptor->specificSensorSettings = daq;
            single->descriptors.push_back(descriptor);
        }
        config->AddConfig(single);
    }
    return config;
}

class IOConfigTest : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The images come from the built archive, as in the program.
        working.emplace(true);
        CopyBuiltArchive(working->Path());
        wxXmlResource::Get()->Load(SourcePath("/resources/ConfigNovice.xrc"));
        wxXmlResource::Get()->Load(SourcePath("/resources/ConfigExpert.xrc"));
        settings.portStates["COM1"] = PORT_OPEN;
        settings.portStates["COM2"] = PORT_OPEN;
        settings.createDialogsOnUse = true;
        settings.infobarOnTop = false;
    }
    void TearDown() override
    {
        // The dialogs go before the frame, as at the program's end.
        if (frame != nullptr) {
            frame->GetIOConfigDialog(false).reset();
            frame->GetSensorConfigDialog(false).reset();
        }
        ScriptedMainFrame::TearDown();
        ForgetBuiltArchive();
        working.reset();
    }

    // The frame in the user mode with "COM1" selected (unless `select` is
    // false) and nodes 5 and 6 known, then the dialog; the journal starts empty.
    IOConfigDialog& Make(int userMode = 2, bool select = true)
    {
        MakeFrame();
        frame->SetUserMode(userMode);
        if (select) {
            ConnectionInfo com1;
            com1.portName = "COM1";
            frame->SelectConnection(com1, true);
            Know(5);
            Know(6);
        }
        Pump();
        dialog = frame->GetIOConfigDialog(true).get();
        Pump();
        logMark = frame->GetLogLines().size();
        CallJournal::Get().Clear();
        return *dialog;
    }

    // Drops the dialog and the frame, so that Make can start again.
    void Unmake()
    {
        if (frame == nullptr) {
            return;
        }
        frame->GetIOConfigDialog(false).reset();
        frame->GetSensorConfigDialog(false).reset();
        frame->Destroy();
        Pump();
        wxTheApp->ProcessIdle();
        frame = nullptr;
        dialog = nullptr;
    }

    void Know(unsigned node)
    {
        library->deviceInfos.insert_or_assign({L"COM1", node}, tavorin::DeviceInfo((std::uint64_t{11} << 19) | node));
        frame->AddKnownNode("COM1", node);
    }

    template <class Control>
    Control& Get(const char* name)
    {
        auto* control = dynamic_cast<Control*>(dialog->FindWindow(name));
        if (control == nullptr) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return *control;
    }

    // The node choice's entry of the node, chosen as the user does.
    void SelectNode(unsigned node)
    {
        const auto& ids = dialog->GetNodeIDs();
        const auto found = std::find(ids.begin(), ids.end(), node);
        ASSERT_NE(found, ids.end()) << "node " << node << " not listed";
        auto& choice = Get<wxChoice>("ioconfig_node");
        choice.SetSelection(static_cast<int>(found - ids.begin()));
        wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
        event.SetInt(choice.GetSelection());
        choice.ProcessWindowEvent(event);
    }

    std::vector<wxString> ToolLabels() const
    {
        std::vector<wxString> labels;
        wxAuiToolBar* bar = dialog->GetPortToolbar();
        for (int index = 0; bar != nullptr && index < static_cast<int>(bar->GetToolCount()); ++index) {
            labels.push_back(bar->FindToolByIndex(index)->GetLabel());
        }
        return labels;
    }

    // The click on a port tool as the toolbar reports it.
    void ClickTool(const wxString& label)
    {
        wxAuiToolBar* bar = dialog->GetPortToolbar();
        ASSERT_NE(bar, nullptr);
        for (int index = 0; index < static_cast<int>(bar->GetToolCount()); ++index) {
            const wxAuiToolBarItem* tool = bar->FindToolByIndex(index);
            if (tool->GetLabel() == label) {
                bar->ToggleTool(tool->GetId(), true);
                wxCommandEvent event(wxEVT_MENU, tool->GetId());
                event.SetEventObject(bar);
                bar->ProcessWindowEvent(event);
                return;
            }
        }
        FAIL() << "no tool " << label;
    }

    void Press(const char* name)
    {
        wxWindow& button = Get<wxWindow>(name);
        wxCommandEvent event(wxEVT_BUTTON, button.GetId());
        event.SetEventObject(&button);
        button.ProcessWindowEvent(event);
    }

    void Deliver(unsigned node, const IOParts& parts, const wxString& port = "COM1")
    {
        dialog->OnConfigUpdate(port, node, IOConfig(parts));
    }

    std::vector<std::string> Journal() const
    {
        std::vector<std::string> entries;
        for (const wxString& entry : CallJournal::Get().Entries()) {
            entries.push_back(entry.ToStdString());
        }
        return entries;
    }
    std::vector<std::pair<LogLevels, std::string>> NewLog()
    {
        // Log lines reach the pane through the event queue.
        Pump();
        std::vector<std::pair<LogLevels, std::string>> lines;
        const auto all = frame->GetLogLines();
        for (std::size_t index = logMark; index < all.size(); ++index) {
            lines.emplace_back(all[index].first, all[index].second.ToStdString());
        }
        logMark = all.size();
        return lines;
    }

    std::optional<tavorin::test::TempDir> working;
    IOConfigDialog* dialog = nullptr;
    std::size_t logMark = 0;
};

// The stored settings' text form, or "(none)".
inline std::wstring Text(const IOConfigDialog::Settings& settings)
{
    return settings ? settings->ToString() : L"(none)";
}

// The text form of a configuration holding the entries.
inline std::wstring Expected(std::vector<std::shared_ptr<tavorin::IOConfigurationDescriptor>> entries)
{
    tavorin::IOConfiguration configuration;
    configuration.descriptors = std::move(entries);
    return configuration.ToString();
}

}  // namespace studio::test
