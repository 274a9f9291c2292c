// Layouts as the settings file holds them: written by hand (also damaged or
// larger than the grid), loaded, shown and stored again; and a user's
// layouts, labels and grid kept across a close and a second start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wx/app/StudioStart.h"
#include "wx/layouts/LayoutWizardFixture.h"

namespace studio::test {
namespace {

const std::wstring kFileOff = GraphSpec().ToString();

// A file configuration that notes every entry name it is asked about.
class LayoutRecordingConfig : public wxFileConfig {
public:
    explicit LayoutRecordingConfig(wxInputStream& text) : wxFileConfig(text) {}
    // The typed Read() calls of wxConfigBase end in the protected DoRead functions, so HasEntry
    // and the two overrides below together note string and long lookups, found or not. Walking
    // groups leaves no trace here.
    bool HasEntry(const wxString& name) const override
    {
        looked.insert(Absolute(name));
        return wxFileConfig::HasEntry(name);
    }
    // Mutable because the overridden lookups are const. Being a set, it keeps one copy of a key
    // that is first tested and then read. A test clears it to start a new observation.
    mutable std::set<wxString> looked;

protected:
    bool DoReadString(const wxString& key, wxString* value) const override
    {
        looked.insert(Absolute(key));
        return wxFileConfig::DoReadString(key, value);
    }
    bool DoReadLong(const wxString& key, long* value) const override
    {
        looked.insert(Absolute(key));
        return wxFileConfig::DoReadLong(key, value);
    }

private:
    // A name relative to the current path is joined to that path, so one key is noted the same way
    // whether the caller used SetPath or a full path. The join is plain text: ".." is not
    // resolved.
    wxString Absolute(const wxString& name) const { return name.StartsWith("/") ? name : GetPath() + "/" + name; }
};

// Cell keys "r_c" of a grid, every one holding a distinct channel.
std::string LayoutCellKeys(const char* layout, unsigned rows, unsigned columns, std::vector<std::wstring>& forms)
{
    std::string text;
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned column = 0; column < columns; ++column) {
            // The running index is also the channel number, so no two cells of a layout are equal.
            // In a grid of 2 by 6, row 1 column 0 has index 6 and becomes ADC channel 6 under the
            // key "1_0".
            const unsigned index = row * columns + column;
            const GraphSpec channel = Channel(index % 2 == 0 ? tavorin::VALUE_ADC : tavorin::VALUE_COMPASS, index);
            // Appended row by row and never cleared, so a caller that compares the forms needs a
            // fresh vector for each layout.
            forms.push_back(channel.ToString());
            text += "[Default/plotLayouts/" + std::string(layout) + "/" + std::to_string(row) + "_" +
                    std::to_string(column) + "]\ngraphTypeStr=" + wxString(channel.ToString()).ToStdString() + "\n";
        }
    }
    return text;
}

// The entries of one layout as a store writes them, by key.
std::map<wxString, wxString> LayoutStoredKeys(wxFileConfig& file, const wxString& group)
{
    std::map<wxString, wxString> keys;
    const std::function<void(const wxString&)> walk = [&](const wxString& path) {
        // Enumeration and the relative Read() below both work on the current path, so each visit
        // has to set it first.
        file.SetPath(path);
        wxString name;
        long cookie = 0;
        for (bool more = file.GetFirstEntry(name, cookie); more; more = file.GetNextEntry(name, cookie)) {
            // The group's own path is cut off, which lets the same layout be compared between two
            // files: its size is "/rows", a cell is "/0_0/graphTypeStr".
            keys[path.Mid(group.length()) + "/" + name] = file.Read(name, wxString());
        }
        // Subgroups are collected before going down, because the recursion moves the current path
        // and would upset an enumeration still under way.
        std::vector<wxString> children;
        for (bool more = file.GetFirstGroup(name, cookie); more; more = file.GetNextGroup(name, cookie)) {
            children.push_back(name);
        }
        for (const wxString& child : children) {
            walk(path + "/" + child);
        }
    };
    // SetPath creates a group that does not exist, so a missing layout is left alone and gives an
    // empty map.
    if (file.HasGroup(group)) {
        walk(group);
    }
    // The walk ends deep in the tree. Going back to the root keeps later relative lookups on this
    // file, such as those of a load, from starting in a layout's group.
    file.SetPath("/");
    return keys;
}

std::map<wxString, wxString> LayoutStoreOf(TavorinStudioConfig& config, const wxString& layout)
{
    // A file configuration read from an empty stream starts with no entries and has no file behind
    // it, so the store stays in memory and holds nothing but what StoreToConfig wrote.
    wxStringInputStream nothing(wxString{});
    wxFileConfig scratch(nothing);
    config.StoreToConfig(&scratch, "Default");
    return LayoutStoredKeys(scratch, "/Default/plotLayouts/" + layout);
}

// One layout's expected sizes: "held" is what the settings keep after loading, "shown" what the
// wizard hands out for its grid of 4 by 4. The mask has a set bit for a hidden plot, with row r
// and column c at bit 4 * r + c.
struct LayoutFileCase {
    const char* name;
    std::uint32_t heldRows;
    std::uint32_t heldColumns;
    std::size_t heldCells;
    std::uint32_t shownRows;
    std::uint32_t shownColumns;
    unsigned mask;
};

class LayoutFile : public LayoutWizardTest {};

TEST_F(LayoutFile, HandWrittenLayoutsLoadBoundedShowWithinTheGridAndStoreUnchanged)
{
    std::vector<std::wstring> wide;
    std::vector<std::wstring> tall;
    // Wide and Tall each exceed the grid in one direction. Big claims 4294967295 rows and columns,
    // the largest 32-bit value, yet has a few cell groups, one of them outside the grid. Bar has
    // rows but no columns.
    std::string text = "[Default/plotLayouts/Wide]\nrows=2\ncolumns=6\n" + LayoutCellKeys("Wide", 2, 6, wide) +
                       "[Default/plotLayouts/Tall]\nrows=6\ncolumns=2\n" + LayoutCellKeys("Tall", 6, 2, tall) +
                       "[Default/plotLayouts/Big]\nrows=4294967295\ncolumns=4294967295\n"
                       "[Default/plotLayouts/Big/0_0]\ngraphTypeStr=Compass_0_0__\n"
                       "[Default/plotLayouts/Big/3_3]\ngraphTypeStr=Gyroscope_2_0__\n"
                       "[Default/plotLayouts/Big/4_0]\ngraphTypeStr=Pressure_0_0__\n"
                       "[Default/plotLayouts/Bar]\nrows=3\ncolumns=0\n";
    wxStringInputStream input(wxString::FromUTF8(text));
    LayoutRecordingConfig file(input);
    // Taken before the load, so the stores at the end are compared with the text as it was written
    // by hand.
    std::map<wxString, std::map<wxString, wxString>> written;
    for (const char* name : {"Wide", "Tall", "Big", "Bar"}) {
        written[name] = LayoutStoredKeys(file, wxString("/Default/plotLayouts/") + name);
    }
    // Collecting the entries above read them through this same object. Without the clear, Big's
    // cell keys would already be in the set and the check on lookups would fail.
    file.looked.clear();
    {
        tavorin::test::LogCapture log(1);
        settings.LoadFromConfig(&file, "Default", false);
        std::vector<std::string> layoutLines;
        for (const std::string& line : log.Texts()) {
            if (line.find("Plot layout") != std::string::npos) {
                layoutLines.push_back(line);
            }
        }
        // Exactly one layout is reported, and it is Big. The oversized but usable Wide and Tall
        // and the empty Bar load without a line of this kind.
        ASSERT_EQ(layoutLines.size(), 1u);
        EXPECT_NE(layoutLines[0].find("Big"), std::string::npos);
    }
    const wxString big = "/Default/plotLayouts/Big/";
    // Big must be refused on its size alone. A look at "Big/0_0/graphTypeStr" would mean that the
    // loader had started on the cells, of which the claimed size has far too many to visit.
    for (const wxString& key : file.looked) {
        if (key.StartsWith(big)) {
            EXPECT_TRUE(key == big + "rows" || key == big + "columns") << key << " was looked up";
        }
    }

    // Wide shows two full rows, so bits 0 to 7 are clear: 0xFF00. Tall shows columns 0 and 1 of
    // four rows, so each group of four bits is 1100: 0xCCCC. Big and Bar show no cell at all.
    const LayoutFileCase cases[] = {
        {"Wide", 2, 6, 12, 2, 4, 0xFF00},
        {"Tall", 6, 2, 12, 4, 2, 0xCCCC},
        {"Big", 0, 0, 0, 0, 0, 0xFFFF},
        {"Bar", 3, 0, 0, 3, 0, 0xFFFF},
    };
    for (const LayoutFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlotLayoutInfo* held = UserLayout(c.name);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->rows, c.heldRows);
        EXPECT_EQ(held->columns, c.heldColumns);
        EXPECT_EQ(held->cells.size(), c.heldCells);
        const PlotLayoutInfo shown = Wizard().GetLayout(c.name);
        EXPECT_EQ(shown.rows, c.shownRows);
        EXPECT_EQ(shown.columns, c.shownColumns);
        Wizard().ApplyLayout(c.name);
        EXPECT_EQ(Mask(), c.mask);
    }
    EXPECT_EQ(CellForms(*UserLayout("Wide")), wide);
    EXPECT_EQ(CellForms(*UserLayout("Tall")), tall);
    // Six stored columns are cut to four. Row 1 starts at stored index 6, so the shown cells are 0
    // to 3 and 6 to 9, not the first eight.
    EXPECT_EQ(CellForms(Wizard().GetLayout("Wide")),
              (std::vector<std::wstring>{wide[0], wide[1], wide[2], wide[3], wide[6], wide[7], wide[8], wide[9]}));
    // Here whole rows are dropped from the end, so the first four rows of two cells are simply the
    // first eight.
    EXPECT_EQ(CellForms(Wizard().GetLayout("Tall")), (std::vector<std::wstring>(tall.begin(), tall.begin() + 8)));

    // Stored after the layouts were shown and applied: cutting to the grid works on a copy, and
    // all twelve cells go back to the file.
    EXPECT_EQ(LayoutStoreOf(settings, "Wide"), written["Wide"]);
    EXPECT_EQ(LayoutStoreOf(settings, "Tall"), written["Tall"]);
    // The refused layout keeps its name but is written with no rows, no columns and no cells.
    const std::map<wxString, wxString> emptied = {{"/rows", "0"}, {"/columns", "0"}};
    EXPECT_EQ(LayoutStoreOf(settings, "Big"), emptied);
    EXPECT_EQ(LayoutStoreOf(settings, "Bar"), written["Bar"]);
}

// All three sizes fit into 4 by 4, so nothing may be cut: the stored keys equal the loaded ones
// and the wizard's cells equal the held ones.
TEST_F(LayoutFile, OrdinaryLayoutsLoadAndStoreAsBefore)
{
    std::vector<std::wstring> unused;
    const std::string text = "[Default/plotLayouts/Six]\nrows=2\ncolumns=3\n" + LayoutCellKeys("Six", 2, 3, unused) +
                             "[Default/plotLayouts/Full]\nrows=4\ncolumns=4\n" + LayoutCellKeys("Full", 4, 4, unused) +
                             "[Default/plotLayouts/Nine]\nrows=3\ncolumns=3\n" + LayoutCellKeys("Nine", 3, 3, unused);
    wxStringInputStream input(wxString::FromUTF8(text));
    wxFileConfig file(input);
    settings.LoadFromConfig(&file, "Default", false);
    for (const char* name : {"Six", "Full", "Nine"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LayoutStoreOf(settings, name), LayoutStoredKeys(file, wxString("/Default/plotLayouts/") + name));
        const PlotLayoutInfo* held = UserLayout(name);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(CellForms(Wizard().GetLayout(name)), CellForms(*held));
    }
}

// A copy of a layout's contents that can be compared by value and outlives the settings' own list,
// which the restart test clears.
struct LayoutKept {
    std::uint32_t rows;
    std::uint32_t columns;
    std::vector<std::wstring> cells;
    bool operator==(const LayoutKept& other) const
    {
        return rows == other.rows && columns == other.columns && cells == other.cells;
    }
};

std::map<wxString, LayoutKept> LayoutsByName(const std::vector<PlotLayoutInfo>& layouts)
{
    // Keyed by name, so the order of the list does not matter in a comparison. Of two layouts with
    // one name the later would remain.
    std::map<wxString, LayoutKept> kept;
    for (const PlotLayoutInfo& layout : layouts) {
        kept[layout.name] = {layout.rows, layout.columns, CellForms(layout)};
    }
    return kept;
}

TEST_F(LayoutRestart, NothingTheUserSetIsLostAcrossACloseAndASecondStart)
{
    Open();
    settings.SetUserMode(USER_MODE_EXPERT);
    ShowWizard();
    const GraphSpec accel = Channel(tavorin::VALUE_ACCELERATION, 0);
    SpinTo("wizard_layout_change_rows", 2);
    SpinTo("wizard_layout_change_columns", 2);
    wxWindow* cell = Wizard().GetCellPanels()[0];
    // Child 1 of a cell panel is its "Change" button. Pressing it makes cell 0 the one that the
    // answer in OnGraphSpecSelected goes to.
    PressButton(cell, cell->GetChildren()[1]->GetName());
    const wxString builtInLabel = settings.GetLabel(accel, false);
    ASSERT_TRUE(settings.SetLabel(accel, "My accel"));
    Wizard().OnLabelChanged(builtInLabel, "My accel");
    Wizard().OnGraphSpecSelected(accel);
    Save("Mine");
    // Names with characters that have a meaning elsewhere: the mnemonic mark of wxWidgets, the
    // percent sign of format strings, a letter outside ASCII and a leading blank. Each must come
    // back exactly.
    for (const char* name : {"R&D", "50%", "B\xC3\xBCro-Ansicht", " x"}) {
        Save(wxString::FromUTF8(name));
    }
    Choose(kAccelFFT);
    // Narrowing a built-in layout moves the choice to the custom layout, which Finish then stores
    // beside the five saved ones.
    SpinTo("wizard_layout_change_columns", 1);
    ASSERT_EQ(Selected(), kCustom);
    Press("wizard_layout_finish");
    Wizard().ApplyLayout("Mine");
    Pump();
    // Two rows of two cells clear bits 0, 1, 4 and 5, which leaves 0xFFCC.
    EXPECT_EQ(Mask(), 0xFFCCu);

    const std::map<wxString, LayoutKept> layouts = LayoutsByName(settings.plotLayouts);
    // "Mine", the four names of the loop and the custom layout.
    EXPECT_EQ(layouts.size(), 6u);
    const std::uint32_t page = settings.layoutWizardPage;
    const std::vector<std::wstring> grid = GridForms();
    const std::vector<wxString> entries = Entries();

    frame->Close(true);
    // The frame is destroyed by its close, so the pointer is dropped at once, and Pump() lets the
    // pending deletion happen before the configuration file is released.
    frame = nullptr;
    Pump();
    file.reset();
    settings.ResetConfig();
    // The settings object lives on through both starts. With its layouts emptied, those found
    // after the second Open() must have been loaded.
    settings.plotLayouts.clear();

    Open();
    EXPECT_EQ(LayoutsByName(settings.plotLayouts), layouts);
    EXPECT_EQ(settings.GetLabel(accel, false), "My accel");
    EXPECT_EQ(settings.layoutWizardPage, page);
    EXPECT_EQ(GridForms(), grid);
    EXPECT_EQ(Mask(), 0xFFCCu);
    EXPECT_EQ(Entries(), entries);

    // Opened apart from the program's own configuration, to check the text on disk and not merely
    // that loading and storing agree. The defaults, -1 and an empty string, match no expected
    // value, so a missing key fails.
    const wxFileConfig onDisk("TavorinStudio", wxString(), (homeFolder.Path() / ".TavorinStudio").string(),
                              wxString(), wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(onDisk.Read("/Default/plotLayouts/Mine/rows", -1L), 2);
    EXPECT_EQ(onDisk.Read("/Default/plotLayouts/Mine/columns", -1L), 2);
    const std::pair<const char*, const char*> cells[] = {{"0_0", "Acceleration_0_0__"},
                                                         {"0_1", "Acceleration_1_0__"},
                                                         {"1_0", "Compass_0_0__"},
                                                         {"1_1", "Compass_1_0__"}};
    for (const auto& [key, form] : cells) {
        EXPECT_EQ(onDisk.Read(wxString("/Default/plotLayouts/Mine/") + key + "/graphTypeStr", wxString()), form) << key;
    }
}

}  // namespace
}  // namespace studio::test
