/*
 * Drives the status log pane inside a scripted main frame and checks how it lists, copies, sorts,
 * scrolls and clears its lines. Lines enter through the frame's AddLog and are read back from the
 * pane's rows, the clipboard or the frame's own log lines. A scripted clock gives the rows known
 * times, and events are pumped wherever the pane does its work later. A test that wants another
 * sort order from the start sets it before the frame is made, and the scroll tests show the pane
 * first, as they depend on its page size.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "support/TempDir.h"
#include "wx/controls/ListWidgetFixture.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::ClickColumn;
using studio::test::ClipboardText;
using studio::test::ColumnTexts;
using studio::test::PumpUntil;
using studio::test::RowImage;

class LogPane : public studio::test::ScriptedMainFrame {
protected:
    StatusListCtrl* MakePane()
    {
        MakeFrame();
        pane = frame->GetStatusList();
        // EXPECT and not ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    void ShowPane()
    {
        frame->SetSize(wxSize(1000, 800));
        frame->ShowGUI();
        ASSERT_TRUE(PumpUntil([this] { return pane->IsShownOnScreen(); }, std::chrono::seconds(30)));
        Pump();
        // The scroll tests step up to two rows above the last page, so a page must hold at least
        // three. A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_GT(pane->GetCountPerPage(), 2);
    }
    // One line a second from 10:00:01 on, through the frame's log.
    void Log(LogLevels level, const wxString& text)
    {
        frame->AddLog(level, text);
        // The clock moves after the line is added, so the first line carries the starting time and
        // the second is one second later.
        clock->SetSeconds(clock->Seconds() + 1);
        Pump();
    }
    // Finds the entry in the context menu by its label and sends its menu event straight to the
    // pane, so no popup has to open.
    void Command(const wxString& label)
    {
        const int id = pane->GetContextMenu()->FindItem(label);
        ASSERT_NE(id, wxNOT_FOUND) << label;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(pane);
        pane->ProcessWindowEvent(event);
    }
    static void PutOnClipboard(const wxString& text)
    {
        ASSERT_TRUE(wxTheClipboard->Open());
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
    std::vector<wxUIntPtr> RowData() const
    {
        std::vector<wxUIntPtr> data;
        for (long row = 0; row < pane->GetItemCount(); ++row) {
            data.push_back(pane->GetItemData(row));
        }
        return data;
    }
    std::vector<int> Widths() const
    {
        return {pane->GetColumnWidth(0), pane->GetColumnWidth(1), pane->GetColumnWidth(2)};
    }

    StatusListCtrl* pane = nullptr;
};

TEST_F(LogPane, CopiesTheTimeAndTheMessageOfEachRow)
{
    MakePane();
    Log(LOGLEVEL_INFO, "a");
    Log(LOGLEVEL_OK, "b");
    const wxString both = "10:00:01\ta\n10:00:02\tb\n";
    // True copies every row and false only the selected ones. Each row gives its time, a tab, its
    // message and a newline; the image column is left out.
    EXPECT_EQ(pane->GetSelectedLog(true), both);
    EXPECT_EQ(pane->GetSelectedLog(false), "");
    // Seeded so that the next check shows a copy with nothing selected replacing the old text, not
    // leaving it there.
    PutOnClipboard("left over");
    Command("Copy selected line(s)");
    EXPECT_EQ(ClipboardText(), "");
    Command("Copy all lines");
    EXPECT_EQ(ClipboardText(), both);
    pane->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Command("Copy selected line(s)");
    EXPECT_EQ(ClipboardText(), "10:00:02\tb\n");
    // The frame's log reads the pane's rows.
    const std::vector<std::pair<LogLevels, wxString>> lines{{LOGLEVEL_INFO, "a"}, {LOGLEVEL_OK, "b"}};
    EXPECT_EQ(frame->GetLogLines(), lines);
}

// The five levels are logged in the order of their images, so row 0 has image 0 and row 4 has
// image 4. Item data counts insertions from 1, which gives 1 to 5 here.
TEST_F(LogPane, RowsCarryTheLevelImageAndTheInsertionNumberUntilCleared)
{
    MakePane();
    for (const LogLevels level : {LOGLEVEL_ERROR, LOGLEVEL_WARNING, LOGLEVEL_OK, LOGLEVEL_INFO, LOGLEVEL_DEBUG}) {
        Log(level, wxString::Format("level %d", static_cast<int>(level)));
    }
    std::vector<int> images;
    for (long row = 0; row < pane->GetItemCount(); ++row) {
        images.push_back(RowImage(*pane, row));
    }
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(RowData(), (std::vector<wxUIntPtr>{1, 2, 3, 4, 5}));

    Command("Clear log");
    EXPECT_EQ(pane->GetItemCount(), 5);  // deferred
    Pump();
    EXPECT_EQ(pane->GetItemCount(), 0);
    // After clearing, the count starts again: this row gets number 1, not 6.
    Log(LOGLEVEL_INFO, "again");
    EXPECT_EQ(RowData(), (std::vector<wxUIntPtr>{1}));
}

TEST_F(LogPane, MessagesAreShownVerbatim)
{
    MakePane();
    // Taken as a format string, this text would ask for arguments that nobody passed.
    Log(LOGLEVEL_INFO, "%s%n %x");
    EXPECT_EQ(pane->GetItemText(0, 2), "%s%n %x");
}

TEST_F(LogPane, NewestFirstLandsAtTheTopAndAViewAtTheTopStays)
{
    // Set before MakePane, so that the pane is built with newest first already in force.
    settings.statuslogSortASC = false;
    MakePane();
    ShowPane();
    const int lines = pane->GetCountPerPage() * 3;
    for (int line = 0; line < lines; ++line) {
        Log(LOGLEVEL_INFO, wxString::Format("line %d", line));
    }
    EXPECT_EQ(pane->GetItemText(0, 2), wxString::Format("line %d", lines - 1));
    EXPECT_EQ(pane->GetItemData(0), static_cast<wxUIntPtr>(lines));
    pane->EnsureVisible(0);
    Pump();
    ASSERT_EQ(pane->GetTopItem(), 0);
    Log(LOGLEVEL_INFO, "newest");
    EXPECT_EQ(pane->GetItemText(0, 2), "newest");
    // The new line went in above the old top row, yet the view still starts at row 0 and so shows
    // it.
    EXPECT_EQ(pane->GetTopItem(), 0);
    EXPECT_EQ(pane->GetSortIndicator(), 1);
    EXPECT_FALSE(pane->IsAscendingSortIndicator());
}

TEST_F(LogPane, TheViewFollowsNewLinesOnlyNearTheBottom)
{
    MakePane();
    ShowPane();
    const long perPage = pane->GetCountPerPage();
    for (long line = 0; line < perPage * 3; ++line) {
        Log(LOGLEVEL_INFO, "line");
    }
    // Counts afresh at each call, because every logged line moves the bottom-most position down by
    // one.
    const auto count = [this] { return static_cast<long>(pane->GetItemCount()); };
    // The last full page starts at count minus page size: 30 rows with 10 to a page put row 20 on
    // top.
    EXPECT_EQ(pane->GetTopItem(), count() - perPage);

    // One row above the bottom-most position still follows.
    pane->EnsureVisible(count() - perPage - 1);
    Pump();
    // The wanted row lies above the view, so EnsureVisible scrolls up just far enough to make it
    // the top one. With 30 rows and 10 to a page that is row 19; the next line makes 31 rows and
    // moves the top to 21.
    ASSERT_EQ(pane->GetTopItem(), count() - perPage - 1);
    Log(LOGLEVEL_INFO, "followed");
    EXPECT_EQ(pane->GetTopItem(), count() - perPage);

    // Two rows above it stays.
    pane->EnsureVisible(count() - perPage - 2);
    Pump();
    const long kept = pane->GetTopItem();
    ASSERT_EQ(kept, count() - perPage - 2);
    Log(LOGLEVEL_INFO, "not followed");
    EXPECT_EQ(pane->GetTopItem(), kept);
}

TEST_F(LogPane, ColumnsAreFittedForTheFirstLineAndOnClearingOnly)
{
    MakePane();
    Log(LOGLEVEL_INFO, "short");
    const std::vector<int> fitted = Widths();
    // Far wider than the first message, so a second fitting would show up in the widths.
    Log(LOGLEVEL_INFO, wxString('x', 300));
    EXPECT_EQ(Widths(), fitted);

    pane->DeleteAllItems();
    // With no rows left, this fits the column to its header, the width that emptyTimeColWidth must
    // have recorded.
    pane->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
    EXPECT_EQ(StatusListCtrl::emptyTimeColWidth, pane->GetColumnWidth(1));
    EXPECT_GT(StatusListCtrl::emptyTimeColWidth, 0);
}

TEST_F(LogPane, TheTimeHeaderReversesTheOrderAndOtherHeadersDoNothing)
{
    MakePane();
    for (const char* text : {"a", "b", "c"}) {
        Log(LOGLEVEL_INFO, text);
    }
    EXPECT_EQ(pane->GetSortIndicator(), 1);
    EXPECT_TRUE(pane->IsAscendingSortIndicator());
    const std::vector<wxString> oldestFirst{"a", "b", "c"};
    // Neither the image header nor the message header may change the row order or the stored
    // setting.
    for (const int column : {0, 2}) {
        ClickColumn(pane, column);
        EXPECT_EQ(ColumnTexts(*pane, 2), oldestFirst);
        EXPECT_TRUE(settings.statuslogSortASC);
    }
    ClickColumn(pane, 1);
    EXPECT_EQ(ColumnTexts(*pane, 2), (std::vector<wxString>{"c", "b", "a"}));
    EXPECT_FALSE(settings.statuslogSortASC);
    EXPECT_FALSE(pane->IsAscendingSortIndicator());
    // In the reversed order a new line must go in at the top, not at the end.
    Log(LOGLEVEL_INFO, "d");
    EXPECT_EQ(pane->GetItemText(0, 2), "d");
    // The second click brings back oldest first, and "d", logged while the order was reversed,
    // takes its place at the end.
    ClickColumn(pane, 1);
    EXPECT_EQ(ColumnTexts(*pane, 2), (std::vector<wxString>{"a", "b", "c", "d"}));
    EXPECT_TRUE(settings.statuslogSortASC);
    EXPECT_TRUE(pane->IsAscendingSortIndicator());
}

TEST_F(LogPane, ScreenshotOfAllFiveLevels)
{
    const studio::test::PortableResources resources;
    MakePane();
    ShowPane();
    const char* const texts[] = {"Unable to open the port", "A node reports a low battery", "Configuration stored",
                                 "Node 7: firmware 3.8.1", "Frame of 64 bytes"};
    // The loop index serves as both the level and the index into texts, so the texts must stay in
    // the order of the level values 0 to 4.
    for (int level = 0; level < 5; ++level) {
        Log(static_cast<LogLevels>(level), texts[level]);
    }
    ASSERT_TRUE(studio::test::WaitForPaint(pane));
    const wxString path = studio::test::SaveScreenshot(frame, "log_pane_levels");
    EXPECT_TRUE(wxFileExists(path));
    frame->Destroy();
    // Destroy only schedules the deletion, which Pump then carries out; the pointer is cleared so
    // that nothing uses the frame afterwards.
    frame = nullptr;
    Pump();
}

}  // namespace
