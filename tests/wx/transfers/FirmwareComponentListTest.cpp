// The firmware dialog's component list: rows and default check marks from
// the reported component table, the remembered choice, the components of a
// reprogramming request, and the rows' check boxes in either user mode.
#include <gtest/gtest.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/transfers/FirmwareDialogFixture.h"

namespace studio::test {
namespace {

// Feeds the firmware dialog tab-separated component tables and checks how they turn into rows,
// check marks and requests. A table reaches the record of node 5 either directly, followed by
// FillList, or as progress reports of the library. The tests then read the rows from the list
// control, the remembered choices from the record and the outgoing requests from the scripted
// library. Filling carries a remembered choice from record to list, and a click carries it back.
// After a change of user mode or busy flag, UpdateControlsState has to run before the enabled
// state of the rows is read.
constexpr int kComponentListExpert = 2;
constexpr int kDataNameColumnOfList = 8;

// One component line: index, device name, PCA, version, file name, PCA,
// version, data name.
wxString FirmwareComponentLine(const wxString& index, const wxString& deviceName, const wxString& devicePca,
                       const wxString& deviceVersion, const wxString& fileName, const wxString& filePca,
                       const wxString& fileVersion, const wxString& dataName = "")
{
    // Empty fields keep their tabs, so each line has seven of them and one without a data name
    // ends in a tab.
    return index + "\t" + deviceName + "\t" + devicePca + "\t" + deviceVersion + "\t" + fileName + "\t" + filePca +
           "\t" + fileVersion + "\t" + dataName;
}

// The names differ, main against mainX, so this row starts unchecked unless it is the only line of
// the table.
const wxString kFirmwareMainLine = FirmwareComponentLine("0", "main", "", "1.0.0", "mainX", "", "1.1.0");
// Same name on both sides and 2.0 against 2.1: a row that starts checked.
const wxString kFirmwareSensorLine = FirmwareComponentLine("1", "sensor", "", "2.0", "sensor", "", "2.1");

class FirmwareComponentList : public FirmwareDialogTest {
protected:
    wxCheckedListCtrl& List() { return *Dialog().GetComponentList(); }

    // Node 5 selected with the table filled in as the library reports it.
    FirmwareDeviceInfo& Filled(const wxString& table, int userMode = kComponentListExpert)
    {
        Dialog();
        frame->SetUserMode(userMode);
        FirmwareDeviceInfo& record = Node5();
        record.targetInfo = table;
        // FillList creates the rows from targetInfo, and UpdateControlsState then decides which of
        // them can be chosen, so it runs second.
        dialog->FillList(record);
        dialog->UpdateControlsState();
        return record;
    }

    // The item data of a row is its component index. The cast to a signed long lets a row without
    // an index read back as -1.
    std::vector<long> RowData()
    {
        std::vector<long> data;
        for (long row = 0; row < List().GetItemCount(); ++row) {
            data.push_back(static_cast<long>(List().GetItemData(row)));
        }
        return data;
    }
    std::vector<bool> Checked()
    {
        std::vector<bool> checked;
        for (long row = 0; row < List().GetItemCount(); ++row) {
            checked.push_back(List().IsChecked(row));
        }
        return checked;
    }
    std::vector<bool> Enabled()
    {
        std::vector<bool> enabled;
        for (long row = 0; row < List().GetItemCount(); ++row) {
            enabled.push_back(List().IsEnabled(row));
        }
        return enabled;
    }
};

struct FirmwareDefaultCheckCase {
    const char* name;
    std::vector<wxString> lines;
    // Component indexes in the order shown, which is ascending and not the order of the lines.
    std::vector<long> rows;
    // Runs parallel to rows: one mark for each index there.
    std::vector<bool> checked;
};

class FirmwareDefaultChecks : public FirmwareComponentList, public testing::WithParamInterface<FirmwareDefaultCheckCase> {};

TEST_P(FirmwareDefaultChecks, FollowNamesVersionsBoardsAndDataNames)
{
    const FirmwareDefaultCheckCase& c = GetParam();
    // The '\0' turns off the escaping of wxJoin, so the lines reach the dialog unchanged between
    // their line breaks.
    Filled(wxJoin(wxArrayString(c.lines.size(), c.lines.data()), '\n', '\0'));
    EXPECT_EQ(RowData(), c.rows);
    EXPECT_EQ(Checked(), c.checked);
}

// A row starts checked when names and boards match and the versions are known. A data name checks
// it even if the boards differ, 1234 against 1235, and a table of one line checks its row even if
// the names differ. An empty line is skipped, while a line with only seven fields ends the
// reading, so the main line after it gives no row. The index "x" reads as 0, and a missing index
// gives -1, which sorts first.
INSTANTIATE_TEST_SUITE_P(
    FirmwareDialog, FirmwareDefaultChecks,
    testing::Values(
        FirmwareDefaultCheckCase{"one_line_names_differ", {kFirmwareMainLine}, {0}, {true}},
        FirmwareDefaultCheckCase{"names_differ", {kFirmwareMainLine, kFirmwareSensorLine}, {0, 1}, {false, true}},
        FirmwareDefaultCheckCase{"boards_differ",
                         {FirmwareComponentLine("2", "sub", "1234", "1.0", "sub", "1235", "1.1"), kFirmwareSensorLine},
                         {1, 2},
                         {true, false}},
        FirmwareDefaultCheckCase{"boards_differ_data",
                         {FirmwareComponentLine("2", "sub", "1234", "1.0", "sub", "1235", "1.1", "cal"), kFirmwareSensorLine},
                         {1, 2},
                         {true, true}},
        FirmwareDefaultCheckCase{"no_index", {kFirmwareSensorLine, "", FirmwareComponentLine("", "boot", "", "", "", "", "")}, {-1, 1},
                         {false, true}},
        FirmwareDefaultCheckCase{"not_a_number", {FirmwareComponentLine("x", "a", "", "1", "a", "", "2")}, {0}, {true}},
        FirmwareDefaultCheckCase{"short_line_stops", {kFirmwareSensorLine, "0\tmain\t\t1.0\tmain\t\t1.1", kFirmwareMainLine}, {1}, {true}},
        FirmwareDefaultCheckCase{"versions_unknown", {FirmwareComponentLine("3", "a", "", "", "a", "", "2"), kFirmwareSensorLine},
                         {1, 3},
                         {true, false}}),
    [](const testing::TestParamInfo<FirmwareDefaultCheckCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareComponentList, RowsWithoutIndexAreNeverChoosable)
{
    FirmwareDeviceInfo& record = Filled(kFirmwareSensorLine + "\n" + FirmwareComponentLine("", "boot", "", "", "", "", ""));
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, true}));
    // The second half of the pair is the remembered check mark; the first is false here and true
    // for the indexed rows in the other tests.
    EXPECT_EQ(record.components.at(-1), std::make_pair(false, false));
}

TEST_F(FirmwareComponentList, BoardNumbersShowInHexadecimal)
{
    // 1234 is 0x4d2, padded to six digits. The file's number has leading blanks and a trailing
    // letter, which are ignored, and 4294967297 is 2^32 + 1, which wraps to 1 in 32 bits.
    Filled(FirmwareComponentLine("2", "sub", "1234", "1.0", "sub", "  4294967297x", "1.1") + "\n" + kFirmwareSensorLine);
    EXPECT_EQ(ColumnTexts(List(), 6), (std::vector<wxString>{"", "0x0004d2"}));
    EXPECT_EQ(ColumnTexts(List(), 7), (std::vector<wxString>{"", "0x000001"}));
    EXPECT_EQ(ColumnTexts(List(), 1), (std::vector<wxString>{"1", "2"}));
    EXPECT_EQ(ColumnTexts(List(), 3), (std::vector<wxString>{"sensor", "sub"}));
    EXPECT_EQ(ColumnTexts(List(), 5), (std::vector<wxString>{"2.1", "1.1"}));
}

TEST_F(FirmwareComponentList, TheDataNameColumnShowsOnlyWithADataName)
{
    FirmwareDeviceInfo& record = Filled(kFirmwareMainLine);
    EXPECT_EQ(List().GetColumnWidth(kDataNameColumnOfList), 0);
    // The main line ends in the tab before its empty data name, so appending "cal" fills just that
    // field.
    record.targetInfo = kFirmwareMainLine + "cal";
    dialog->FillList(record);
    EXPECT_GT(List().GetColumnWidth(kDataNameColumnOfList), 0);
    EXPECT_EQ(ColumnTexts(List(), kDataNameColumnOfList), (std::vector<wxString>{"cal"}));
}

TEST_F(FirmwareComponentList, ARememberedChoiceWinsOverTheDefault)
{
    FirmwareDeviceInfo& record = Filled(kFirmwareMainLine + "\n" + kFirmwareSensorLine);
    EXPECT_EQ(record.components.at(1), std::make_pair(true, true));
    // Both marks are turned against the default of false for index 0 and true for index 1; a
    // second fill that worked out the defaults again would undo them.
    record.components[1].second = false;
    record.components[0].second = true;
    dialog->FillList(record);
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false}));
}

TEST_F(FirmwareComponentList, OnlyCheckedAndRememberedRowsAreProgrammed)
{
    wxString table;
    // Out of order on purpose, with one line lacking an index; the data name has the indexed rows
    // start checked although their versions are empty.
    for (const char* index : {"3", "", "1", "0"}) {
        table += FirmwareComponentLine(index, "c", "", "", "c", "", "", "data") + "\n";
    }
    FirmwareDeviceInfo& record = Filled(table);
    ASSERT_EQ(RowData(), (std::vector<long>{-1, 0, 1, 3}));
    // Row 0 holds index -1. Even when checked it must not reach the request, whose indexes are
    // unsigned.
    List().Check(0, true);
    EXPECT_EQ(dialog->GetIndexesFromList(record), (std::vector<unsigned>{0, 1, 3}));
    List().Check(1, false);
    // Row 3 stays checked in the list, but without its entry in the record index 3 is left out.
    // Index 0 has just been unchecked, so only 1 remains.
    record.components.erase(3);
    EXPECT_EQ(dialog->GetIndexesFromList(record), (std::vector<unsigned>{1}));
}

TEST_F(FirmwareComponentList, AClickRemembersTheChoiceAndValidatesAgain)
{
    FirmwareDeviceInfo& record = Filled(kFirmwareSensorLine + "\n" + FirmwareComponentLine("3", "c", "", "1", "c", "", "2"));
    ASSERT_EQ(RowData(), (std::vector<long>{1, 3}));
    ASSERT_TRUE(List().IsChecked(1));
    ClickCheckBox(&List(), 1);
    // Filling the list sent nothing, so the single request comes from the click.
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_EQ(library->firmwareRequests[0].operation, "FirmwareValidate");
    EXPECT_EQ(library->firmwareRequests[0].node, 5U);
    EXPECT_EQ(record.components.at(3), std::make_pair(true, false));
}

TEST_F(FirmwareComponentList, RowsAreChoosableOnlyByAnExpertAndWhileNotBusy)
{
    const wxString table = kFirmwareSensorLine + "\n" + FirmwareComponentLine("4", "", "", "", "new", "", "1.0", "");
    // User mode 0 locks the rows, whatever the table says.
    FirmwareDeviceInfo& record = Filled(table, 0);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false}));
    frame->SetUserMode(kComponentListExpert);
    dialog->UpdateControlsState();
    // Index 4 has nothing on the device: never remembered, never choosable.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false}));
    record.busy = true;
    dialog->UpdateControlsState();
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false}));
}

// ---- Reprogramming requests with the chosen components ----

class FirmwareChosenComponents : public FirmwareComponentList {
protected:
    // Node 5 after a passed validation of a file, its table reported.
    FirmwareDeviceInfo& Validated(const wxString& table, int userMode)
    {
        // The record's path is set to the same file below, so settings and record agree when
        // Reprogram is pressed.
        settings.fwuFile = "/tmp/a.fwu";
        FirmwareDeviceInfo& record = Filled(wxEmptyString, userMode);
        record.fwuPath = settings.fwuFile;
        Validation(table);
        return record;
    }
    // The reports of one passing validation run.
    void Validation(const wxString& table)
    {
        // The table arrives as item 12, before the closing "OK" of item 13, so the run ends with
        // the components already known.
        Report(0, "Validating...");
        Report(12, table);
        Report(13, "OK");
    }
    void Reprogram() { PressButton(dialog, "firmware_reprogram_button"); }
};

TEST_F(FirmwareChosenComponents, TheCheckedRowsAreProgrammed)
{
    FirmwareDeviceInfo& record =
        Validated(FirmwareComponentLine("0", "main", "", "1.0", "main", "", "1.1") + "\n" + kFirmwareSensorLine, kComponentListExpert);
    Reprogram();
    ASSERT_EQ(Requests().size(), 1U);
    const FirmwareRequest& request = library->firmwareRequests[0];
    EXPECT_EQ(request.operation, "FirmwareReprogram");
    EXPECT_EQ(request.port, kNode5Port.ToStdWstring());
    EXPECT_EQ(request.node, 5U);
    EXPECT_EQ(request.settings.components, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(request.settings.firmwareFile, L"/tmp/a.fwu");
    EXPECT_TRUE(record.busy);
}

TEST_F(FirmwareChosenComponents, NothingChosenSendsNothing)
{
    const wxString table = FirmwareComponentLine("0", "main", "", "1.0", "main", "", "1.1") + "\n" + kFirmwareSensorLine;
    FirmwareDeviceInfo& record = Validated(table, kComponentListExpert);
    // Each click unchecks a row and asks for a validation, which is answered before the next
    // click. The repeated table does not check the row again, because the choice is remembered.
    for (const long row : {0, 1}) {
        ClickCheckBox(&List(), row);
        Pump();
        Validation(table);
    }
    EXPECT_EQ(Requests().size(), 2U);
    // Drops the two validation requests, so that the check after the press sees only what
    // Reprogram sends.
    Requests().clear();
    MessageCapture messages;
    Reprogram();
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(record.busy);
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].text, "No component is selected for programming; nothing was sent to the device.");
}

TEST_F(FirmwareChosenComponents, ADefaultThatChecksNothingIsRefusedToo)
{
    // Boards 17 and 18 differ in both lines, so neither row starts checked, and the rule for a
    // single line does not apply. In user mode 0 the user cannot check one either.
    const wxString table = FirmwareComponentLine("0", "main", "17", "1.0", "main", "18", "1.1") + "\n" +
                           FirmwareComponentLine("1", "sensor", "17", "2.0", "sensor", "18", "2.1");
    Validated(table, 0);
    MessageCapture messages;
    Reprogram();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(messages.shown.size(), 1U);
}

TEST_F(FirmwareChosenComponents, ADeviceReportingNoComponentsGetsTheWholeFile)
{
    const wxString table =
        FirmwareComponentLine("0", "", "", "", "main", "", "1.1") + "\n" + FirmwareComponentLine("1", "", "", "", "sensor", "", "2.1");
    FirmwareDeviceInfo& record = Validated(table, kComponentListExpert);
    // With no device side in any line nothing is remembered. The empty component list is then sent
    // and stands for the whole file, unlike the empty choice of an expert, which is refused.
    EXPECT_TRUE(record.components.empty());
    Reprogram();
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_TRUE(library->firmwareRequests[0].settings.components.empty());
}

}  // namespace
}  // namespace studio::test
