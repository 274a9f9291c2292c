// The way back from a power-management item of the expert dialog's tree to
// its entry, read from a real tree.
#include "data/config/PowerManagementSettings.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {
namespace {

using tavorin::PowerManagementDescriptorID;

TEST_F(SensorSettings, PowerManagementItemsNameTheirKindAndInstance)
{
    auto* tree = new wxTreeCtrl(dialog->panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTR_DEFAULT_STYLE | wxTR_SINGLE | wxTR_HIDE_ROOT);
    const wxTreeItemId root = tree->AddRoot("Node 5");
    std::map<wxString, wxTreeItemId> items;
    const auto add = [&](const wxTreeItemId& parent, const wxString& text) {
        return items[parent == root ? text : tree->GetItemText(parent) + "/" + text] = tree->AppendItem(parent, text);
    };
    const wxTreeItemId bipolar = add(root, "Bipolar");
    for (const char* phase : {"PH1", "PH2", "USR"}) {
        add(bipolar, phase);
    }
    const wxTreeItemId unipolar = add(root, "Unipolar");
    add(unipolar, "Instance 0");
    add(unipolar, "Instance 3");
    const wxTreeItemId charging = add(root, "Charging");
    add(charging, "Instance 5");
    add(charging, "Instance x");
    add(root, "Global");

    struct Case {
        wxString item;
        PowerManagementDescriptorID kind;
        int instance;
    };
    const Case cases[] = {
        {"Bipolar/PH2", PowerManagementDescriptorID::BiPolar, 1},
        {"Bipolar/USR", PowerManagementDescriptorID::BiPolar, 2},
        {"Bipolar", PowerManagementDescriptorID::BiPolar, -1},
        {"Unipolar", PowerManagementDescriptorID::UniPolar, -1},
        {"Unipolar/Instance 3", PowerManagementDescriptorID::UniPolar, 3},
        {"Charging/Instance 5", PowerManagementDescriptorID::Charging, 5},
        {"Charging/Instance x", PowerManagementDescriptorID::Charging, 0},
        {"Global", PowerManagementDescriptorID::NotGiven, 0},
    };
    for (const Case& c : cases) {
        tree->SelectItem(items.at(c.item));
        const auto entry = dialog->PowerManagementDescrFromTree(tree);
        EXPECT_EQ(entry.first, c.kind) << c.item;
        EXPECT_EQ(entry.second, c.instance) << c.item;
    }

    tree->UnselectAll();
    const auto none = dialog->PowerManagementDescrFromTree(tree);
    EXPECT_EQ(none.first, PowerManagementDescriptorID::NotGiven);
    EXPECT_EQ(none.second, 0);
}

}  // namespace
}  // namespace studio::test
