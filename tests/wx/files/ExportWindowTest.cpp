// The export window as it is built: the format entries and their help, the
// name-clash choice and the expert-only controls by user mode, the job
// list's columns, and what a layout without one control gives.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "wx/files/ExportWindowFixture.h"

namespace studio::test {
namespace {

// Checks the export window as it comes up under given settings, user mode and library file types.
// The tests fill the fixture's settings and scripted library first, because Open builds the window
// from them, and then read the controls back by name. Later tests send events to the list, info
// bar and choices, open the window from layouts lacking one control, and step a three-file queue
// by hand for screenshots. The helper here flattens a choice into its entries in order, so one
// comparison covers content and sequence.
std::vector<wxString> ExportChoiceEntries(const wxChoice& choice)
{
    std::vector<wxString> entries;
    for (unsigned index = 0; index < choice.GetCount(); ++index) {
        entries.push_back(choice.GetString(index));
    }
    return entries;
}

// One row of the format test: the name becomes the test's suffix, mode goes to Open, and entries
// and help are compared whole.
struct ExportFileTypeCase {
    const char* name;
    int mode;
    bool bvhFlag;
    std::vector<wxString> entries;
    wxString help;
};

class ExportFileTypes : public ExportWindow, public testing::WithParamInterface<ExportFileTypeCase> {};

TEST_P(ExportFileTypes, ListTheSupportedFormatsWithTheirHelp)
{
    const ExportFileTypeCase& given = GetParam();
    // Set before Open, since the entries are expected to follow the flag when the window is built.
    settings.enableBVHformat = given.bvhFlag;
    Open(given.mode);
    const auto& choice = Get<wxChoice>("import_conv_filetype");
    EXPECT_EQ(ExportChoiceEntries(choice), given.entries);
    EXPECT_EQ(choice.GetToolTipText(), given.help);
    // In two of the three cases BVH stands first, so CSV being selected shows that the window does
    // not simply take entry 0.
    EXPECT_EQ(choice.GetStringSelection(), "CSV");
    EXPECT_TRUE(UnavailableLines().empty());
}

const wxString kExportHelpWithoutBvh = "Supported export formats:\nCSV: Comma-Separated Values File\nMAT: Matlab File"
                                 "\nV3D: Visual3D ascii File\nTVLOG: Tavorin Technology Logfile (merge files together)";
const wxString kExportHelpWithBvh = "Supported export formats:\nBVH: Biovision Hierarchy File\nCSV: Comma-Separated Values File"
                              "\nMAT: Matlab File\nV3D: Visual3D ascii File"
                              "\nTVLOG: Tavorin Technology Logfile (merge files together)";

// BVH is offered when either the flag is set or the mode is 2, and the help text gains its line
// along with the entry. The names end up in test names, so they keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ExportFileTypes,
    testing::Values(ExportFileTypeCase{"default", 0, false, {"CSV", "MAT", "Visual3D", "TVLOG"}, kExportHelpWithoutBvh},
                    ExportFileTypeCase{"bvh_flag", 0, true, {"BVH", "CSV", "MAT", "Visual3D", "TVLOG"}, kExportHelpWithBvh},
                    ExportFileTypeCase{"expert", 2, false, {"BVH", "CSV", "MAT", "Visual3D", "TVLOG"}, kExportHelpWithBvh}),
    [](const testing::TestParamInfo<ExportFileTypeCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWindow, OnlyFormatsTheLibraryWritesAreOfferedAndAnUnknownStoredOneSelectsTheFirst)
{
    // Replaces the five types from SetUp. Expert mode would offer BVH with the full list, so its
    // absence here comes from the library. MAT is expected before TVLOG although the library lists
    // them the other way round: the order is the window's own.
    library->fileTypes = {tavorin::LOG_FILE_TVLOG, tavorin::LOG_FILE_MAT};
    settings.convertFormat = "XLS";
    Open(USER_MODE_EXPERT);
    const auto& choice = Get<wxChoice>("import_conv_filetype");
    EXPECT_EQ(ExportChoiceEntries(choice), (std::vector<wxString>{"MAT", "TVLOG"}));
    EXPECT_EQ(choice.GetSelection(), 0);
}

TEST_F(ExportWindow, BelowExpertModeAppendAndTheNodeControlsAreGone)
{
    // Both values belong to expert controls: one has no entry to select in this mode, the other
    // goes into a field that is hidden.
    settings.convertExists = tavorin::EXIST_APPEND;
    settings.convertFlashNodeID = 77;
    Open(USER_MODE_DEFAULT);
    const auto& exist = Get<wxChoice>("import_conv_exist_behaviour");
    EXPECT_EQ(exist.GetCount(), 4u);
    EXPECT_EQ(exist.FindString("Append to File"), wxNOT_FOUND);
    EXPECT_EQ(exist.GetStringSelection(), "Overwrite") << "a stored append selects the first entry";
    EXPECT_EQ(exist.GetToolTipText(),
              "Select how to proceed when the filename is in use:\n - overwrite the file\n - add a number (_x) at the "
              "end of the filename\n - put the current local date and time in front of the filename\n - put the "
              "current UTC date and time in front of the filename");
    // The controls remain in the window and are merely hidden, so they can still be found by name
    // and hold their stored values.
    for (const char* hidden : {"import_conv_validate_header_text", "import_conv_validate_header",
                               "import_conv_flash_text", "import_conv_flash_nodeid", "import_conv_flash_device"}) {
        EXPECT_FALSE(dialog->FindWindow(hidden)->IsShown()) << hidden;
    }
    EXPECT_EQ(Get<wxTextCtrl>("import_conv_flash_nodeid").GetValue(), "77") << "hidden, still loaded";
}

TEST_F(ExportWindow, ExpertModeKeepsAppendAndLoadsTheStoredChoices)
{
    settings.convertExists = tavorin::EXIST_APPEND;
    // Compression and flash device are stored as positions in their choices: 2 and 3 here must
    // come back as selections 2 and 3.
    settings.convertCompression = 2;
    settings.convertValidateHeader = false;
    settings.convertFlashHardwareType = 3;
    Open(USER_MODE_EXPERT);
    const auto& exist = Get<wxChoice>("import_conv_exist_behaviour");
    EXPECT_EQ(exist.GetCount(), 5u);
    EXPECT_EQ(exist.GetStringSelection(), "Append to File");
    // The fragment runs across three lines, so it also pins the append line between overwrite and
    // add a number.
    EXPECT_TRUE(exist.GetToolTipText().Contains("\n - overwrite the file\n - continue at the end of the file\n - add"));
    EXPECT_EQ(Get<wxChoice>("import_conv_compression").GetSelection(), 2);
    EXPECT_FALSE(Get<wxCheckBox>("import_conv_validate_header").GetValue());
    EXPECT_EQ(Get<wxChoice>("import_conv_flash_device").GetSelection(), 3);
    EXPECT_TRUE(dialog->FindWindow("import_conv_flash_device")->IsShown());
}

TEST_F(ExportWindow, StoredIndexesTheChoicesDoNotListSelectNothingAndAreKept)
{
    // Both positions lie past the end of their choices. The selection is then wxNOT_FOUND, which
    // is -1, and saving must leave 9 and 12 alone instead of writing that back.
    settings.convertCompression = 9;
    settings.convertFlashHardwareType = 12;
    Open(USER_MODE_EXPERT);
    EXPECT_EQ(Get<wxChoice>("import_conv_compression").GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(Get<wxChoice>("import_conv_flash_device").GetSelection(), wxNOT_FOUND);
    dialog->SaveSettings();
    EXPECT_EQ(settings.convertCompression, 9u);
    EXPECT_EQ(settings.convertFlashHardwareType, 12u);
}

TEST_F(ExportWindow, TheOtherControlsCarryTheirHelp)
{
    Open();
    // Open uses the default mode here, so the header check and the node controls are hidden, yet
    // they must carry their help all the same.
    const std::pair<const char*, const char*> expected[] = {
        {"import_conv_filetype_button", "Configure the settings of the selected file type."},
        {"import_conv_dest_textbox", "The file(s) that will be created ('Unique Filename' options excluded)."},
        {"import_conv_source_button", "Browse the filesystem."},
        {"import_conv_compression", "Select an (optional) compression method to use to reduce the file size."},
        {"import_conv_validate_header", "Check if the file to convert has a valid TVLOG header."},
        {"import_conv_flash_nodeid", "Use this nodeID when the file to convert has no node information (e.g. when "
                                     "converting a SD-card .LOG file)."},
        {"import_conv_flash_device", "Use this device when the file to convert has no node information (e.g. when "
                                     "converting a SD-card .LOG file)."},
        {"import_conv_start", "Start exporting the file."},
        {"import_conv_stop", "Stop exporting the file."},
    };
    for (const auto& [name, help] : expected) {
        EXPECT_EQ(dialog->FindWindow(name)->GetToolTipText(), help) << name;
    }
}

TEST_F(ExportWindow, TheJobListHasItsColumnsWithTheIdentityHidden)
{
    Open();
    wxListCtrl& list = List();
    ASSERT_EQ(list.GetColumnCount(), 5);
    const char* const names[] = {"ConvertID", "Source", "Destination", "Progress", "Status"};
    for (int column = 0; column < 5; ++column) {
        wxListItem item;
        // GetColumn fills in just the fields named in the mask; without the text mask the heading
        // would not be fetched.
        item.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(column, item);
        EXPECT_EQ(item.GetText(), names[column]);
    }
    // Fitting the columns must leave the identity at width 0 while the visible ones get a real
    // width.
    dialog->FitListColumns();
    EXPECT_EQ(list.GetColumnWidth(0), 0);
    EXPECT_GT(list.GetColumnWidth(1), 0);

    // Dragging the edge of column 0 would bring the hidden identity into view, so that drag is
    // vetoed; column 2 shows that other columns can still be resized.
    for (const auto& [column, vetoed] : {std::pair{0, true}, std::pair{2, false}}) {
        wxListEvent drag(wxEVT_LIST_COL_BEGIN_DRAG, list.GetId());
        drag.SetEventObject(&list);
        drag.m_col = column;
        list.GetEventHandler()->ProcessEvent(drag);
        EXPECT_EQ(!drag.IsAllowed(), vetoed) << column;
    }
}

TEST_F(ExportWindow, TheInfoBarTakesThePlaceholderAndHidesWithItsButton)
{
    settings.infobarOnTop = true;
    Open();
    wxInfoBar* bar = dialog->GetInfoBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(dialog->GetSizer()->GetItem(bar)->GetWindow(), bar);
    // The cast picks the overload taking an index; a plain 0 could equally convert to a null
    // window or sizer pointer.
    EXPECT_EQ(dialog->GetSizer()->GetItem(static_cast<size_t>(0))->GetWindow(), bar) << "the top placeholder's place";
    dialog->Show();
    dialog->ShowInfoBar("one line\n", wxICON_ERROR);
    EXPECT_EQ(dialog->GetInfoBarText(), "one line");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_TRUE(bar->IsShown());
    // The trailing newline is stripped before the test for emptiness, so this message counts as
    // empty and the earlier text stays.
    dialog->ShowInfoBar("\n", wxICON_INFORMATION);
    EXPECT_EQ(dialog->GetInfoBarText(), "one line") << "an empty message shows nothing";

    // The button event goes straight to the bar's handler; hiding must also clear the text the
    // dialog reports.
    wxCommandEvent hide(wxEVT_BUTTON, 5001);
    hide.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(hide);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_TRUE(dialog->GetInfoBarText().empty());
}

TEST_F(ExportWindow, ALayoutWithoutOneControlReportsWhatCannotRun)
{
    struct Case {
        const char* control;
        std::vector<wxString> lines;
        bool queueAfterwards;
    };
    // Order matters: the list case expects compression still at 0, the start case then sets it to
    // 1 and the last one to 7, and the loop itself never puts it back.
    const Case cases[] = {
        {"import_conv_list", {"Convert: Constructor resource unavailable"}, false},
        {"import_conv_start", {"Convert: InitializeTooltips resource unavailable"}, false},
        {"import_conv_flash_device",
         {"Convert: Constructor resource unavailable", "Convert: SaveSettings resource unavailable",
          "Convert: InsertConvertListItem resource unavailable"},
         true},
    };
    const wxString source = Touch("a.tvlog");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        MakeFrame();
        settings.convertFormat = "CSV";
        tavorin::test::TempDir layouts;
        // The window has to be created inside the callback, while the reduced layout is in force.
        // Open is not used because it would fetch the window outside it.
        WithLayoutWithout(c.control, wxString(layouts.Path().string()),
                          [this] { dialog = frame->GetConvertDialog(true).get(); });
        if (c.queueAfterwards) {
            dialog->SetManualTicks(true);
            // Another window asks for an export: nothing is stored from the incomplete window.
            settings.convertCompression = 7;
            // Queueing is what brings the SaveSettings and InsertConvertListItem lines; the
            // constructor's line came when the window was built.
            dialog->CreateConvertItem(source, false);
            EXPECT_EQ(settings.convertCompression, 7u);
        }
        // Each kind of line once, in the order they first came.
        std::vector<wxString> kinds;
        for (const wxString& line : UnavailableLines()) {
            if (std::find(kinds.begin(), kinds.end(), line) == kinds.end()) {
                kinds.push_back(line);
            }
        }
        EXPECT_EQ(kinds, c.lines);
        if (std::string(c.control) == "import_conv_start") {
            EXPECT_TRUE(Get<wxChoice>("import_conv_exist_behaviour").GetToolTipText().empty()) << "no help set";
            // The handlers are bound: the window still answers a change.
            Choose("import_conv_compression", ".gz (gzip)");
            // The gzip entry is at position 1, and the choice event alone stores it, without a
            // call to SaveSettings.
            EXPECT_EQ(settings.convertCompression, 1u);
        }
        if (std::string(c.control) == "import_conv_list") {
            // Nothing bound: a pick changes no setting.
            Choose("import_conv_compression", ".gz (gzip)");
            EXPECT_EQ(settings.convertCompression, 0u);
        }
        // The dialog goes before its frame. Destroy defers the deletion of a top-level window, so
        // Pump lets it happen before the next case, and the cleared pointer keeps the old frame
        // from being used again.
        frame->GetConvertDialog(false).reset();
        frame->Destroy();
        frame = nullptr;
        Pump();
    }
}

TEST_F(ExportWindow, ScreenshotsOfBothModes)
{
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    const wxString c = Touch("c.tvlog");
    library->convertOutNames[a.ToStdWstring()] = Touch("a_1.csv").ToStdWstring();
    for (int mode : {USER_MODE_DEFAULT, USER_MODE_EXPERT}) {
        // Open keeps an existing frame, so the first pass's dialog is dropped here to have the
        // second built afresh in expert mode.
        if (frame != nullptr) {
            frame->GetConvertDialog(false).reset();
        }
        Open(mode);
        // Overrides the two jobs at a time set by Open. With one, the finished a makes room for b
        // alone, and c is still Queued when the picture is taken; with two, c would have started
        // as well.
        dialog->SetProcessorCount(1);
        Queue({a, b, c});
        Report(a, 100, "Finished.");
        // The tick after the report lets the queue move on from a to b, so the next report finds b
        // running.
        Tick();
        Report(b, 40, "Writing file...");
        Tick();
        dialog->Show();
        Pump();
        EXPECT_EQ(Cell(0, 4), "Finished.");
        EXPECT_EQ(Cell(1, 4), "Writing file...");
        EXPECT_EQ(Cell(2, 4), "Queued");
        SaveScreenshot(dialog, mode == USER_MODE_EXPERT ? "export-expert" : "export-default");
    }
}

}  // namespace
}  // namespace studio::test
