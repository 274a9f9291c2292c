// The novice dialog with node 5 of "COM1" known by its model, listed,
// checked and shown: its received configuration, the page's controls by
// their short names, and edits made as a user makes them.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/sensors/SensorSettingsNoviceTreeFixture.h"

namespace studio::test {

// Model numbers the pages tell apart.
constexpr unsigned long kDefaultModel = 5;
constexpr unsigned long kType6Model = 6;
constexpr unsigned long kMiniModel = 11;
constexpr unsigned long kBluetoothModel = 14;

inline std::shared_ptr<tavorin::RadioConfig> Radio(unsigned version, unsigned slots, unsigned slotFrequency)
{
    auto radio = std::make_shared<tavorin::RadioConfig>();
    radio->radioConfigVersion = version;
    radio->nSlots = static_cast<std::uint8_t>(slots);
    radio->slotFrequency = static_cast<std::uint16_t>(slotFrequency);
    return radio;
}

class NoviceNode : public NoviceTree {
protected:
    // Node `node` of the model, with these records as received; listed (checked).
    void Receive(unsigned node, unsigned long model, const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), node}, tavorin::DeviceInfo((model << 19) | node));
        noting->Receive(port, node, *Config(records));
        frame->AddKnownNode(port, node);
    }
    // The node shown on its first page after the list is made anew. The main
    // window keeps the model it learnt first: another model needs another node.
    void Show(unsigned long model, const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records,
              unsigned node = 5)
    {
        Receive(node, model, records);
        noting->UpdateNodeID(-1, false);
        Focus(node);
        noting->OnNodeListUpdate(kMarkerFullRefresh);
        Idle();
    }

    template <class Control>
    Control* Find(const std::string& name) const
    {
        auto* control = dynamic_cast<Control*>(noting->FindWindow("sensor_settings_novice_" + name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    wxComboBox* Box(const std::string& name) const { return Find<wxComboBox>(name); }
    wxChoice* Choice(const std::string& name) const { return Find<wxChoice>(name); }
    bool Shown(const std::string& name) const { return Find<wxWindow>(name)->IsShown(); }
    std::string Label(const std::string& name) const
    {
        return Find<wxWindow>(name)->GetLabel().ToStdString();
    }

    // Typed as a user does: the box raises its text event.
    void Type(const std::string& box, const wxString& text)
    {
        Box(box)->SetValue(text);
        Idle();
    }
    // Chosen as a user does: the choice raises its event.
    void Pick(const std::string& choice, int index)
    {
        wxChoice* control = Choice(choice);
        control->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, control->GetId());
        event.SetEventObject(control);
        event.SetInt(index);
        control->GetEventHandler()->ProcessEvent(event);
        Idle();
    }
    // Clicked as a user does.
    void Tick(const std::string& box, bool on)
    {
        auto* control = Find<wxCheckBox>(box);
        control->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, control->GetId());
        event.SetEventObject(control);
        event.SetInt(on ? 1 : 0);
        control->GetEventHandler()->ProcessEvent(event);
        Idle();
    }

    std::vector<std::string> Items(const std::string& control) const
    {
        std::vector<std::string> items;
        const auto* choices = Find<wxItemContainerImmutable>(control);
        for (unsigned index = 0; index < choices->GetCount(); ++index) {
            items.push_back(choices->GetString(index).ToStdString());
        }
        return items;
    }

    const tavorin::TavorinConfig& Working(unsigned node = 5) const
    {
        return noting->GetWorkingConfigs().at(port).at(node);
    }
    const tavorin::TavorinConfig& Received(unsigned node = 5) const
    {
        return noting->GetReceivedConfigs().at(port).at(node);
    }
    std::set<wxString> MarkedPages(unsigned node) const
    {
        const auto nodes = noting->GetModifiedPages().find(port);
        if (nodes == noting->GetModifiedPages().end()) {
            return {};
        }
        const auto marked = nodes->second.find(node);
        return marked == nodes->second.end() ? std::set<wxString>() : marked->second;
    }
    std::set<tavorin::ConfigType> MarkedTypes(unsigned node) const
    {
        const auto nodes = noting->GetModifiedTypes().find(port);
        if (nodes == noting->GetModifiedTypes().end()) {
            return {};
        }
        const auto marked = nodes->second.find(node);
        return marked == nodes->second.end() ? std::set<tavorin::ConfigType>() : marked->second;
    }
    // Checks exactly these nodes in the list.
    void CheckOnly(const std::vector<unsigned>& nodes)
    {
        wxCheckedListCtrl* list = noting->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const unsigned id = list->GetNodeID(row);
            list->Check(row, std::find(nodes.begin(), nodes.end(), id) != nodes.end());
        }
    }
    // Shows only `text` in the tree, selected, as the page a button acts on.
    void SelectOnly(const wxString& text)
    {
        wxTreeCtrl* tree = Tree();
        wxEventBlocker quiet(noting);
        noting->ClearSensorTree();
        if (!tree->GetRootItem().IsOk()) {
            tree->AddRoot("Root");
        }
        tree->SelectItem(tree->AppendItem(tree->GetRootItem(), text));
    }

    // The selected connection.
    wxString port = "COM1";
};

}  // namespace studio::test
