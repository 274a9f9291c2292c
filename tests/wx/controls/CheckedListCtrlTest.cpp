/*
 * Drives wxCheckedListCtrl in a real window and checks its boxes, clicks, header box, node data
 * and sorting. The CheckedList fixture builds a list with a check column and a text column and
 * notes the toggle events that reach its handlers. Tests change the list by calls or by clicks,
 * let queued events run where delivery matters, and read back state bits and image numbers. A row
 * shows image 0 unchecked or 1 checked, the header also 2 for some checked, and the disabled forms
 * are 3 higher.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <wx/listctrl.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/controls/ListWidgetFixture.h"

namespace {

using studio::test::ClickColumn;
using studio::test::RowImage;
using studio::test::RunPending;

constexpr long kChecked = wxLIST_STATE_CHECKED;
constexpr long kEnabled = wxLIST_STATE_ENABLED;

TEST(NodeOrder, GatewaysFirstThenNodeIDsAndDescendingReverses)
{
    // Bit 31 marks a gateway and the node ID starts at bit 16. Gateway 9 still sorts before node
    // 3, so the mark outweighs the ID.
    const wxIntPtr gateway = 0x80000000 | (9 << 16);
    const wxIntPtr node3 = 3 << 16;
    const wxIntPtr node7 = 7 << 16;
    struct Case {
        wxIntPtr first;
        wxIntPtr second;
        int ascending;
        int descending;
    };
    // In the last case the values differ only in the low 16 bits, which hold the addressing ID;
    // they play no part in the order, so the result is 0.
    const Case cases[] = {
        {gateway, node3, -1, 1}, {node3, gateway, 1, -1}, {node3, node7, -1, 1},
        {node7, node3, 1, -1},   {node7, node7, 0, 0},    {gateway | 5, gateway, 0, 0},
    };
    for (const Case& c : cases) {
        // The third argument chooses the direction: 1 is ascending, 0 is descending.
        EXPECT_EQ(NodeIDCompareFunction(c.first, c.second, 1), c.ascending) << c.first << " " << c.second;
        EXPECT_EQ(NodeIDCompareFunction(c.first, c.second, 0), c.descending) << c.first << " " << c.second;
    }
}

// Toggle events as the handlers bound to the list receive them.
struct Toggle {
    wxEventType type;
    long row;
    bool checkedWhenDelivered;
};

class CheckedList : public studio::test::WidgetFrame {
protected:
    void SetUp() override
    {
        WidgetFrame::SetUp();
        // A skip in the base class only leaves the base SetUp, so this one has to stop by itself
        // before it uses the frame.
        if (IsSkipped()) {
            return;
        }
        // The frame is the parent and destroys the list with itself, so the fixture never deletes
        // it.
        list = new wxCheckedListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxLC_REPORT | wxLC_SINGLE_SEL | wxCLIP_CHILDREN);
        ASSERT_EQ(list->InsertCheckColumn(0, ""), 0);
        ASSERT_EQ(list->InsertColumn(1, "Node", wxLIST_FORMAT_LEFT, 200), 1);
        // The checked state is asked when the event arrives, which shows whether the list had
        // already changed by then. The two label edit events stand for a box being checked (begin)
        // and unchecked (end).
        const auto note = [this](wxListEvent& event) {
            toggles.push_back({event.GetEventType(), event.GetIndex(), list->IsChecked(event.GetIndex())});
        };
        list->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, note);
        list->Bind(wxEVT_LIST_END_LABEL_EDIT, note);
    }
    void AddRows(int count)
    {
        for (int row = 0; row < count; ++row) {
            list->InsertItem(list->GetItemCount(), "");
            // The text goes to the row with the loop's number, so the helper is meant for a list
            // that is still empty.
            list->SetItem(row, 1, wxString::Format("row %d", row));
        }
    }
    int HeaderImage() const
    {
        wxListItem column;
        column.SetMask(wxLIST_MASK_IMAGE);
        // -2 marks a failed query and cannot be mistaken for an image number or for the -1 that
        // means no image.
        return list->GetColumn(0, column) ? column.GetImage() : -2;
    }
    std::vector<int> RowImages() const
    {
        std::vector<int> images;
        for (long row = 0; row < list->GetItemCount(); ++row) {
            images.push_back(RowImage(*list, row));
        }
        return images;
    }
    wxPoint BoxCentre(long row) const
    {
        wxRect box;
        list->GetSubItemRect(row, 0, box, wxLIST_RECT_ICON);
        return box.GetPosition() + wxPoint(box.width / 2, box.height / 2);
    }
    wxPoint TextPoint(long row) const
    {
        wxRect cell;
        list->GetSubItemRect(row, 1, cell, wxLIST_RECT_LABEL);
        // Ten pixels into the second column, well away from the box.
        return cell.GetPosition() + wxPoint(10, cell.height / 2);
    }
    // The click as the list control hands it on: in the rows' area.
    void SendLeftDown(wxPoint point)
    {
        // Row rectangles are measured from the top of the control, header included. Taking off the
        // y of the top visible row gives the position within the rows' area.
        wxRect first;
        list->GetItemRect(list->GetTopItem(), first);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(list);
        down.SetId(list->GetId());
        down.m_x = point.x;
        down.m_y = point.y - first.y;
        down.m_leftDown = true;
        // ProcessEvent runs the handlers before it returns, so a test can look at the state
        // between the click and the delivery of queued events.
        list->GetEventHandler()->ProcessEvent(down);
    }
    // Searches from before the first row; the result is -1 if nothing is selected.
    long Selected() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

    wxCheckedListCtrl* list = nullptr;
    std::vector<Toggle> toggles;
};

TEST_F(CheckedList, NodeDataPacksTheAddressingIDTheNodeIDAndTheGatewayBit)
{
    AddRows(1);
    list->SetNodeData(0, 300, 7, true);
    // The value splits into bit 31 for the gateway, 7 in the bits from 16 up, and 0x012C, which is
    // 300, in the low 16 bits.
    EXPECT_EQ(list->GetItemData(0), 0x8007012Cu);
    EXPECT_EQ(list->GetNodeID(0), 300u);
}

TEST_F(CheckedList, SortColumnSortsGatewaysFirstWithTheArrowAndDescendingIsTheReverse)
{
    AddRows(4);
    // Gateways 2 and 1, nodes 7 and 3. GetNodeID gives back the addressing ID, here 100 plus the
    // node ID, so the order can be read from it.
    const std::pair<unsigned, bool> nodes[] = {{2, true}, {7, false}, {3, false}, {1, true}};
    for (long row = 0; row < 4; ++row) {
        list->SetNodeData(row, 100 + nodes[row].first, nodes[row].first, nodes[row].second);
    }
    list->SetSortColumn(1);
    RunPending();
    const auto order = [this] {
        std::vector<unsigned> ids;
        for (long row = 0; row < list->GetItemCount(); ++row) {
            ids.push_back(list->GetNodeID(row));
        }
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<unsigned>{101, 102, 103, 107}));
    EXPECT_EQ(list->GetSortIndicator(), 1);
    EXPECT_TRUE(list->IsAscendingSortIndicator());
    // A click on the column that is already sorted turns the direction round, which also puts the
    // gateways last.
    ClickColumn(list, 1);
    EXPECT_EQ(order(), (std::vector<unsigned>{107, 103, 102, 101}));
    EXPECT_FALSE(list->IsAscendingSortIndicator());
}

TEST_F(CheckedList, ClicksOnTheBoxToggleAndQueueOneEventEachAfterTheClick)
{
    AddRows(3);
    ShowFrame(list);
    ClickAt(list, BoxCentre(1));
    ASSERT_TRUE(studio::test::PumpUntil([this] { return !toggles.empty(); }, std::chrono::seconds(30)));
    // The wait above ends with the first event; running what is still pending would bring a second
    // one to light before the count is checked.
    RunPending();
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_EQ(toggles[0].type, wxEVT_LIST_BEGIN_LABEL_EDIT);
    EXPECT_EQ(toggles[0].row, 1);
    EXPECT_TRUE(toggles[0].checkedWhenDelivered);
    EXPECT_EQ(RowImages(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(HeaderImage(), 2);

    // Queued, not sent: nothing arrives while the click is handled.
    SendLeftDown(BoxCentre(1));
    EXPECT_EQ(toggles.size(), 1u);
    // The box itself changes during the click; only the event about it comes later.
    EXPECT_FALSE(list->IsChecked(1));
    RunPending();
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[1].type, wxEVT_LIST_END_LABEL_EDIT);
    EXPECT_EQ(toggles[1].row, 1);
    EXPECT_FALSE(toggles[1].checkedWhenDelivered);
}

TEST_F(CheckedList, ClicksThatDoNotToggleSelectTheRow)
{
    AddRows(3);
    // Row 2 can then be clicked on its box without a toggle, which leaves only the selection to
    // change.
    list->Enable(2, false);
    ShowFrame(list);
    struct Case {
        const char* what;
        long row;
        bool onBox;
    };
    for (const Case& c : {Case{"box of a disabled row", 2, true}, Case{"text of an enabled row", 0, false}}) {
        ClickAt(list, c.onBox ? BoxCentre(c.row) : TextPoint(c.row));
        EXPECT_EQ(Selected(), c.row) << c.what;
        EXPECT_FALSE(list->IsChecked(c.row)) << c.what;
    }
    EXPECT_TRUE(toggles.empty());
    EXPECT_EQ(RowImages(), (std::vector<int>{0, 0, 3}));
}

TEST_F(CheckedList, ABoxTogglesAlsoInAScrolledList)
{
    AddRows(60);
    ShowFrame(list);
    list->EnsureVisible(59);
    RunPending();
    // Without a real scroll offset the test would prove nothing about finding the row from the
    // click position.
    ASSERT_GT(list->GetTopItem(), 0);
    ClickAt(list, BoxCentre(58));
    ASSERT_TRUE(studio::test::PumpUntil([this] { return !toggles.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(toggles[0].row, 58);
    EXPECT_TRUE(list->IsChecked(58));
}

TEST_F(CheckedList, HeaderBoxChecksAllOrNoneAndItsToggleTurnsOnEveryClick)
{
    AddRows(3);
    // none -> all -> none
    ClickColumn(list, 0);
    EXPECT_EQ(list->GetCheckedItemCount(), 3);
    EXPECT_EQ(HeaderImage(), 1);
    ClickColumn(list, 0);
    EXPECT_EQ(list->GetCheckedItemCount(), 0);
    EXPECT_EQ(HeaderImage(), 0);
    // Two clicks so far: the toggle is set again, so "some" becomes all.
    list->Check(1, true);
    EXPECT_EQ(HeaderImage(), 2);
    ClickColumn(list, 0);
    EXPECT_EQ(list->GetCheckedItemCount(), 3);
    // The third click checked all and left the toggle unset, so the next click turns "some" into
    // none.
    list->Check(0, false);
    ClickColumn(list, 0);
    EXPECT_EQ(list->GetCheckedItemCount(), 0);
    // Changes made through the header box send no toggle events for the rows.
    EXPECT_TRUE(toggles.empty());
}

TEST_F(CheckedList, HeaderBoxOnAnEmptyListAlternatesFromWhereTheToggleStands)
{
    const auto headerImagesOfThreeClicks = [this] {
        std::vector<int> images;
        for (int click = 0; click < 3; ++click) {
            ClickColumn(list, 0);
            images.push_back(HeaderImage());
        }
        return images;
    };
    // With no rows to count, the header image follows the toggle alone. It starts set, hence
    // checked, unchecked, checked.
    EXPECT_EQ(headerImagesOfThreeClicks(), (std::vector<int>{1, 0, 1}));

    // A fresh list with some rows checked: the toggle starts set.
    auto* fresh = new wxCheckedListCtrl(frame, wxID_ANY);
    fresh->InsertCheckColumn(0, "");
    for (long row = 0; row < 3; ++row) {
        fresh->InsertItem(row, "");
    }
    fresh->Check(2, true);
    ClickColumn(fresh, 0);
    EXPECT_EQ(fresh->GetCheckedItemCount(), 3);
    // Three clicks on the first list and one here: both toggles stand unset.
    list = fresh;
    list->DeleteAllItems();
    // The helper reads the list member at each call, so it now clicks the fresh list. Its toggle
    // is unset after one click, and the series starts with 0.
    EXPECT_EQ(headerImagesOfThreeClicks(), (std::vector<int>{0, 1, 0}));
}

TEST_F(CheckedList, HeaderImagesForNoneAllAndSomeAlsoWhenDisabled)
{
    AddRows(2);
    struct Case {
        bool first;
        bool second;
        int image;
    };
    for (const bool enabled : {true, false}) {
        list->EnableAll(true);
        for (const Case& c : {Case{false, false, 0}, Case{true, true, 1}, Case{true, false, 2}}) {
            // Enabled again before the boxes are set, as the case before may have left all rows
            // disabled.
            list->EnableAll(true);
            list->Check(0, c.first);
            list->Check(1, c.second);
            list->EnableAll(enabled);
            // A disabled list shows the same box 3 images further on: "some checked" is 2 when
            // enabled and 5 when disabled.
            EXPECT_EQ(HeaderImage(), c.image + (enabled ? 0 : 3)) << c.first << c.second << enabled;
        }
    }
}

TEST_F(CheckedList, AllDisabledRowsShowDisabledBoxesAndIgnoreCheckAll)
{
    AddRows(3);
    list->Check(1, true);
    list->EnableAll(false);
    EXPECT_EQ(RowImages(), (std::vector<int>{3, 4, 3}));
    // CheckAll passes over disabled rows, so the count stays at the one row checked beforehand.
    list->CheckAll(true);
    EXPECT_EQ(list->GetCheckedItemCount(), 1);
    // After EnableAll(false), a single Check still sets the mark, but the row stays disabled:
    // image 1 + 3 = 4. A row disabled by Enable alone behaves differently, as the next test shows.
    list->Check(0, true);
    EXPECT_EQ(RowImage(*list, 0), 4);
    EXPECT_FALSE(list->IsEnabled(0));
}

TEST_F(CheckedList, AStateWriteWithoutTheEnabledBitEnablesTheRowAgain)
{
    AddRows(2);
    list->Enable(0, false);
    EXPECT_EQ(RowImage(*list, 0), 3);
    list->Check(0, true);
    EXPECT_TRUE(list->IsEnabled(0));
    EXPECT_EQ(RowImage(*list, 0), 1);
    list->Enable(1, false);
    // Even a write that concerns only the selection enables the row, because its mask leaves out
    // the enabled bit.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(list->IsEnabled(1));
    // With the enabled bit in the mask and 0 as its value, the row is disabled and its selection
    // is kept.
    list->SetItemState(1, 0, kEnabled);
    EXPECT_FALSE(list->IsEnabled(1));
    EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED | kEnabled), wxLIST_STATE_SELECTED);
}

TEST_F(CheckedList, InsertedItemsTakeTheCheckBitOnlyBesideTheEnabledBit)
{
    struct Case {
        long state;
        long stateMask;
        bool checked;
        bool enabled;
        int image;
    };
    // In the first case the mask lacks the enabled bit, so the check bit is dropped and the row
    // comes in enabled. In the last one the mask has both bits but the state only the check bit,
    // which gives a checked, disabled row: image 4.
    const Case cases[] = {
        {kChecked, kChecked, false, true, 0},
        {kChecked | kEnabled, kChecked | kEnabled, true, true, 1},
        {0, kEnabled, false, false, 3},
        {kChecked, kChecked | kEnabled, true, false, 4},
    };
    for (const Case& c : cases) {
        wxListItem item;
        // Each case inserts at row 0 and pushes the earlier rows down, so all checks can look at
        // row 0.
        item.SetId(0);
        item.SetMask(wxLIST_MASK_STATE | wxLIST_MASK_TEXT);
        item.m_state = c.state;
        item.m_stateMask = c.stateMask;
        ASSERT_EQ(list->InsertItem(item), 0);
        EXPECT_EQ(list->IsChecked(0), c.checked) << c.state << " " << c.stateMask;
        EXPECT_EQ(list->IsEnabled(0), c.enabled) << c.state << " " << c.stateMask;
        EXPECT_EQ(RowImage(*list, 0), c.image) << c.state << " " << c.stateMask;
    }
    EXPECT_EQ(list->GetItemCount(), 4);
}

TEST_F(CheckedList, RowImagesAndASecondCheckColumnAreRefused)
{
    AddRows(1);
    // The second argument of this overload is an image number. The row images show the check state
    // here, so a caller may not choose one and no row is added.
    EXPECT_EQ(list->InsertItem(0, 2), -1);
    EXPECT_FALSE(list->SetItemImage(0, 2));
    EXPECT_FALSE(list->SetItemColumnImage(0, 1, 2));
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(RowImage(*list, 0), 0);
    EXPECT_EQ(list->InsertCheckColumn(2, "again"), -1);
    EXPECT_EQ(list->GetColumnCount(), 2);
    // Deleting the check column frees its place, so a new one is accepted afterwards.
    EXPECT_TRUE(list->DeleteColumn(0));
    EXPECT_EQ(list->GetCheckColumn(), -1);
    EXPECT_EQ(list->InsertCheckColumn(0, ""), 0);
    EXPECT_EQ(list->GetColumnCount(), 2);
}

TEST_F(CheckedList, SortingKeepsEachRowsBitsAndTheSelection)
{
    AddRows(5);
    // Node IDs 5, 4, 3, 2, 1: sorting reverses the rows.
    for (long row = 0; row < 5; ++row) {
        list->SetNodeData(row, static_cast<unsigned>(10 + row), static_cast<unsigned>(5 - row), false);
    }
    list->Check(0, true);
    list->Check(3, true);
    list->Enable(1, false);
    // Row 3 is disabled after it was checked; the other way round, Check would enable it again.
    list->Enable(3, false);
    list->Enable(4, false);
    // Through the base class the selection is written without the control's own SetItemState,
    // which would enable row 4 at once. The bit is to come back only through the sort.
    wxListCtrl& plain = *list;
    plain.SetItemState(4, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ASSERT_TRUE(list->SortItems());
    // Pairs of addressing ID and image. Row 0 started with ID 10, checked and enabled, so it must
    // end up last with image 1; row 3, with ID 13, keeps image 4.
    std::vector<std::pair<unsigned, int>> rows;
    for (long row = 0; row < 5; ++row) {
        rows.emplace_back(list->GetNodeID(row), RowImage(*list, row));
    }
    // Addressing 14 was selected: the only row whose enabled bit comes back.
    EXPECT_EQ(rows, (std::vector<std::pair<unsigned, int>>{{14, 0}, {13, 4}, {12, 0}, {11, 3}, {10, 1}}));
    EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED),
              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EXPECT_EQ(Selected(), 0);
}

// A node list shows the page of its focused node: a sort must not tell a
// focus on no row, and keeps the focus on its row.
TEST_F(CheckedList, SortingTellsOnlyTheFocusOfTheRowItKeeps)
{
    struct Case {
        long state;
        long expectedState;
    };
    // The second case has the focus without a selection, which must not turn into a selected row.
    const Case cases[] = {
        {wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED},
        {wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED},
    };
    AddRows(3);
    // Held by the handler too, which lives as long as the list.
    const auto focusEvents = std::make_shared<std::vector<long>>();
    list->Bind(wxEVT_LIST_ITEM_FOCUSED,
               [focusEvents](wxListEvent& event) { focusEvents->push_back(event.GetIndex()); });
    for (const Case& test : cases) {
        SCOPED_TRACE(test.state);
        // Node IDs 3, 2, 1: sorting reverses the rows.
        for (long row = 0; row < 3; ++row) {
            // The previous round left the rows sorted. Writing new node data to each row puts them
            // back into descending order for this round.
            list->SetNodeData(row, static_cast<unsigned>(20 + row), static_cast<unsigned>(3 - row), false);
            // Removes the selection and focus left by the previous round, so that only the state
            // of this case is present.
            list->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
        wxListCtrl& plain = *list;
        plain.SetItemState(2, test.state, test.state);
        // Setting the focus may itself have sent an event; only those sent by the sort are to
        // count.
        focusEvents->clear();
        ASSERT_TRUE(list->SortItems());
        EXPECT_EQ(list->GetNodeID(0), 22u);
        EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED), test.expectedState);
        // Exactly one event, for row 0, which is where the focused row 2 lands when three rows are
        // reversed.
        EXPECT_EQ(*focusEvents, std::vector<long>{0});
    }
}

TEST_F(CheckedList, CheckedCountAndTheCheckBitInTheItemState)
{
    AddRows(4);
    list->Check(1, true);
    list->Check(3, true);
    EXPECT_EQ(list->GetCheckedItemCount(), 2);
    EXPECT_EQ(list->GetItemState(1, kChecked), kChecked);
    EXPECT_EQ(list->GetItemState(2, kChecked), 0);
    // Row 9 does not exist; -1 tells this apart from the 0 of an unchecked row.
    EXPECT_EQ(list->GetItemState(9, kChecked), -1);
    wxListItem item;
    item.SetId(3);
    item.SetMask(wxLIST_MASK_STATE);
    // The mask names the state bits to be filled in, so the check and enabled bits have to be
    // asked for.
    item.m_stateMask = kChecked | kEnabled;
    ASSERT_TRUE(list->GetItem(item));
    EXPECT_EQ(item.m_state & (kChecked | kEnabled), kChecked | kEnabled);
    list->DeleteItem(1);
    EXPECT_EQ(list->GetCheckedItemCount(), 1);
    // The former row 3 has moved up to row 2 and brought its check mark along.
    EXPECT_TRUE(list->IsChecked(2));
}

TEST_F(CheckedList, SortArrowOnAnyListControl)
{
    auto* plain = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    for (int column = 0; column < 3; ++column) {
        plain->InsertColumn(column, wxString::Format("c%d", column));
    }
    // A static function, so it also works on a list without a check column.
    wxCheckedListCtrl::DrawHeaderSortIcons(plain, 2, false);
    EXPECT_EQ(plain->GetSortIndicator(), 2);
    EXPECT_FALSE(plain->IsAscendingSortIndicator());
}

TEST_F(CheckedList, ScreenshotOfTheSixBoxes)
{
    AddRows(4);
    list->Check(1, true);
    list->Enable(2, false);
    list->Check(3, true);
    list->Enable(3, false);
    // A header box looks disabled only when all rows are, so a second list is needed. The first
    // shows the four row boxes and header image 2, this one the disabled form for some checked.
    auto* disabled = new wxCheckedListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    disabled->InsertCheckColumn(0, "");
    disabled->InsertColumn(1, "All disabled, some checked", wxLIST_FORMAT_LEFT, 200);
    disabled->InsertItem(0, "");
    disabled->InsertItem(1, "");
    disabled->Check(0, true);
    disabled->EnableAll(false);
    frame->GetSizer()->Add(disabled, 1, wxEXPAND);
    ShowFrame(list);
    EXPECT_EQ(HeaderImage(), 2);
    // The picture is saved only after the list has been painted, so that it shows the final boxes.
    ASSERT_TRUE(studio::test::WaitForPaint(list));
    const wxString path = studio::test::SaveScreenshot(frame, "checked_list_six_states");
    EXPECT_TRUE(wxFileExists(path));
}

}  // namespace
