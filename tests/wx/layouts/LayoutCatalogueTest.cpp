// The catalogue of plot layouts: the built-in ones, the custom layout, the
// user's own, the list of names offered in the wizard and the main window's
// drop-down, and how a layout reaches the main window's 4 x 4 plot grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/sstream.h>

#include "wx/layouts/LayoutWizardFixture.h"

namespace studio::test {
namespace {

using LayoutCatalogue = LayoutWizardTest;

// The text form of a default-built spec, used below as the expected value of a cell that shows
// nothing.
const std::wstring kCatalogueOff = GraphSpec().ToString();

// Takes pointers rather than strings, so a row of literals can be mixed with
// kCatalogueOff.c_str(), as the oversized-layout test does. No pointer may be null, since each one
// is turned into a std::wstring.
std::vector<std::wstring> CatalogueForms(std::initializer_list<const wchar_t*> forms)
{
    return {forms.begin(), forms.end()};
}

// In the mask a set bit means a hidden plot, and the bit number is row * 4 + column of the main
// grid, whatever the layout's own width. A 3 x 3 layout hides column 3 of rows 0 to 2 (bits 3, 7
// and 11, 0x888) and the whole of row 3 (0xF000), which gives 0xF888.
struct CatalogueBuiltInCase {
    const wxString* name;
    std::uint32_t rows;
    std::uint32_t columns;
    // Row by row in the layout's own width, so the fourth entry of a three-column layout is row 1,
    // column 0, which the main window shows in plot 4.
    std::vector<std::wstring> cells;
    unsigned mask;
};

TEST_F(LayoutCatalogue, TheBuiltInLayoutsHoldTheirGridsAndShowExactlyThem)
{
    // The order matters: the names collected from these rows are compared with GetBuiltInLayouts()
    // as a sequence. The 4 x 4 layout also comes between smaller ones, so the layouts after it
    // have to hide plots that were visible a moment before.
    const CatalogueBuiltInCase cases[] = {
        {&kNineD, 3, 3,
         CatalogueForms({L"Acceleration_0_0__", L"Acceleration_1_0__", L"Acceleration_2_0__", L"Compass_0_0__",
                L"Compass_1_0__", L"Compass_2_0__", L"Gyroscope_0_0__", L"Gyroscope_1_0__", L"Gyroscope_2_0__"}),
         0xF888},
        {&kNineDPlus, 4, 4,
         CatalogueForms({L"Acceleration_0_0__", L"Acceleration_1_0__", L"Acceleration_2_0__", L"Pressure_0_0__",
                L"Compass_0_0__", L"Compass_1_0__", L"Compass_2_0__", L"Temperature_0_0__", L"Gyroscope_0_0__",
                L"Gyroscope_1_0__", L"Gyroscope_2_0__", L"Status_0_0__", L"AccelerationHighG_0_0__",
                L"AccelerationHighG_1_0__", L"AccelerationHighG_2_0__", L"Status_3_0__"}),
         0x0000},
        {&kAccelFFT, 2, 3,
         CatalogueForms({L"Acceleration_0_0__", L"Acceleration_1_0__", L"Acceleration_2_0__", L"Acceleration_0_0__FFT",
                L"Acceleration_1_0__FFT", L"Acceleration_2_0__FFT"}),
         0xFF88},
        {&kAnalog, 2, 3,
         CatalogueForms({L"ADC_0_0__", L"ADC_1_0__", L"ADC_2_0__", L"ADC_0_0__FFT", L"ADC_1_0__FFT", L"ADC_2_0__FFT"}),
         0xFF88},
        {&kEmpty, 0, 0, {}, 0xFFFF},
    };
    std::vector<wxString> names;
    for (const CatalogueBuiltInCase& c : cases) {
        SCOPED_TRACE(c.name->ToStdString());
        names.push_back(*c.name);
        const PlotLayoutInfo layout = Wizard().GetLayout(*c.name);
        EXPECT_EQ(wxString(layout.name), *c.name);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(CellForms(layout), c.cells);

        // Each layout goes on top of the previous one in the same wizard and frame, so anything
        // left over from the last round would show up here.
        Wizard().ApplyLayout(*c.name);
        Pump();
        EXPECT_EQ(Mask(), c.mask);
        // The mask is checked against the windows themselves and against the stored specs: a
        // hidden plot must also have its channel switched off in the settings, not just be out of
        // sight.
        for (unsigned cell = 0; cell < 16; ++cell) {
            EXPECT_EQ(frame->GetPlotWindows()[cell]->IsShown(), (c.mask & (1U << cell)) == 0) << cell;
            if ((c.mask & (1U << cell)) != 0) {
                EXPECT_EQ(settings.graphTypes[cell].ToString(), kCatalogueOff) << cell;
            }
        }
    }
    std::vector<wxString> builtIn;
    for (const PlotLayoutInfo& layout : Wizard().GetBuiltInLayouts()) {
        builtIn.emplace_back(layout.name);
    }
    EXPECT_EQ(builtIn, names);
}

TEST_F(LayoutCatalogue, CustomUnknownAndShadowedNamesAreLookedUpInOrder)
{
    // With no custom layout stored, the lookup still answers under the custom name, but with the
    // cells of GetZentaloLayout().
    PlotLayoutInfo custom = Wizard().GetLayout(kCustom);
    EXPECT_EQ(wxString(custom.name), kCustom);
    EXPECT_EQ(CellForms(custom), CellForms(Wizard().GetZentaloLayout()));
    EXPECT_EQ(custom.rows, 3u);

    settings.plotLayouts.push_back(MakeLayout(L"Custom Layout", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    settings.plotLayouts.push_back(MakeLayout(L"Empty Screen", 1, 1, {Channel(tavorin::VALUE_COMPASS, 0)}));
    custom = Wizard().GetLayout(kCustom);
    EXPECT_EQ(CellForms(custom), CatalogueForms({L"Pressure_0_0__"}));
    EXPECT_EQ(Wizard().GetLayout(kEmpty).rows, 0u) << "the built-in wins";

    // An unknown name is no error. The answer carries the name asked for with a 0 x 0 grid, and
    // applying it therefore hides all 16 plots and switches their channels off.
    const PlotLayoutInfo unknown = Wizard().GetLayout("nope");
    EXPECT_EQ(wxString(unknown.name), "nope");
    EXPECT_EQ(unknown.rows, 0u);
    EXPECT_EQ(unknown.columns, 0u);
    EXPECT_TRUE(unknown.cells.empty());
    Wizard().ApplyLayout("nope");
    EXPECT_EQ(Mask(), 0xFFFFu);
    EXPECT_EQ(GridForms(), std::vector<std::wstring>(16, kCatalogueOff));
}

// A layout larger than the grid, holding fewer cells than it claims: only
// what the grid can show is read, and nothing past the held cells (ASan).
TEST_F(LayoutCatalogue, ALayoutLargerThanTheGridIsReadOnlyWithinItsCells)
{
    std::vector<GraphSpec> five;
    for (unsigned index = 0; index < 5; ++index) {
        five.push_back(Channel(tavorin::VALUE_ADC, index));
    }
    // Claims 2 x 6 = 12 cells but holds 5.
    settings.plotLayouts.push_back(MakeLayout(L"Wide", 2, 6, five));
    const PlotLayoutInfo shown = Wizard().GetLayout("Wide");
    EXPECT_EQ(shown.rows, 2u);
    EXPECT_EQ(shown.columns, 4u);
    const wchar_t* off = kCatalogueOff.c_str();
    // Columns are cut from 6 to 4, yet the held cells are still addressed with the claimed width.
    // Row 0 reads cells 0 to 3; row 1 starts at 1 * 6 + 0 = 6, beyond the 5 held, so it is all
    // off. ADC_4 sits at row 0, column 4 and drops out of view instead of sliding into row 1.
    EXPECT_EQ(CellForms(shown),
              CatalogueForms({L"ADC_0_0__", L"ADC_1_0__", L"ADC_2_0__", L"ADC_3_0__", off, off, off, off}));
    Wizard().ApplyLayout("Wide");
    // Row 1 holds nothing but switched-off channels and is shown all the same: visibility follows
    // the grid size, not the cell contents.
    EXPECT_EQ(Mask(), 0xFF00u);
    EXPECT_EQ(settings.plotLayouts.back().cells.size(), 5u) << "the held layout is left as it was";
    EXPECT_EQ(settings.plotLayouts.back().columns, 6u);

    // An empty stream gives a config with no entries, so whatever is read back below was written
    // by StoreToConfig.
    wxStringInputStream nothing(wxString{});
    wxFileConfig scratch(nothing);
    settings.StoreToConfig(&scratch, "Project");
    EXPECT_EQ(scratch.Read("/Project/plotLayouts/Wide/rows", -1L), 2);
    EXPECT_EQ(scratch.Read("/Project/plotLayouts/Wide/columns", -1L), 6);
    for (unsigned row = 0; row < 2; ++row) {
        for (unsigned column = 0; column < 6; ++column) {
            const unsigned held = row * 6 + column;
            const wxString expected = held < 5 ? wxString(five[held].ToString()) : wxString(kCatalogueOff);
            EXPECT_EQ(scratch.Read(wxString::Format("/Project/plotLayouts/Wide/%u_%u/graphTypeStr", row, column),
                                   wxString("<none>")),
                      expected)
                << row << "_" << column;
        }
    }
}

// Reads label and check mark in menu order. GetItemLabelText() gives the label without its
// mnemonic markers, so the result can be compared with plain layout names. A separator would fail
// the radio expectation.
std::vector<std::pair<wxString, bool>> CatalogueMenuItems(wxMenu* menu)
{
    std::vector<std::pair<wxString, bool>> items;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        EXPECT_TRUE(item->IsRadio()) << item->GetItemLabel();
        items.emplace_back(item->GetItemLabelText(), item->IsChecked());
    }
    return items;
}

TEST_F(LayoutCatalogue, TheNamesListTheBuiltInsTheCustomLayoutAndTheUsersSorted)
{
    const std::vector<wxString> six = {kNineD, kNineDPlus, kAccelFFT, kAnalog, kEmpty, kCustom};
    EXPECT_EQ(Entries(), six);
    // The pointer is kept across the UpdateChoices() calls and read again at the end, so the
    // wizard has to refill this same menu.
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::Layout);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 6u);

    settings.plotLayouts.push_back(MakeLayout(L"Custom Layout", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    Wizard().UpdateChoices();
    EXPECT_EQ(Entries(), six) << "the stored custom layout is no user layout";

    // Added in the order b, A, so the expected A, b shows that the user's names are sorted rather
    // than listed as stored.
    settings.plotLayouts.push_back(MakeLayout(L"b", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    settings.plotLayouts.push_back(MakeLayout(L"A", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    Choose(kNineDPlus);
    Wizard().UpdateChoices();
    std::vector<wxString> nine = six;
    // The empty entry divides the user's layouts from the fixed six in the wizard's list. The menu
    // has no item for it, which is why the loop below leaves it out.
    nine.insert(nine.end(), {"", "A", "b"});
    EXPECT_EQ(Entries(), nine);
    EXPECT_EQ(Selected(), kNineDPlus) << "the selection is kept by its text";
    std::vector<std::pair<wxString, bool>> items;
    for (const wxString& name : nine) {
        if (!name.empty()) {
            items.emplace_back(name, name == kNineDPlus);
        }
    }
    EXPECT_EQ(CatalogueMenuItems(menu), items);
}

TEST_F(LayoutCatalogue, AStoredPageBeyondTheListSelectsTheFirstEntry)
{
    // Set before the test first reaches for the wizard's controls, so the list is built with a
    // page it cannot hold.
    settings.layoutWizardPage = 20;
    EXPECT_EQ(Choice().GetSelection(), 0);
    EXPECT_EQ(CatalogueMenuItems(frame->GetDropDownMenu(TavorinStudio::DropDown::Layout)).front(),
              std::make_pair(kNineD, true));
}

TEST_F(LayoutCatalogue, ApplyingStoresBoundsFirstChangesCellsInOrderAndClearsAfterTheEvent)
{
    // The wizard is made and the series filled before the journal is cleared, so the exact list
    // below holds nothing but the calls of ApplyLayout().
    Wizard();
    FillSeries();
    CallJournal::Get().Clear();
    Wizard().ApplyLayout(kNineD);
    std::vector<std::string> wanted = {"TavorinStudio::StoreAxisBounds()",
                                       "TavorinStudio::UpdateLayoutDropdown(" + kNineD.ToStdString() + ")"};
    for (unsigned cell = 0; cell < 16; ++cell) {
        const bool shown = (0xF888U & (1U << cell)) == 0;
        // The second argument says whether the cell's channel changed. It is false for all 16 here
        // because the grid already shows this layout's channels.
        wanted.push_back("TavorinStudio::UpdatePlotAxes(" + std::to_string(cell) + ", false)");
        wanted.push_back("TavorinStudio::ShowPlot(" + std::to_string(cell) + ", " + (shown ? "true" : "false") + ")");
    }
    wanted.push_back("TavorinStudio::UpdatePlotLabels()");
    EXPECT_EQ(FrameCalls(), wanted);
    // The clear is queued during ApplyLayout(), so it reaches the journal when the events are
    // pumped. Since no channel changed, it leaves the points in every plot, hidden ones included.
    Pump();
    wanted.push_back("TavorinStudio::ClearPlots(false)");
    EXPECT_EQ(FrameCalls(), wanted) << "one deferred clear, after the event";
    for (unsigned cell = 0; cell < 16; ++cell) {
        EXPECT_GT(PointsIn(cell), 0u) << cell;
    }
    EXPECT_EQ(settings.layoutWizardPage, 0u);

    CallJournal::Get().Clear();
    Wizard().ApplyLayout(kAccelFFT);
    Pump();
    // From the 3 x 3 layout to the 2 x 3 one, cells 4 to 6 go from compass to acceleration FFT and
    // cells 8 to 10 from gyroscope to off. Cells 0 to 2 keep their acceleration channels and so
    // must keep their points.
    const std::vector<unsigned> changed = {4, 5, 6, 8, 9, 10};
    for (unsigned cell = 0; cell < 16; ++cell) {
        const bool isChanged = std::find(changed.begin(), changed.end(), cell) != changed.end();
        EXPECT_EQ(Noted("TavorinStudio::UpdatePlotAxes(" + std::to_string(cell) + (isChanged ? ", true)" : ", false)")),
                  1u)
            << cell;
        if (isChanged) {
            EXPECT_EQ(PointsIn(cell), 0u) << cell;
        }
    }
    for (unsigned cell : {0u, 1u, 2u}) {
        EXPECT_GT(PointsIn(cell), 0u) << cell;
    }
    EXPECT_EQ(Mask(), 0xFF88u);
    EXPECT_EQ(settings.layoutWizardPage, 2u);
    EXPECT_EQ(Noted("TavorinStudio::ClearPlots(false)"), 1u);
}

TEST_F(LayoutCatalogue, ANameEqualButForCaseSelectsTheEarlierEntryYetAppliesItsOwnLayout)
{
    // The list now runs: four built-ins, "Empty Screen" at 4, the custom layout, the divider,
    // "empty screen" at 7. Selecting by text ignores case and stops at 4, which becomes the stored
    // page, while the layout lookup respects case and shows the one pressure plot (0xFFFE).
    settings.plotLayouts.push_back(MakeLayout(L"empty screen", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    Wizard().UpdateChoices();
    Wizard().ApplyLayout("empty screen");
    EXPECT_EQ(Mask(), 0xFFFEu);
    EXPECT_EQ(settings.graphTypes[0].ToString(), L"Pressure_0_0__");
    EXPECT_EQ(Selected(), kEmpty);
    EXPECT_EQ(settings.layoutWizardPage, 4u);
}

// The main window's layout drop-down applies what the user chose.
class LayoutDropDown : public LayoutWizardTest {
protected:
    wxMenu* Menu() { return frame->GetDropDownMenu(TavorinStudio::DropDown::Layout); }
    // Stands in for a click: the first item with this label gets its menu event sent straight to
    // the menu. A label that is not there is a non-fatal failure, so the test goes on to its own
    // checks.
    void ChooseInMenu(const wxString& label)
    {
        wxMenu* menu = Menu();
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->GetItemLabelText() == label) {
                wxCommandEvent choice(wxEVT_MENU, item->GetId());
                choice.SetEventObject(menu);
                menu->ProcessEvent(choice);
                Pump();
                return;
            }
        }
        ADD_FAILURE() << "no item " << label;
    }
};

TEST_F(LayoutDropDown, ChoosingALayoutAppliesIt)
{
    // The menu stays empty until a wizard exists, so one is made before choosing.
    Wizard();
    ChooseInMenu(kAccelFFT);
    EXPECT_EQ(Noted("LayoutWizardDialog::ApplyLayout(" + kAccelFFT.ToStdString() + ")"), 1u);
    EXPECT_EQ(Mask(), 0xFF88u);
}

TEST_F(LayoutDropDown, AnAmpersandInANameIsShownAndAppliedAsItIs)
{
    // In a menu label a single ampersand marks a mnemonic and would vanish from the text, leaving
    // "RD". Finding "R&D" shows that the label was escaped, and the mask 0xFFFC (plots 0 and 1)
    // that the choice led back to the unescaped name.
    settings.plotLayouts.push_back(MakeLayout(L"R&D", 1, 2,
                                              {Channel(tavorin::VALUE_PRESSURE, 0), Channel(tavorin::VALUE_ADC, 1)}));
    Wizard();
    const auto items = CatalogueMenuItems(Menu());
    EXPECT_NE(std::find(items.begin(), items.end(), std::make_pair(wxString("R&D"), false)), items.end());
    ChooseInMenu("R&D");
    EXPECT_EQ(Mask(), 0xFFFCu);
    EXPECT_EQ(settings.graphTypes[1].ToString(), L"ADC_1_0__");
}

TEST_F(LayoutDropDown, TheToolWithAnEmptyMenuMakesTheWizardWhichFillsIt)
{
    StartExpert();
    ASSERT_EQ(frame->GetLayoutWizard(false), nullptr);
    ASSERT_EQ(Menu()->GetMenuItemCount(), 0u);
    // Asking for the drop-down is what creates the wizard. The menu handed back is the frame's own
    // one, now with the five built-ins and the custom layout.
    const TavorinStudio::DropDownPlace place = frame->PrepareDropDown(frame->GetToolId(TOOL_LAYOUT));
    EXPECT_NE(frame->GetLayoutWizard(false), nullptr);
    EXPECT_EQ(place.menu, Menu());
    EXPECT_EQ(Menu()->GetMenuItemCount(), 6u);
}

}  // namespace
}  // namespace studio::test
