// The plot channel picker as the layout wizard opens it: the tree a
// connection and the user mode give, the item a channel selects, OK with
// its labels and calls into the wizard, the default label, the filter and
// a layout that lacks the default-label button; and the filter on a
// simulated node the real library hears.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/treectrl.h>

#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "support/TempDir.h"
#include "wx/layouts/LayoutWizardFixture.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/BuiltArchive.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/ExternalSimNode.h"
#include "wx/support/GuiLibraryFakes.h"

namespace studio::test {
namespace {

using Path = std::vector<wxString>;

// Spelled as UTF-8 bytes and converted explicitly, so the superscript two depends neither on the
// source encoding nor on the locale.
const wxString kAccelX = wxString::FromUTF8("Acceleration X (m/s\xC2\xB2)");
const wxString kAccelY = wxString::FromUTF8("Acceleration Y (m/s\xC2\xB2)");

GraphSpec Spec(tavorin::ValueType type, unsigned index, unsigned subIndex = 0,
               tavorin::GroupFunction group = tavorin::GROUP_NONE,
               tavorin::ValueFunction function = tavorin::FUNCTION_NONE)
{
    return GraphSpec(type, index, subIndex, group, function);
}

// The accessors look their control up by name on each call instead of keeping pointers, and
// dereference the result, so the control must exist. Most helpers that act like a user pump the
// event loop afterwards, so a test can check the outcome on its next line.
class LayoutPicker : public LayoutRestart {
protected:
    // The novice mode goes in through the settings and through the options, both before the wizard
    // is first asked for, since the tree's groups depend on the mode.
    void StartNovice()
    {
        settings.SetUserMode(USER_MODE_DEFAULT);
        MakeFrame();
        frame->SetOptions(ReadCommandLine({L"-m", L"0"}, 0).options);
        Pump();
    }
    LayoutConfigDialog& Picker() { return *Wizard().GetPicker(); }
    wxTreeCtrl& Tree() { return *dynamic_cast<wxTreeCtrl*>(Picker().FindWindow("layout_graph_tree")); }
    wxTextCtrl& LabelField() { return *dynamic_cast<wxTextCtrl*>(Picker().FindWindow("layout_graph_label")); }
    wxCheckBox& OnlyAvailable()
    {
        return *dynamic_cast<wxCheckBox*>(Picker().FindWindow("layout_graph_only_available"));
    }
    wxWindow& Control(const char* name) { return *Picker().FindWindow(name); }

    // The cell's "Change" button, as the user presses it.
    void ChangeCell(unsigned cell)
    {
        // The button is taken by position, as the second child of the cell's panel, and then
        // pressed by its own name. Reordering the panel's children would break this.
        wxWindow* panel = Wizard().GetCellPanels()[cell];
        PressButton(panel, panel->GetChildren()[1]->GetName());
        Pump();
    }
    void PressPicker(const char* name)
    {
        PressButton(&Picker(), name);
        Pump();
    }
    void TypeLabel(const wxString& text) { TypeText(&Picker(), "layout_graph_label", text); }

    // Goes down one level per path entry, matching the exact text among the children; the first
    // match wins and an empty path gives the root. A missing entry records a failure and returns
    // an invalid item.
    wxTreeItemId ItemAt(const Path& path)
    {
        wxTreeItemId item = Tree().GetRootItem();
        for (const wxString& text : path) {
            wxTreeItemIdValue cookie;
            wxTreeItemId child = Tree().GetFirstChild(item, cookie);
            while (child.IsOk() && Tree().GetItemText(child) != text) {
                child = Tree().GetNextChild(item, cookie);
            }
            if (!child.IsOk()) {
                ADD_FAILURE() << "no item " << text;
                return wxTreeItemId();
            }
            item = child;
        }
        return item;
    }
    // The user clicks the item: the tree sends its selection events.
    void Select(const Path& path)
    {
        Tree().SelectItem(ItemAt(path));
        Pump();
    }
    // Climbs from the selection to the root and puts each text in front, so the path reads from
    // the top down. The hidden root is left out; an empty path therefore means that no entry is
    // selected.
    Path SelectedPath()
    {
        Path path;
        for (wxTreeItemId item = Tree().GetSelection(); item.IsOk() && item != Tree().GetRootItem();
             item = Tree().GetItemParent(item)) {
            path.insert(path.begin(), Tree().GetItemText(item));
        }
        return path;
    }
    // Looks at the parents alone, not at the item itself or the hidden root. A top-level group has
    // no such parent and gives true.
    bool AncestorsExpanded(wxTreeItemId item)
    {
        for (item = Tree().GetItemParent(item); item.IsOk() && item != Tree().GetRootItem();
             item = Tree().GetItemParent(item)) {
            if (!Tree().IsExpanded(item)) {
                return false;
            }
        }
        return true;
    }
    std::vector<wxString> ChildTexts(const wxTreeItemId& parent)
    {
        std::vector<wxString> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree().GetFirstChild(parent, cookie); child.IsOk();
             child = Tree().GetNextChild(parent, cookie)) {
            texts.push_back(Tree().GetItemText(child));
        }
        return texts;
    }
    // Counts descendants at all depths, without the parent: a group with two values that each have
    // an FFT entry counts 4.
    std::size_t CountBelow(const wxTreeItemId& parent)
    {
        std::size_t count = 0;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree().GetFirstChild(parent, cookie); child.IsOk();
             child = Tree().GetNextChild(parent, cookie)) {
            count += 1 + CountBelow(child);
        }
        return count;
    }
    // The picker's calls into the wizard, in order.
    static std::vector<wxString> WizardCalls()
    {
        std::vector<wxString> calls;
        for (const wxString& entry : CallJournal::Get().Entries()) {
            if (entry.StartsWith("LayoutWizardDialog::")) {
                calls.push_back(entry);
            }
        }
        return calls;
    }
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> texts;
        for (const Question& question : questions) {
            texts.push_back(question.text);
        }
        return texts;
    }

    // "COM1" selected in the main window, a node on it that sent `records`.
    void NodeOnCom1(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records, unsigned node = 5)
    {
        ConnectionInfo com1;
        com1.portName = "COM1";
        frame->SelectConnection(com1, true);
        Pump();
        // The upper bits hold 11 and the low 19 bits the node number, so node 5 gives 11 * 524288
        // + 5 = 5767173. The ULL keeps the arithmetic in 64 bits.
        const std::uint64_t serial = (11ULL << 19) | node;
        library->deviceInfos.insert_or_assign({L"COM1", node}, tavorin::DeviceInfo(serial));
        frame->AddKnownNode("COM1", node);
        auto config = std::make_shared<tavorin::TavorinConfig>();
        for (const auto& record : records) {
            config->AddConfig(record);
        }
        // emplace() leaves an entry already held under this key untouched, whereas the device info
        // above is replaced.
        library->configurations.emplace(ScriptedGuiLibrary::NodeKey{L"COM1", node}, *config);
        frame->GetSensorConfigDialog(true)->ConfigUpdate("COM1", node, config);
        Pump();
    }
    void AccelerometerNodeOnCom1() { NodeOnCom1({std::make_shared<tavorin::AccelConfig>()}); }
};

// The top level of the tree in its display order, without the Custom group, which comes last when
// it is present. The first entry also matters as the fallback for channels that have no group.
const std::vector<wxString> kGroups = {"Acceleration", "Acceleration (High G)", "Compass", "Gyroscope",
                                       "Pressure",     "Temperature",           "ADC",     "IMA",
                                       "Orientation",  "Status",                "GNSS"};

TEST_F(LayoutPicker, TheNoviceTreeOffersElevenGroupsAndThreeInputs)
{
    StartNovice();
    Wizard();
    const wxTreeItemId root = Tree().GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(Tree().GetItemText(root), "Root");
    EXPECT_TRUE(Tree().HasFlag(wxTR_HIDE_ROOT));
    EXPECT_TRUE(Tree().HasFlag(wxTR_HAS_BUTTONS));
    EXPECT_FALSE(Tree().HasFlag(wxTR_MULTIPLE));
    EXPECT_EQ(ChildTexts(root), kGroups);
    // The groups themselves are counted too: 11 groups and 74 entries below them.
    EXPECT_EQ(CountBelow(root), 85u);
    EXPECT_EQ(ChildTexts(ItemAt({"ADC"})), (std::vector<wxString>{"Input 1", "Input 2", "Input 3"}));
    EXPECT_TRUE(SelectedPath().empty()) << "nothing selected after a build";
    EXPECT_FALSE(Tree().IsExpanded(ItemAt({"Acceleration"})));
    EXPECT_TRUE(MissingControlLines().empty());
}

TEST_F(LayoutPicker, TheExpertTreeAddsTheCustomGroupUnlessTheFilterIsOn)
{
    Wizard();
    std::vector<wxString> groups = kGroups;
    groups.push_back("Custom");
    EXPECT_EQ(ChildTexts(Tree().GetRootItem()), groups);
    // One more than the novice tree: the Custom group is there but has no channels yet.
    EXPECT_EQ(CountBelow(Tree().GetRootItem()), 86u);
    EXPECT_TRUE(ChildTexts(ItemAt({"Custom"})).empty());

    // Two nodes describe the same custom channel with 2 and 3 values. The tree must merge them
    // into one "Channel 5" with the larger set, 0 to 2, plus Norm.
    settings.GetNodeInfo(0, (11ULL << 19) | 1).customChannels[5] = tavorin::Channel(16, 2);
    settings.GetNodeInfo(0, (11ULL << 19) | 2).customChannels[5] = tavorin::Channel(16, 3);
    // The settings were changed behind the picker's back, so the tree has to be rebuilt to show
    // them.
    Picker().FillGraph();
    EXPECT_EQ(ChildTexts(ItemAt({"Custom", "Channel 5"})), (std::vector<wxString>{"0", "1", "2", "Norm"}));
    for (const char* value : {"0", "1", "2", "Norm"}) {
        EXPECT_EQ(ChildTexts(ItemAt({"Custom", "Channel 5", value})), std::vector<wxString>{"FFT"}) << value;
    }
}

TEST_F(LayoutPicker, ANodeWithEightInputsOnTheSelectedConnectionGivesEightInputs)
{
    StartExpert();
    auto adc = std::make_shared<tavorin::ADC2Config>();
    // Without a node the group offers three inputs, as the novice test shows; the eight here must
    // come from this record.
    adc->inputs.resize(8);
    NodeOnCom1({adc});
    Picker().FillGraph();
    const std::vector<wxString> inputs = ChildTexts(ItemAt({"ADC"}));
    ASSERT_EQ(inputs.size(), 8u);
    EXPECT_EQ(inputs.front(), "Input 1");
    EXPECT_EQ(inputs.back(), "Input 8");
}

TEST_F(LayoutPicker, WithTheFilterAndNothingDeliveredTheTreeIsEmptyAndEditingIsOff)
{
    // Set before the wizard is made, so that the picker starts out filtered and its check box has
    // to reflect the stored value.
    settings.showAvailableSensorsOnly = true;
    ShowWizard();
    ChangeCell(0);
    EXPECT_TRUE(Picker().IsShown());
    EXPECT_TRUE(OnlyAvailable().GetValue());
    EXPECT_EQ(CountBelow(Tree().GetRootItem()), 0u);
    // With no entry to select there is no channel to name: the label reads "Disabled", and the
    // field, the default button and OK are locked so that nothing can be applied.
    EXPECT_EQ(LabelField().GetValue(), "Disabled");
    EXPECT_FALSE(LabelField().IsEnabled());
    EXPECT_FALSE(Control("layout_graph_label_default").IsEnabled());
    EXPECT_FALSE(Control("layout_graph_ok").IsEnabled());

    AccelerometerNodeOnCom1();
    // No FillGraph() here: pressing Change again is enough to rebuild the tree with the newly
    // known sensors and to unlock the controls.
    ChangeCell(0);
    // A single accelerometer record brings in two groups, since Orientation counts as available
    // with it as well.
    EXPECT_EQ(ChildTexts(Tree().GetRootItem()), (std::vector<wxString>{"Acceleration", "Orientation"}))
        << "no custom channel collected, so no Custom group";
    EXPECT_EQ(SelectedPath(), (Path{"Acceleration", "x"}));
    EXPECT_TRUE(LabelField().IsEnabled());
    EXPECT_TRUE(Control("layout_graph_ok").IsEnabled());
}

TEST_F(LayoutPicker, AChannelSelectsItsItemOrAFallbackAndShowsItsLabel)
{
    Wizard();
    struct Case {
        GraphSpec channel;
        Path item;
        wxString label;
    };
    // Three outcomes are covered. A channel with an entry selects it. One whose group exists but
    // lacks the entry, such as status 4 or acceleration 5, selects the group and still shows the
    // channel's own label. One without any group, the PDR channel, selects the first group and
    // shows "Disabled". Status 10 is special: it shares the Battery Percentage entry but keeps its
    // own label.
    const Case cases[] = {
        {Spec(tavorin::VALUE_STATUS, 10), {"Status", "Battery Percentage"}, "Battery (%) [deprecated]"},
        {Spec(tavorin::VALUE_STATUS, 4), {"Status"}, "Sample loss (%)"},
        {Spec(tavorin::VALUE_GPS, 10), {"GNSS", "Time Error"}, "Time Error (s)"},
        {Spec(tavorin::VALUE_ACCELERATION, 5), {"Acceleration"}, "Acceleration_5_0__"},
        {Spec(tavorin::VALUE_CUSTOM, 0, 7), {"Custom"}, "Custom 7-0"},
        {Spec(tavorin::VALUE_QUATERNION, 0, 0, tavorin::GROUP_EULER, tavorin::FUNCTION_FFT),
         {"Orientation", "Roll", "FFT"},
         "Roll FFT"},
        {Spec(tavorin::VALUE_PDR, 3), {"Acceleration"}, "Disabled"},
    };
    for (const Case& c : cases) {
        // Rebuilding drops the selection, so no case can pass on what the previous one left
        // selected.
        Picker().FillGraph();
        Picker().SelectGraphItem(c.channel);
        Pump();
        EXPECT_EQ(SelectedPath(), c.item) << c.channel.ToString();
        EXPECT_EQ(LabelField().GetValue(), c.label) << c.channel.ToString();
        // A selected entry inside a collapsed branch would be invisible to the user, so its
        // parents must have been opened.
        EXPECT_TRUE(AncestorsExpanded(Tree().GetSelection())) << c.channel.ToString();
    }
    EXPECT_EQ(ChildTexts(ItemAt({"Orientation", "Quaternion 1"})), std::vector<wxString>{});
}

TEST_F(LayoutPicker, InTheNoviceModeACustomChannelFallsBackToTheFirstGroup)
{
    StartNovice();
    Picker().FillGraph();
    // The expert tree has a Custom group to fall back on and keeps the channel's label. Here that
    // group is missing, so the channel is treated like one without any group.
    Picker().SelectGraphItem(Spec(tavorin::VALUE_CUSTOM, 1, 5));
    Pump();
    EXPECT_EQ(SelectedPath(), Path{"Acceleration"});
    EXPECT_EQ(LabelField().GetValue(), "Disabled");
}

TEST_F(LayoutPicker, TheOlderBatteryPercentageAppliesAsTheNewerOnce)
{
    ShowWizard();
    ChangeCell(0);
    // The selected entry stands for status 6, while the label shown belongs to status 10. OK
    // therefore sees a label that differs from the entry's own and is taken by another channel,
    // and refuses it.
    Picker().SelectGraphItem(Spec(tavorin::VALUE_STATUS, 10));
    Pump();
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    EXPECT_EQ(Messages(), std::vector<wxString>{"Label Battery (%) [deprecated] is already in use!"});
    // The default caption and the null parent are what a message box call with nothing but a text
    // gives.
    EXPECT_EQ(questions.at(0).caption, wxMessageBoxCaptionStr);
    EXPECT_EQ(questions.at(0).parent, nullptr);
    EXPECT_TRUE(questions.at(0).style & wxOK);
    EXPECT_TRUE(WizardCalls().empty());
    EXPECT_TRUE(Picker().IsShown());

    PressPicker("layout_graph_label_default");
    EXPECT_EQ(LabelField().GetValue(), "Battery (%)");
    PressPicker("layout_graph_ok");
    // The journal has been running since before the default button was pressed, so just the last
    // call is compared.
    EXPECT_EQ(WizardCalls().back(), "LayoutWizardDialog::OnGraphSpecSelected(Status_6_0__)");
    EXPECT_FALSE(Picker().IsShown());

    ChangeCell(0);
    // The counterpart: this entry stands for the very channel that was selected, so label and
    // entry agree and OK goes through at the first press.
    Picker().SelectGraphItem(Spec(tavorin::VALUE_GPS, 10));
    Pump();
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    EXPECT_EQ(WizardCalls(), std::vector<wxString>{"LayoutWizardDialog::OnGraphSpecSelected(GPS_10_0__)"});
}

TEST_F(LayoutPicker, OkHandsTheChannelAndAChangedLabelToTheWizard)
{
    ShowWizard();
    ChangeCell(0);
    ASSERT_EQ(SelectedPath(), (Path{"Acceleration", "x"}));
    ASSERT_EQ(LabelField().GetValue(), kAccelX);
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    // An untouched label is not reported: the wizard hears about the channel alone.
    EXPECT_EQ(WizardCalls(), std::vector<wxString>{"LayoutWizardDialog::OnGraphSpecSelected(Acceleration_0_0__)"});
    EXPECT_FALSE(Picker().IsShown());

    ChangeCell(0);
    TypeLabel("My accel");
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    // The rename, with the old and the new label, comes before the channel.
    EXPECT_EQ(WizardCalls(), (std::vector<wxString>{"LayoutWizardDialog::OnLabelChanged(" + kAccelX + ", My accel)",
                                                    "LayoutWizardDialog::OnGraphSpecSelected(Acceleration_0_0__)"}));
    EXPECT_EQ(CellTexts()[0], "My accel");
    // The new label also works in reverse, as the key by which the settings find the channel.
    EXPECT_EQ(settings.GetGraphSpecFromLabel("My accel").ToString(), L"Acceleration_0_0__");

    ChangeCell(0);
    TypeLabel("my accel");
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    EXPECT_EQ(WizardCalls().front(), "LayoutWizardDialog::OnLabelChanged(My accel, my accel)")
        << "letter case counts";
    EXPECT_TRUE(questions.empty());
}

TEST_F(LayoutPicker, ARefusedLabelKeepsThePickerAsItWas)
{
    ShowWizard();
    ChangeCell(0);
    // Copied beforehand, to show that the refusal leaves the wizard's cells alone as well as the
    // settings.
    const std::vector<wxString> cells = CellTexts();
    TypeLabel(kAccelY);
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    EXPECT_EQ(Messages(), std::vector<wxString>{"Label " + kAccelY + " is already in use!"});
    EXPECT_TRUE(Picker().IsShown());
    EXPECT_EQ(SelectedPath(), (Path{"Acceleration", "x"}));
    // The refused text stays in the field, so the user can correct it instead of typing it again.
    EXPECT_EQ(LabelField().GetValue(), kAccelY);
    EXPECT_EQ(settings.GetLabel(Spec(tavorin::VALUE_ACCELERATION, 0), false), kAccelX);
    EXPECT_EQ(CellTexts(), cells);
    EXPECT_TRUE(WizardCalls().empty());

    questions.clear();
    // A group is not a channel and goes by the label "Disabled". Any other label for it is refused
    // with the same message, though no channel is called Foo; with the label left as it is, OK
    // hands over the switched-off channel.
    Select({"Acceleration"});
    EXPECT_EQ(LabelField().GetValue(), "Disabled");
    TypeLabel("Foo");
    PressPicker("layout_graph_ok");
    EXPECT_EQ(Messages(), std::vector<wxString>{"Label Foo is already in use!"});
    TypeLabel("Disabled");
    PressPicker("layout_graph_ok");
    // The journal was last cleared before the first refused press, so this list also proves that
    // neither refusal reached the wizard.
    EXPECT_EQ(WizardCalls(), std::vector<wxString>{"LayoutWizardDialog::OnGraphSpecSelected(Disabled_0_0__)"});
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(LayoutPicker, OkWithoutASelectionDoesNothing)
{
    ShowWizard();
    ChangeCell(0);
    // Refilling the open picker is how the test gets to a tree with no selection, as a cell's
    // channel is otherwise selected on opening.
    Picker().FillGraph();
    ASSERT_TRUE(SelectedPath().empty());
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    EXPECT_TRUE(WizardCalls().empty());
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(Picker().IsShown());
}

// The decision on the default label: every wizard cell follows at once, so
// Finish keeps what the cells show.
TEST_F(LayoutPicker, TheDefaultLabelRenamesEveryCellOfTheChannelAndFinishKeepsThem)
{
    ShowWizard();
    ChangeCell(0);
    TypeLabel("My accel");
    PressPicker("layout_graph_ok");
    ChangeCell(5);
    // The label belongs to the channel, not to the cell: choosing the same channel for cell 5
    // brings up the name typed for cell 0.
    Select({"Acceleration", "x"});
    EXPECT_EQ(LabelField().GetValue(), "My accel");
    PressPicker("layout_graph_ok");
    // Editing a cell moves the wizard from the built-in layout to the custom one, the layout that
    // Finish then stores.
    ASSERT_EQ(Selected(), kCustom);
    ASSERT_EQ(CellTexts()[0], "My accel");
    ASSERT_EQ(CellTexts()[5], "My accel");

    ChangeCell(0);
    CallJournal::Get().Clear();
    // Unlike a typed label, which waits for OK, the default takes effect on this press: settings
    // and both cells change, through a single rename call.
    PressPicker("layout_graph_label_default");
    EXPECT_EQ(LabelField().GetValue(), kAccelX);
    EXPECT_EQ(settings.GetLabel(Spec(tavorin::VALUE_ACCELERATION, 0), false), kAccelX);
    EXPECT_EQ(CellTexts()[0], kAccelX);
    EXPECT_EQ(CellTexts()[5], kAccelX);
    EXPECT_EQ(WizardCalls(), std::vector<wxString>{"LayoutWizardDialog::OnLabelChanged(My accel, " + kAccelX + ")"});

    // Closing without OK does not bring "My accel" back, since the rename has already been carried
    // out.
    PressPicker("layout_graph_close");
    EXPECT_FALSE(Picker().IsShown());
    Press("wizard_layout_finish");
    const PlotLayoutInfo* custom = UserLayout(kCustom);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->cells.at(custom->CellIndex(0, 0)).ToString(), L"Acceleration_0_0__");
    // Wizard cell 5 is row 1, column 1 of the 4 x 4 grid (1 * 4 + 1). CellIndex() translates this
    // into the stored layout's own width, which may be smaller.
    EXPECT_EQ(custom->cells.at(custom->CellIndex(1, 1)).ToString(), L"Acceleration_0_0__");
}

TEST_F(LayoutPicker, TheFilterKeepsTheChannelWhereItCanAndIsStoredAtOnce)
{
    Open();
    settings.SetUserMode(USER_MODE_EXPERT);
    ShowWizard();
    AccelerometerNodeOnCom1();
    // Cell 4 is row 1, column 0, where the starting layout has Compass x. The node has no compass,
    // so switching the filter on takes the entry away and the selection falls back to the first
    // group.
    ChangeCell(4);
    ASSERT_EQ(SelectedPath(), (Path{"Compass", "x"}));
    ClickBox(OnlyAvailable());
    Pump();
    EXPECT_TRUE(settings.showAvailableSensorsOnly);
    EXPECT_EQ(SelectedPath(), Path{"Acceleration"});

    // Acceleration x exists both with and without the filter, so it has to survive the tree being
    // rebuilt in either direction.
    Select({"Acceleration", "x"});
    ClickBox(OnlyAvailable());
    Pump();
    EXPECT_FALSE(settings.showAvailableSensorsOnly);
    EXPECT_EQ(SelectedPath(), (Path{"Acceleration", "x"}));
    // The eleven groups and Custom, as the mode is expert.
    EXPECT_EQ(ChildTexts(Tree().GetRootItem()).size(), 12u);
    ClickBox(OnlyAvailable());
    Pump();
    EXPECT_EQ(SelectedPath(), (Path{"Acceleration", "x"}));

    // Close(true) cannot be refused and the window is destroyed later, in the event loop. Hence
    // the pointer is dropped first and the events are pumped before the file is looked at.
    frame->Close(true);
    frame = nullptr;
    Pump();
    file.reset();
    // A second config object reads the file afresh, so the value must really have reached the
    // disk. The default is false, so a missing key fails too.
    const wxFileConfig onDisk("TavorinStudio", wxString(), (homeFolder.Path() / ".TavorinStudio").string(),
                              wxString(), wxCONFIG_USE_LOCAL_FILE);
    EXPECT_TRUE(onDisk.ReadBool("/Default/showAvailableSensorsOnly", false));
}

TEST_F(LayoutPicker, ControlsCarryTheirTooltipsAndTheDefaultButtonItsIcon)
{
    // The program finds the archive in the working folder's "resource/".
    const tavorin::test::TempDir working(true);
    // Must be in place before the wizard is built, because the button's icon is loaded from it at
    // that point.
    const ScopedBuiltArchive archive(working.Path());
    ShowWizard();
    const wxSize iconSize(16, 16);
    // Loaded the way the program loads it, so the comparison is between two renderings of the same
    // image at the same size.
    const wxBitmap undo = TavorinStudio::GetBitmapBundle("edit-undo-5", iconSize, false).GetBitmap(iconSize);
    ASSERT_TRUE(undo.IsOk());
    auto& defaultButton = dynamic_cast<wxBitmapButton&>(Control("layout_graph_label_default"));
    EXPECT_TRUE(SamePixels(defaultButton.GetBitmapLabel(), undo));
    // The disabled icon is a separate bitmap: the same size, but without colour.
    EXPECT_EQ(defaultButton.GetBitmapDisabled().GetSize(), iconSize);
    EXPECT_TRUE(AllGrey(defaultButton.GetBitmapDisabled()));
    const std::pair<const char*, const char*> tips[] = {
        {"layout_graph_label", "This name will be used on the Y-axis of the selected sensor plot."},
        {"layout_graph_label_default", "Get the default label of the selected sensor plot."},
        {"layout_graph_only_available", "Enable to only show the sensors available on the current hardware."},
        {"layout_graph_ok", "Use the selected sensor and label for the plot."},
        {"layout_graph_close", "Close this window, and ignore modifications."},
    };
    for (const auto& [name, tip] : tips) {
        const wxToolTip* shown = Control(name).GetToolTip();
        // A control without a tooltip is compared as an empty text, so it is reported by name
        // instead of ending the run on a null pointer.
        EXPECT_EQ(shown != nullptr ? shown->GetTip() : wxString(), tip) << name;
    }
    ChangeCell(0);
    Select({"Status", "Battery Voltage"});
    SaveScreenshot(&Picker(), "layout-picker-status");
}

TEST_F(LayoutPicker, WithoutTheDefaultLabelButtonNothingIsBound)
{
    // Leaving out one control is enough to make the picker's constructor give up before it fills
    // the tree, binds handlers or sets tooltips. It says so in one debug line.
    BuildWithout("layout_graph_label_default");
    const auto lines = MissingControlLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(LOGLEVEL_DEBUG, wxString("LayoutConfig: Constructor resource unavailable")));
    EXPECT_FALSE(Tree().GetRootItem().IsOk()) << "no tree built";
    EXPECT_EQ(Control("layout_graph_ok").GetToolTip(), nullptr);

    // The tree control itself exists and can be filled by hand. That makes the following steps
    // meaningful: entries can be selected and buttons pressed, and still nothing answers.
    Picker().FillGraph();
    Select({"Acceleration", "x"});
    EXPECT_EQ(LabelField().GetValue(), "") << "no selection handler";
    CallJournal::Get().Clear();
    PressPicker("layout_graph_ok");
    EXPECT_TRUE(WizardCalls().empty());
    ClickBox(OnlyAvailable());
    // The box is ticked on screen, but with no handler bound the setting does not follow.
    EXPECT_FALSE(settings.showAvailableSensorsOnly);
}

// The real library hearing the simulated node over an external link.
class LayoutPickerOnSim : public LayoutPicker {
protected:
    void SetUp() override
    {
        LayoutPicker::SetUp();
        // A skip raised in the base SetUp() ends that function alone, not this one, so it has to
        // be checked before the library is replaced.
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(std::make_shared<RecordingGuiLibrary>());
    }
    void TearDown() override
    {
        // The order matters. The node is released and the resulting events are handled while the
        // frame and the library still exist; then the library is put back and the base closes
        // down. The node object goes last, because the frame was connected to it. The pointer is
        // null if the test was skipped or stopped early.
        if (sim) {
            sim->Release();
            Pump();
        }
        install.reset();
        LayoutPicker::TearDown();
        sim.reset();
    }

    std::unique_ptr<GuiLibraryInstall> install;
    std::unique_ptr<ExternalSimNode> sim;
};

TEST_F(LayoutPickerOnSim, TheFilterShowsWhatTheNodeOnTheLinkDelivers)
{
    const wxString port = "picker-sim";
    // What the simulated node has on board. Accelerometer data is the one thing it can report, so
    // the filtered tree has a known result.
    tavorin::TavorinConfig held;
    held.AddConfig(std::make_shared<tavorin::AccelConfig>());
    sim = std::make_unique<ExternalSimNode>(port, 5, held);
    settings.showAvailableSensorsOnly = true;
    MakeFrame();
    ASSERT_TRUE(sim->Open(*frame));
    frame->SelectConnection({port, "", 2, 0}, false);
    // The port state is entered by hand, as the link was opened through the simulated node and not
    // through the main window.
    settings.portStates[port] = PORT_OPEN;
    Pump();
    wxCommandEvent open;
    // The sensor dialog collects what the nodes report and is the source of the available groups,
    // so it is opened before waiting for them.
    frame->OnSensorConfig(open);
    const std::shared_ptr<SensorConfigDialog>& sensors = frame->GetSensorConfigDialog(false);
    ASSERT_TRUE(sensors);
    // The configuration travels over the link and arrives some time later. Opening the picker too
    // soon would find nothing delivered and give the empty tree seen in the filter test above.
    ASSERT_TRUE(PumpUntil([&]() -> bool { return sensors->GetAvailableGroups(port).at(GRAPH_GROUP_ACCELERATION); }));

    ShowWizard();
    ChangeCell(0);
    // The same two groups as with the scripted library, this time from data that came over the
    // link.
    EXPECT_EQ(ChildTexts(Tree().GetRootItem()), (std::vector<wxString>{"Acceleration", "Orientation"}));
    EXPECT_EQ(SelectedPath(), (Path{"Acceleration", "x"}));
}

}  // namespace
}  // namespace studio::test
