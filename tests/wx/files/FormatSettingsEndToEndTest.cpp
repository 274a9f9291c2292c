// The settings dialogs' applied records reaching real exports through the
// library: own logs of nodes 5 and 6 made in the test's folder, exported
// and read back by outside readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"
#include "io/logger/ProgramRun.h"
#include "support/TempDir.h"
#include "tests/io/logger/ReplaySupport.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/files/BVHFileReader.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/MATSettings.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/DialogTestKit.h"
#include "wx/files/ExportOnLibraryFixture.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {
namespace {

namespace fs = std::filesystem;

// Carries settings from the format dialogs through real exports and checks the written files from
// outside. SetUp writes two source logs, nodes.tvlog with nodes 5 and 6 and a.tvlog with node 5
// and its source information, and opens the convert dialog. A test then sets values through a
// dialog's controls or straight in the shared settings record, and runs Export on one of the logs.
// The output is read back by scripts, by the BVH reader, by a replay or as plain text. Checks on
// the settings record before the export tell a value lost in the dialog from one lost in the
// library.
class FormatSettingsOnLibrary : public ExportWindowOnLibrary {
protected:
    void SetUp() override
    {
        ExportWindowOnLibrary::SetUp();
        // A skip raised in the base SetUp leaves only that function, so this one has to return by
        // itself before it touches the frame.
        if (IsSkipped()) {
            return;
        }
        // An existing output is replaced. The test that exports a log to its own format changes
        // this to numbering, since source and output would share a name there.
        settings.convertExists = tavorin::EXIST_OVERWRITE;
        settings.createDialogsOnUse = true;
        frame->SetUserMode(USER_MODE_EXPERT);
        // One file with nodes 5 and 6, and one of node 5 alone with its source information.
        tavorin::test::NodeLog both(tavorin::test::LogFixture::EmptyInfo(), 5);
        // Serial numbers give the two nodes IDs of their own.
        both.fixture = tavorin::test::LogFixture(tavorin::test::LogFixture::EmptyInfo());
        // The loop writes the ID into the last serial byte, so the serials end in 05 and 06 and
        // the nodes stay distinct. The fixture was replaced just above, so it holds these two
        // nodes and not the one NodeLog was made with.
        for (const std::uint8_t id : {5, 6}) {
            tavorin::test::LogFixtureNode node;
            node.node = id;
            node.version = tavorin::test::versionResponse(11).GetRawData();
            node.serial = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, id};
            node.config = *tavorin::test::accelerometerConfig();
            both.fixture.Node(node);
        }
        // The nodes take turns in the file, so each export has to sort interleaved records by
        // node.
        for (int round = 0; round < 100; ++round) {
            both.Data(2, 5).Data(2, 6);
        }
        both.Write(Path("nodes.tvlog"));
        tavorin::test::NodeLog(SourceInfoRecord(1700000000, L"d", L"v", L"F.LOG"), 5).Records(50, 2).Write(Path("a.tvlog"));
        // The fixture keeps a plain pointer while the frame owns the dialog; whoever resets the
        // frame's dialog has to fetch this pointer again.
        dialog = frame->GetConvertDialog(true).get();
    }


    // Brings a box to the wanted state with a click, so that the dialog's own handler runs, and
    // leaves it alone if it is already there. The assertion ends only this helper: after a missing
    // box the calling test goes on.
    static void Check(wxWindow* window, const char* name, bool checked)
    {
        auto* box = dynamic_cast<wxCheckBox*>(window->FindWindow(name));
        ASSERT_NE(box, nullptr) << name;
        if (box->GetValue() != checked) {
            ClickBox(*box);
        }
    }
    // Reads a log's source information through a temporary replay: open it, ask for one sample,
    // take the record, remove the replay. The record is copied before the removal, and the removal
    // keeps the name free for the next call on the same file. The result of opening is checked
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    static tavorin::LogWriterSourceInfo SourceInfoOf(const fs::path& file)
    {
        const std::wstring name = file.wstring();
        EXPECT_TRUE(tavorin::ReplayUpdate(tavorin::LogReaderSettings(name, 0, false, tavorin::LOG_FILE_TVLOG)));
        tavorin::ReplayGetSamples(name, 1);
        const tavorin::LogWriterSourceInfo info = tavorin::ReplayGetSourceInfo(name);
        tavorin::ReplayRemove(name);
        return info;
    }
    // A file that cannot be opened gives an empty string, so callers check for existence first.
    static std::string Text(const fs::path& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The log pane's lines that hold the text.
    std::vector<std::pair<LogLevels, wxString>> LinesWith(const wxString& text) const
    {
        std::vector<std::pair<LogLevels, wxString>> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.Contains(text)) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(FormatSettingsOnLibrary, AnOwnLogExportTakesTheReplacementDescriptionOnlyWhileSwitchedOn)
{
    // Numbered, so that the output never replaces its source.
    settings.convertExists = tavorin::EXIST_AUTO_NUMBER;
    // The dialog made in SetUp is given up and made again under the changed setting, and the
    // fixture's pointer is renewed with it.
    frame->GetConvertDialog(false).reset();
    dialog = frame->GetConvertDialog(true).get();
    // All four fields differ from those in a.tvlog, so the output shows which of them the export
    // takes over.
    settings.tvlogSettings = SourceInfoRecord(1234, L"new", L"v2", L"o.LOG");
    TvlogSettings& tvlog = *frame->GetTvlogSettingsDialog(true);
    Check(&tvlog, "tvlog_settings_enable", true);
    Export({"a.tvlog"}, "TVLOG");
    ASSERT_TRUE(fs::exists(Path("a.tvlog")));
    // Numbering picks the output's name, so the test reads it from the destination in the dialog's
    // first row instead of building it.
    const fs::path output = Path(dialog->GetListItems().at(0).destination.GetFullName().ToStdString());
    ASSERT_NE(output, Path("a.tvlog"));
    ASSERT_TRUE(fs::exists(output)) << output;
    // Only the description "new" comes from the settings. The date 1700000000, the version "v" and
    // the name "F.LOG" stay those of the source, and 1234, "v2" and "o.LOG" appear nowhere.
    EXPECT_EQ(SourceInfoOf(output).ToString(), SourceInfoRecord(1700000000, L"new", L"v", L"F.LOG").ToString());

    Check(&tvlog, "tvlog_settings_enable", false);
    // Without the removal the next export would number past this file, and the checks below would
    // read the old output again.
    fs::remove(output);
    Export({"a.tvlog"}, "TVLOG");
    ASSERT_TRUE(fs::exists(output));
    // With the box off the whole record, description included, equals the source's own.
    EXPECT_EQ(SourceInfoOf(output).ToString(), SourceInfoOf(Path("a.tvlog")).ToString());
}

TEST_F(FormatSettingsOnLibrary, LoadReadsTheFirstSourcesRecordAndACsvLogGivesTheDefault)
{
    TvlogSettings& tvlog = *frame->GetTvlogSettingsDialog(true);
    clock->AdvanceMilliseconds(1000);
    // The loaded file becomes a source of the convert dialog, which is where the button of the
    // other dialog looks for its log.
    dialog->LoadFile(wxString(Path("a.tvlog").string()));
    PressButton(&tvlog, "tvlog_settings_load_info");
    EXPECT_EQ(settings.tvlogSettings.ToString(), SourceInfoRecord(1700000000, L"d", L"v", L"F.LOG").ToString());
    // A replay left open would stay active in the library under the log's name.
    EXPECT_FALSE(tavorin::ReplayIsActive(Path("a.tvlog").wstring())) << "the temporary replay is gone";

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the file is loaded.
    std::ofstream(Path("c.csv")) << "Timestamp,NodeID\n1.0,5\n";
    clock->AdvanceMilliseconds(1000);
    dialog->LoadFile(wxString(Path("c.csv").string()));
    PressButton(&tvlog, "tvlog_settings_load_info");
    // The settings still held a.tvlog's record from the step above, so equality with a default
    // record shows that the button overwrote it and did not merely leave it alone.
    EXPECT_EQ(settings.tvlogSettings.ToString(), tavorin::LogWriterSourceInfo().ToString());
}

TEST_F(FormatSettingsOnLibrary, TheCsvBoxesAppliedGiveOneFilePerNodeWithAdcColumns)
{
    settings.csvSettings.columns.SetIMUDefaults();
    // The sign carries whether the column is on and the size its number: -4 is off with 4
    // remembered, and ticking the box and applying turns it into 4. It is set after the defaults
    // so that they cannot replace it.
    settings.csvSettings.columns.adc = -4;
    CSVSettings& csv = *frame->GetCSVSettingsDialog(true);
    Check(&csv, "csv_column_per_node", true);
    Check(&csv, "csv_column_adc", true);
    PressButton(&csv, "csv_column_apply");
    // Checked before the export, so that a wrong number here points to the dialog and not to the
    // CSV writer.
    ASSERT_EQ(settings.csvSettings.columns.adc, 4);
    Export({"nodes.tvlog"}, "CSV");
    std::vector<fs::path> outputs;
    // The test does not fix the names of the per-node files, so it collects whatever CSV files the
    // folder holds. The iteration order is unspecified, which is why every output gets the same
    // checks below.
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        if (entry.path().extension() == ".csv") {
            outputs.push_back(entry.path());
        }
    }
    // One file for node 5 and one for node 6. On a mismatch the start of the first file is
    // printed, if there is one.
    ASSERT_EQ(outputs.size(), 2u) << (outputs.empty() ? std::string() : outputs[0].string() + "\n" + Text(outputs[0]).substr(0, 1500));
    for (const fs::path& output : outputs) {
        const tavorin::test::ProgramResult read = Read("csv_read.py", output);
        EXPECT_EQ(read.exitCode, 0) << read.output;
        // The closing quote is left out on purpose, so any column whose name begins with adc
        // matches.
        EXPECT_NE(read.output.find("\"adc"), std::string::npos) << output << ": " << read.output.substr(0, 600);
        // The comma is part of the text, so only a count of exactly zero matches; "rows": 10, does
        // not contain it.
        EXPECT_EQ(read.output.find("\"rows\": 0,"), std::string::npos) << output;
    }
}

TEST_F(FormatSettingsOnLibrary, TheMatNameAndVersionAppliedReachTheFile)
{
    MATSettings& mat = *frame->GetMATSettingsDialog(true);
    TypeText(&mat, "mat_settings_structname", "run1");
    auto* version = dynamic_cast<wxChoice*>(mat.FindWindow("mat_settings_version"));
    // SetSelection sends no event, so the value can reach the settings only because Apply reads
    // the control itself. The first entry has index 0, which is stored as version 0.
    version->SetSelection(0);
    PressButton(&mat, "mat_settings_apply");
    ASSERT_EQ(settings.matSettings.matFileVersion, 0u);
    Export({"nodes.tvlog"}, "MAT");
    const fs::path output = Path("nodes.mat");
    ASSERT_TRUE(fs::exists(output));
    const tavorin::test::ProgramResult read = Read("mat_read.py", output);
    EXPECT_EQ(read.exitCode, 0) << read.output;
    // The quotes make it the whole name in the reader's output and not a part of a longer one.
    EXPECT_NE(read.output.find("\"run1\""), std::string::npos) << read.output.substr(0, 400);
}

TEST_F(FormatSettingsOnLibrary, TheV3dOwnerAndAnalogRateAppliedReachTheFile)
{
    V3DSettings& v3d = *frame->GetV3DSettingsDialog(true);
    TypeText(&v3d, "v3d_settings_owner", "LAB");
    // Only the switch is set, no rate is typed; the export has to write the analog time with the
    // rate the dialog already shows.
    Check(&v3d, "v3d_settings_analograte_enable", true);
    PressButton(&v3d, "v3d_settings_apply");
    ASSERT_EQ(settings.v3dSettings.owner, L"LAB");
    Export({"nodes.tvlog"}, "Visual3D");
    const fs::path output = Path("nodes.txt");
    ASSERT_TRUE(fs::exists(output));
    // The script shows that the file parses as a whole; the text searches after it show that the
    // two applied values are in it.
    const tavorin::test::ProgramResult read = Read("v3d_read.py", output);
    EXPECT_EQ(read.exitCode, 0) << read.output;
    const std::string text = Text(output);
    EXPECT_NE(text.find("LAB"), std::string::npos);
    EXPECT_NE(text.find("ANALOGTIME"), std::string::npos) << text.substr(0, 400);
}

TEST_F(FormatSettingsOnLibrary, AnImportedSkeletonBoundToNodes5And6IsTheHierarchyOfTheBvhExport)
{
    BVHSettings& bvh = *frame->GetBVHSettingsDialog(true);
    TavorinStudio::ShowOnTop(&bvh);
    {
        // The prepared answer is valid for this block only, so it serves the one file chooser that
        // the button opens. The offer is declared first and thus outlives the answers that hold
        // its address.
        FileChooserOffer offer;
        ModalAnswers answers;
        answers.Expect(FileChooserAnswer(SourcePath("/tests/wx/files/data/hips-chest.bvh"), &offer));
        PressButton(&bvh, "bvh_settings_load");
    }
    auto* tree = dynamic_cast<wxTreeCtrl*>(bvh.FindWindow("bvh_settings_tree"));
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId hips = tree->GetRootItem();
    ASSERT_EQ(tree->GetItemText(hips), "Hips");
    wxTreeItemIdValue cookie;
    const wxTreeItemId chest = tree->GetFirstChild(hips, cookie);
    ASSERT_EQ(tree->GetItemText(chest), "Chest");
    // The ID field writes to the selected joint, so each joint has to be selected before its
    // number is typed.
    tree->SelectItem(hips);
    TypeText(&bvh, "bvh_settings_nodeid", "5");
    tree->SelectItem(chest);
    TypeText(&bvh, "bvh_settings_nodeid", "6");
    // Frames from the first sample on, so that the file has motion to read.
    TypeText(&bvh, "bvh_settings_calibration_end", "0");
    // An empty info bar means the dialog had no complaint about the two IDs.
    ASSERT_TRUE(bvh.InfoBar().GetText().empty()) << bvh.InfoBar().GetText();
    PressButton(&bvh, "bvh_settings_apply");
    const std::vector<tavorin::BVHJoint>& applied = settings.bvhSettings.joints;
    // Two bones give three entries: the last one hangs below the chest and is no bone, as the list
    // expected from Blender ends with Chest.
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0].nodeID, 5u);
    EXPECT_EQ(applied[1].nodeID, 6u);
    // Binding a joint also renumbers the link of its child: with Hips at 5 the chest names 5 as
    // parent, and with Chest at 6 the last entry names 6.
    EXPECT_EQ(applied[1].parentID, 5u);
    EXPECT_EQ(applied[2].parentID, 6u);

    Export({"nodes.tvlog"}, "BVH");
    const fs::path output = Path("nodes.bvh");
    ASSERT_TRUE(fs::exists(output));
    const std::string text = Text(output);
    EXPECT_NE(text.find("\nMOTION\n"), std::string::npos) << text.substr(0, 600);

    // The reader numbers nodes in file order, so the nesting shows in the parent IDs.
    const bvhimport::Skeleton readBack = bvhimport::ReadSkeletonFile(output.string());
    const bvhimport::Skeleton imported = bvhimport::ReadSkeletonFile(SourcePath("/tests/wx/files/data/hips-chest.bvh"));
    // Equal sizes are asserted because the loop indexes both lists with one counter.
    ASSERT_EQ(readBack.joints.size(), imported.joints.size()) << text.substr(0, 600);
    for (std::size_t i = 0; i < imported.joints.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readBack.joints[i].depth, imported.joints[i].depth);
        // Names, numbering, parents, child indexes and offsets; the root's
        // position comes from the first frame, which the export writes anew.
        tavorin::BVHJoint written = readBack.joints[i].joint;
        tavorin::BVHJoint original = imported.joints[i].joint;
        written.SetPosition(0, 0, 0);
        original.SetPosition(0, 0, 0);
        EXPECT_EQ(written.ToString(), original.ToString());
    }
    // The reader understood the exported file to its end, with no word left over.
    EXPECT_TRUE(readBack.unhandledTokens.empty());

    // And an outside program takes the same bones.
    if (tavorin::test::RunProgram({"blender", "--version"}).exitCode != 0) {
        // All checks that need no Blender have run by now, and a failure among them still fails
        // the test.
        GTEST_SKIP() << "blender is not installed (scripts/install-deps.sh installs it)";
    }
    // Blender runs without a window and with its factory settings, so the user's own setup has no
    // influence. What follows the double dash goes to the script.
    const tavorin::test::ProgramResult blender =
        tavorin::test::RunProgram({"blender", "-b", "--factory-startup", "--python",
                                   SourcePath("/tests/consumers/bvh_blender.py"), "--", output.string()});
    ASSERT_EQ(blender.exitCode, 0) << blender.output;
    // The reader prints one JSON line.
    EXPECT_NE(blender.output.find("\"bones\": [\"Hips\", \"Chest\"]"), std::string::npos) << blender.output;
}

// The editor stores its default skeleton when first shown; an export
// before that moves the same skeleton.
TEST_F(FormatSettingsOnLibrary, ABvhExportBeforeTheEditorWasShownMovesTheDefaultSkeleton)
{
    // Nothing in SetUp opens the BVH editor, and this test must not either, since showing it would
    // store the skeleton.
    ASSERT_TRUE(settings.bvhSettings.joints.empty());
    // Written straight into the settings, because the dialog with the field has to stay unopened
    // here.
    settings.bvhSettings.initialPositionTime = 0;
    Export({"nodes.tvlog"}, "BVH");
    const fs::path output = Path("nodes.bvh");
    ASSERT_TRUE(fs::exists(output));
    const bvhimport::Skeleton readBack = bvhimport::ReadSkeletonFile(output.string());
    std::vector<std::wstring> names;
    for (const bvhimport::ReadJoint& read : readBack.joints) {
        names.push_back(read.joint.name);
    }
    std::vector<std::wstring> expected;
    for (const tavorin::BVHJoint& joint : BVHSettings::DefaultSkeleton()) {
        expected.push_back(joint.name);
    }
    // The file lists joints in the order of its nesting, which need not be the order of the
    // default list, so both are sorted and only the names are compared.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    const std::string text = Text(output);
    // The line break makes this match a count of exactly zero. A file with no such line would pass
    // too, so the next check asks for the line itself.
    EXPECT_EQ(text.find("Frames: 0\n"), std::string::npos) << text.substr(0, 900);
    EXPECT_NE(text.find("Frames: "), std::string::npos);
    EXPECT_EQ(LinesWith("finished.").size(), 1u);
    EXPECT_TRUE(LinesWith("failed").empty());
}

// A skeleton without a root joint moves nothing: no file, and the job says
// it failed, in the log and in its row, whole when the pointer is on it.
TEST_F(FormatSettingsOnLibrary, ABvhSkeletonWithoutJointsFailsTheJobWithoutAFile)
{
    // The list is not empty, so the default skeleton does not step in as it does in the test
    // above.
    settings.bvhSettings.joints = {tavorin::BVHJoint(L"Orphan", 6, 9, 0)};
    Export({"nodes.tvlog"}, "BVH");
    EXPECT_FALSE(fs::exists(Path("nodes.bvh")));
    const wxString reason = "Error: the BVH skeleton has no joints; no file was written.";
    const auto failed = LinesWith("Exporting 'nodes.tvlog' failed: ");
    ASSERT_EQ(failed.size(), 1u);
    // Compared whole with its level, so the line has to be an error and to end with the reason.
    EXPECT_EQ(failed[0], std::make_pair(LOGLEVEL_ERROR, "Exporting 'nodes.tvlog' failed: " + reason));
    EXPECT_TRUE(LinesWith("finished").empty());

    wxListCtrl& list = *dynamic_cast<wxListCtrl*>(dialog->FindWindow("import_conv_list"));
    ASSERT_EQ(list.GetItemCount(), 1);
    // The row shows the bare reason, without the job's name that leads the log line.
    EXPECT_EQ(list.GetItemText(0, ConvertDialog::kStatusColumn), reason);
    EXPECT_EQ(PointAtFirstRow(list)->GetToolTipText(), reason);
}

}  // namespace
}  // namespace studio::test
