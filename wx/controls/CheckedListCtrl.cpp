/*
 * Extends the list control with a check box per row, a check box in one column header and sorting
 * by node. The checked and enabled bits are kept out of the underlying control: they live in
 * m_rowStates, one entry per row in row order, and show as the row's image. Inserting, deleting
 * and sorting therefore have to change both sides together, while state writes pass through
 * SetItem to ApplyRowState. UpdateColumnCheckbox works out the header picture from the row
 * records.
 */
#include "wx/controls/CheckedListCtrl.h"

#include <unordered_map>

#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/image.h>
#include <wx/renderer.h>

namespace {

// A window style bit: a click on the row's icon or label toggles too, not
// only one on the box.
constexpr long kToggleOnRowStyle = 0x00100000;
// The check box is drawn as the row's image, so a hit on it is reported as a hit on the icon.
constexpr int kToggleHitFlags = wxLIST_HITTEST_ONITEMICON | wxLIST_HITTEST_ONITEMLABEL | wxLIST_HITTEST_ONITEMSTATEICON;

constexpr std::uint32_t kGateway = wxCheckedListCtrl::kGatewayBit;

}  // namespace

// Compares the gateway flag first and then bits 16 to 30; the low 16 bits do not count, so rows
// that differ only there are equal. A direction other than 1 negates the whole result: node 2
// comes before node 10 when ascending and after it when descending, and gateways then move to the
// end.
int wxCALLBACK NodeIDCompareFunction(wxIntPtr data1, wxIntPtr data2, wxIntPtr direction)
{
    const auto first = static_cast<std::uint32_t>(data1);
    const auto second = static_cast<std::uint32_t>(data2);
    const bool ascending = direction == 1;
    const bool firstGateway = (first & kGateway) != 0;
    const bool secondGateway = (second & kGateway) != 0;
    int order = 0;
    if (firstGateway != secondGateway) {
        order = firstGateway ? -1 : 1;
    } else {
        const std::uint32_t firstNode = (first >> 16) & 0x7FFF;
        const std::uint32_t secondNode = (second >> 16) & 0x7FFF;
        order = firstNode == secondNode ? 0 : (firstNode < secondNode ? -1 : 1);
    }
    return ascending ? order : -order;
}

wxCheckedListCtrl::wxCheckedListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style, const wxValidator& validator, const wxString& name)
{
    Create(parent, id, pos, size, style, validator, name);
}

wxCheckedListCtrl::~wxCheckedListCtrl() = default;

bool wxCheckedListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
{
    // The window has to exist before the rest: GetId() gives the final id even if wxID_ANY was
    // passed, and the renderer measures the check box for this window. On failure nothing is
    // bound.
    if (!wxListCtrl::Create(parent, id, pos, size, style, validator, name)) {
        return false;
    }
    Bind(wxEVT_LEFT_DOWN, &wxCheckedListCtrl::OnMouseEvent, this, GetId());
    Bind(wxEVT_LIST_COL_CLICK, &wxCheckedListCtrl::OnColumnClicked, this, GetId());
    Bind(wxEVT_DPI_CHANGED, &wxCheckedListCtrl::OnDPIChanged, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &wxCheckedListCtrl::OnSysColourChanged, this);
    // -1 stands for no such column, both here and for the sort column.
    m_checkColumn = -1;
    m_sortColumn = -1;
    m_headerBoxEnabled = true;
    m_allEnabled = true;
    m_ascending = true;
    m_headerToggle = true;
    CreateImageList();
    return true;
}

bool wxCheckedListCtrl::CreateImageList()
{
    // The position in this table becomes the image index. The three disabled looks repeat the
    // order of the enabled ones, which UpdateColumnCheckbox relies on when it adds an offset to
    // reach them.
    static const int rendererFlags[] = {
        0,
        wxCONTROL_CHECKED,
        wxCONTROL_UNDETERMINED,
        wxCONTROL_DISABLED,
        wxCONTROL_CHECKED | wxCONTROL_DISABLED,
        wxCONTROL_UNDETERMINED | wxCONTROL_DISABLED,
    };
    const wxSize size = wxRendererNative::Get().GetCheckBoxSize(this, 0);
    m_images.clear();
    for (const int flags : rendererFlags) {
        wxImage image(size);
        image.InitAlpha();
        // Fully transparent to start with, so that just the drawn box shows on the row's
        // background.
        std::fill_n(image.GetAlpha(), size.GetWidth() * size.GetHeight(), static_cast<unsigned char>(0));
        wxBitmap bitmap(image, -1, 1.0);
        {
            // The inner block ends the DC's life before the bitmap is used further, since a bitmap
            // should not be used elsewhere while it is selected into a memory DC.
            wxMemoryDC dc(bitmap);
            wxRendererNative::Get().DrawCheckBox(this, dc, wxRect(wxPoint(0, 0), size), flags);
        }
        m_images.push_back(wxBitmapBundle(bitmap));
    }
    SetSmallImages(m_images);
    return true;
}

void wxCheckedListCtrl::OnDPIChanged(wxDPIChangedEvent& event)
{
    // The size of a check box depends on the resolution, so the images are drawn anew; Skip lets
    // the other handlers see the event too.
    CreateImageList();
    event.Skip();
}

void wxCheckedListCtrl::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    CreateImageList();
    event.Skip();
}

// Concerns the window as a whole and leaves the row bits alone. The overload that takes a row
// would otherwise hide the inherited function.
bool wxCheckedListCtrl::Enable(bool enable) { return wxListCtrl::Enable(enable); }

// ---- Columns ----

long wxCheckedListCtrl::InsertCheckColumn(long col, const wxString& heading, int format, int width)
{
    wxListItem info;
    info.SetText(heading);
    info.SetAlign(static_cast<wxListColumnFormat>(format));
    info.SetWidth(width);
    return InsertCheckColumn(col, info);
}

long wxCheckedListCtrl::InsertCheckColumn(long col, const wxListItem& info)
{
    // There can be one check column at a time. A second request gets -1 until the first column is
    // deleted.
    if (m_checkColumn != -1) {
        return -1;
    }
    const long index = wxListCtrl::InsertColumn(col, info);
    if (index >= 0) {
        m_checkColumn = static_cast<int>(index);
    }
    return index;
}

long wxCheckedListCtrl::InsertColumn(long col, const wxString& heading, int format, int width)
{
    return wxListCtrl::InsertColumn(col, heading, format, width);
}

long wxCheckedListCtrl::InsertColumn(long col, const wxListItem& info) { return wxListCtrl::InsertColumn(col, info); }

bool wxCheckedListCtrl::DeleteColumn(int col)
{
    if (col == m_checkColumn) {
        m_checkColumn = -1;
    }
    return wxListCtrl::DeleteColumn(col);
}

bool wxCheckedListCtrl::DeleteAllColumns()
{
    m_checkColumn = -1;
    return wxListCtrl::DeleteAllColumns();
}

// ---- Rows ----

int wxCheckedListCtrl::GetItemImageFromAdditionalState(std::uint64_t state)
{
    const bool checked = (state & wxLIST_STATE_CHECKED) != 0;
    if ((state & wxLIST_STATE_ENABLED) != 0) {
        return checked ? CHECK_IMAGE_CHECKED : CHECK_IMAGE_UNCHECKED;
    }
    return checked ? CHECK_IMAGE_CHECKED_DISABLED : CHECK_IMAGE_UNCHECKED_DISABLED;
}

// Writes the record and the picture together so that they cannot drift apart. It does no range
// check, so callers pass a row that has a record. The base class version sets the image because
// this class's own SetItemImage refuses.
void wxCheckedListCtrl::ApplyRowState(long item, std::uint64_t extra)
{
    m_rowStates[static_cast<std::size_t>(item)] = extra & kExtraBits;
    wxListCtrl::SetItemImage(item, GetItemImageFromAdditionalState(extra));
}

long wxCheckedListCtrl::InsertItem(wxListItem& info)
{
    // The check bit counts only beside the enabled bit in the mask.
    std::uint64_t extra = wxLIST_STATE_ENABLED;
    // Without the enabled bit in the mask a new row starts enabled and unchecked, even if the
    // checked bit was given. With both bits in the mask and just the checked one in the state, it
    // starts checked but disabled.
    if ((info.m_mask & wxLIST_MASK_STATE) != 0 && (info.m_stateMask & wxLIST_STATE_ENABLED) != 0) {
        extra = info.m_state & wxLIST_STATE_ENABLED;
        if ((info.m_state & info.m_stateMask & wxLIST_STATE_CHECKED) != 0) {
            extra |= wxLIST_STATE_CHECKED;
        }
    }
    // Works on a copy so that the caller's item stays as it was, and takes out the extra bits,
    // which the underlying control is not meant to receive.
    wxListItem own(info);
    own.m_state &= ~static_cast<long>(kExtraBits);
    own.m_stateMask &= ~static_cast<long>(kExtraBits);
    own.SetImage(GetItemImageFromAdditionalState(extra));
    const long index = wxListCtrl::InsertItem(own);
    if (index < 0) {
        return index;
    }
    // Uses the index the control returned, not the one asked for. Inserting at 1 among three
    // records moves the old records 1 and 2 to 2 and 3, just as the rows move.
    const auto at = std::min(static_cast<std::size_t>(index), m_rowStates.size());
    m_rowStates.insert(m_rowStates.begin() + static_cast<std::ptrdiff_t>(at), extra);
    return index;
}

long wxCheckedListCtrl::InsertItem(long index, const wxString& label)
{
    wxListItem info;
    info.SetId(index);
    info.SetText(label);
    return InsertItem(info);
}

long wxCheckedListCtrl::InsertItem(long index, const wxString& label, int /*imageIndex*/)
{
    return InsertItem(index, label);
}

// Inserting by image alone is refused, as are the image setters below: the images are taken by the
// check boxes.
long wxCheckedListCtrl::InsertItem(long /*index*/, int /*imageIndex*/) { return -1; }

bool wxCheckedListCtrl::SetItemImage(long /*item*/, int /*image*/, int /*selImage*/) { return false; }

bool wxCheckedListCtrl::SetItemColumnImage(long /*item*/, long /*column*/, int /*image*/) { return false; }

bool wxCheckedListCtrl::SetItem(long index, int col, const wxString& label, int /*imageId*/)
{
    wxListItem info;
    info.SetId(index);
    info.SetColumn(col);
    info.SetText(label);
    return wxListCtrl::SetItem(info);
}

// Splits one write into three parts: the extra bits go to the row record, the remaining state bits
// such as selection to the control's SetItemState, and text and other fields to its SetItem. Image
// changes are dropped, and a state write to a row without a record fails before anything is
// changed.
bool wxCheckedListCtrl::SetItem(wxListItem& info)
{
    wxListItem own(info);
    own.m_mask &= ~wxLIST_MASK_IMAGE;
    if ((info.m_mask & wxLIST_MASK_STATE) == 0) {
        return wxListCtrl::SetItem(own);
    }
    if (!ValidRow(info.m_itemId)) {
        return false;
    }
    const std::uint64_t current = m_rowStates[static_cast<std::size_t>(info.m_itemId)];
    // A checked bit missing from the mask keeps its current value, so selecting a row does not
    // uncheck it.
    const bool checked = (info.m_stateMask & wxLIST_STATE_CHECKED) != 0 ? (info.m_state & wxLIST_STATE_CHECKED) != 0
                                                                        : (current & wxLIST_STATE_CHECKED) != 0;
    // A write that does not name the enabled bit takes the all-enabled flag.
    const bool enabled =
        (info.m_stateMask & wxLIST_STATE_ENABLED) != 0 ? (info.m_state & wxLIST_STATE_ENABLED) != 0 : m_allEnabled;
    ApplyRowState(info.m_itemId,
                  (checked ? wxLIST_STATE_CHECKED : 0) | (enabled ? static_cast<long>(wxLIST_STATE_ENABLED) : 0));

    const long ownMask = info.m_stateMask & ~static_cast<long>(kExtraBits);
    bool ok = true;
    if (ownMask != 0) {
        ok = wxListCtrl::SetItemState(info.m_itemId, info.m_state & ownMask, ownMask);
    }
    own.m_mask &= ~wxLIST_MASK_STATE;
    if (own.m_mask != 0) {
        // The call stands before the && so that the remaining fields are written even if the state
        // write failed.
        ok = wxListCtrl::SetItem(own) && ok;
    }
    return ok;
}

bool wxCheckedListCtrl::SetItemState(long item, long state, long stateMask)
{
    wxListItem info;
    info.m_itemId = item;
    info.m_mask = wxLIST_MASK_STATE;
    info.m_state = state;
    info.m_stateMask = stateMask;
    return SetItem(info);
}

bool wxCheckedListCtrl::GetItem(wxListItem& info) const
{
    // Remembered before the call because the control fills in the same object; the loop below must
    // go by what the caller asked for.
    const long asked = info.m_stateMask;
    // The list control asserts on a row it does not have.
    if (info.m_itemId < 0 || info.m_itemId >= GetItemCount() || !wxListCtrl::GetItem(info)) {
        return false;
    }
    if ((info.m_mask & wxLIST_MASK_STATE) != 0 && ValidRow(info.m_itemId)) {
        const std::uint64_t extra = m_rowStates[static_cast<std::size_t>(info.m_itemId)];
        for (const long bit : {static_cast<long>(wxLIST_STATE_CHECKED), static_cast<long>(wxLIST_STATE_ENABLED)}) {
            if ((asked & bit) != 0) {
                info.m_stateMask |= bit;
                info.m_state = (extra & bit) != 0 ? (info.m_state | bit) : (info.m_state & ~bit);
            }
        }
    }
    return true;
}

// Returns -1 for a row that cannot be read. That value has all its bits set, so compare with -1
// before testing a single bit.
int wxCheckedListCtrl::GetItemState(long item, long stateMask) const
{
    wxListItem info;
    info.m_itemId = item;
    info.m_mask = wxLIST_MASK_STATE;
    info.m_stateMask = stateMask;
    if (!GetItem(info)) {
        return -1;
    }
    return static_cast<int>(info.m_state & stateMask);
}

bool wxCheckedListCtrl::IsChecked(long item) const
{
    return ValidRow(item) && (m_rowStates[static_cast<std::size_t>(item)] & wxLIST_STATE_CHECKED) != 0;
}

// False for a row without a record; OnMouseEvent relies on this when a click hits no row.
bool wxCheckedListCtrl::IsEnabled(long item) const
{
    return ValidRow(item) && (m_rowStates[static_cast<std::size_t>(item)] & wxLIST_STATE_ENABLED) != 0;
}

// Takes the route through SetItemState, so the row's enabled bit is set to the all-enabled flag as
// well. Checking a single disabled row while that flag is true enables it.
void wxCheckedListCtrl::Check(long item, bool check)
{
    SetItemState(item, check ? wxLIST_STATE_CHECKED : 0, wxLIST_STATE_CHECKED);
    UpdateColumnCheckbox();
}

void wxCheckedListCtrl::Enable(long item, bool enable)
{
    if (!ValidRow(item)) {
        return;
    }
    // Carries the check mark over, so a disabled row keeps showing whether it is checked. The
    // all-enabled flag is not touched.
    const std::uint64_t checked = m_rowStates[static_cast<std::size_t>(item)] & wxLIST_STATE_CHECKED;
    ApplyRowState(item, checked | (enable ? wxLIST_STATE_ENABLED : 0));
}

// Does nothing while the list is disabled through EnableAll. Otherwise it also enables the rows
// that were disabled one by one, because the enabled bit is part of the value written to each row.
void wxCheckedListCtrl::CheckAll(bool check)
{
    if (!m_allEnabled) {
        return;
    }
    // With no rows UpdateColumnCheckbox would count zero checked and show an empty box, so the
    // header picture is set directly to what was asked for.
    if (m_rowStates.empty()) {
        if (m_checkColumn >= 0 && m_checkColumn < GetColumnCount()) {
            SetColumnImage(check ? CHECK_IMAGE_CHECKED : CHECK_IMAGE_UNCHECKED);
        }
        return;
    }
    const std::uint64_t extra = (check ? wxLIST_STATE_CHECKED : 0) | wxLIST_STATE_ENABLED;
    for (long item = 0; item < static_cast<long>(m_rowStates.size()); ++item) {
        ApplyRowState(item, extra);
    }
    UpdateColumnCheckbox();
}

void wxCheckedListCtrl::EnableAll(bool enable)
{
    for (long item = 0; item < static_cast<long>(m_rowStates.size()); ++item) {
        const std::uint64_t checked = m_rowStates[static_cast<std::size_t>(item)] & wxLIST_STATE_CHECKED;
        ApplyRowState(item, checked | (enable ? wxLIST_STATE_ENABLED : 0));
    }
    // Has to be set before the header is updated, which reads it to choose the disabled pictures.
    m_allEnabled = enable;
    UpdateColumnCheckbox();
}

void wxCheckedListCtrl::SetColumnImage(int image)
{
    wxListItem column;
    column.SetMask(wxLIST_MASK_IMAGE);
    if (!GetColumn(m_checkColumn, column)) {
        image = m_allEnabled ? CHECK_IMAGE_UNCHECKED : CHECK_IMAGE_UNCHECKED_DISABLED;
    }
    // Limits the write to the image, so the heading and width stay as they are.
    column.SetMask(wxLIST_MASK_IMAGE);
    column.SetImage(image);
    SetColumn(m_checkColumn, column);
}

void wxCheckedListCtrl::UpdateColumnCheckbox()
{
    if (!m_headerBoxEnabled || m_checkColumn < 0 || m_checkColumn >= GetColumnCount()) {
        return;
    }
    const int checked = GetCheckedItemCount();
    int image = CHECK_IMAGE_UNDETERMINED;
    // Tested before the comparison with the row count, so an empty list gives an unchecked box
    // although 0 equals 0. With four rows, one to three checked give the undetermined picture and
    // four the checked one.
    if (checked == 0) {
        image = CHECK_IMAGE_UNCHECKED;
    } else if (checked == static_cast<int>(m_rowStates.size())) {
        image = CHECK_IMAGE_CHECKED;
    }
    if (!m_allEnabled) {
        image += CHECK_IMAGE_UNCHECKED_DISABLED;
    }
    SetColumnImage(image);
    Refresh();
}

int wxCheckedListCtrl::GetCheckedItemCount() const
{
    int count = 0;
    for (const std::uint64_t state : m_rowStates) {
        count += (state & wxLIST_STATE_CHECKED) != 0 ? 1 : 0;
    }
    return count;
}

bool wxCheckedListCtrl::DeleteItem(long item)
{
    if (ValidRow(item)) {
        // Erasing moves the later records up by one, in step with the rows below the deleted one.
        m_rowStates.erase(m_rowStates.begin() + item);
    }
    return wxListCtrl::DeleteItem(item);
}

bool wxCheckedListCtrl::DeleteAllItems()
{
    m_rowStates.clear();
    return wxListCtrl::DeleteAllItems();
}

void wxCheckedListCtrl::ClearAll()
{
    // The columns go too, so the check column is forgotten; DeleteAllItems keeps it.
    m_checkColumn = -1;
    m_rowStates.clear();
    wxListCtrl::ClearAll();
}

// ---- Nodes and sorting ----

void wxCheckedListCtrl::SetNodeData(long item, unsigned addressingID, unsigned nodeID, bool gateway)
{
    // Packs three values into 32 bits: 5, 3 and a gateway give 0x80030005. NodeIDCompareFunction
    // takes the same word apart again.
    const std::uint32_t data = (addressingID & 0xFFFFu) | ((nodeID & 0xFFFFu) << 16) | (gateway ? kGateway : 0u);
    SetItemPtrData(item, data);
}

// Returns the low 16 bits, which is the value SetNodeData receives as addressingID, not the one it
// calls nodeID.
unsigned wxCheckedListCtrl::GetNodeID(long item) const { return static_cast<unsigned>(GetItemData(item) & 0xFFFFu); }

// Sorts through a posted column click, so the rows are still in their old order when this returns.
// Starting from ascending, the flag turns false here, OnColumnClicked turns it back to true and
// then sorts ascending. If the column is also the check column, the click acts on the header box
// as well.
void wxCheckedListCtrl::SetSortColumn(int col)
{
    m_sortColumn = col;
    // The posted click reverses the direction back.
    m_ascending = !m_ascending;
    wxListEvent click(wxEVT_LIST_COL_CLICK, GetId());
    click.SetEventObject(this);
    click.m_col = col;
    wxPostEvent(GetEventHandler(), click);
}

bool wxCheckedListCtrl::SortItems() { return SortItems(NodeIDCompareFunction, m_ascending ? 1 : 0); }

// Sorting changes the row numbers but not the data words, so check marks, selection and focus are
// remembered by data word and put back afterwards. Of several selected rows, the first is the one
// restored.
bool wxCheckedListCtrl::SortItems(wxListCtrlCompare compare, wxIntPtr data)
{
    const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const wxUIntPtr selectedData = selected >= 0 ? GetItemData(selected) : 0;
    const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    const wxUIntPtr focusedData = focused >= 0 ? GetItemData(focused) : 0;
    if (GetItemCount() == 0) {
        return wxListCtrl::SortItems(compare, data);
    }
    // Rows with equal data share one record: the last one's bits win.
    std::unordered_map<wxUIntPtr, std::uint64_t> recorded;
    recorded.reserve(m_rowStates.size());
    for (long item = 0; item < static_cast<long>(m_rowStates.size()); ++item) {
        recorded[GetItemData(item)] = m_rowStates[static_cast<std::size_t>(item)];
    }
    bool sorted = false;
    {
        // The list drops its focused row while sorting and tells that as a
        // focus on no row; the row is focused again below, and listeners that
        // follow the focus hear only that.
        wxEventBlocker quiet(this, wxEVT_LIST_ITEM_FOCUSED);
        sorted = wxListCtrl::SortItems(compare, data);
    }
    if (sorted) {
        // Row numbers now mean other rows. If the row with data 20 moved to the top, record 0 gets
        // the bits stored under 20 and its picture is set to match.
        for (long item = 0; item < static_cast<long>(m_rowStates.size()); ++item) {
            ApplyRowState(item, recorded[GetItemData(item)]);
        }
        UpdateColumnCheckbox();
    }
    // A selected row takes precedence and gets the focus too; without a selection the old focus
    // alone returns. This runs even if the sort failed.
    const wxUIntPtr restored = selected >= 0 ? selectedData : focusedData;
    const long state = selected >= 0 ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : wxLIST_STATE_FOCUSED;
    if (selected >= 0 || focused >= 0) {
        for (long item = 0; item < GetItemCount(); ++item) {
            if (GetItemData(item) == restored) {
                SetItemState(item, state, state);
                break;
            }
        }
    }
    return sorted;
}

void wxCheckedListCtrl::DrawHeaderSortIcons(wxListCtrl* list, int column, bool ascending)
{
    if (list != nullptr) {
        // Shows the arrow without sorting; the rows are ordered by SortItems.
        list->ShowSortIndicator(column, ascending);
    }
}

// ---- Events ----

void wxCheckedListCtrl::OnMouseEvent(wxMouseEvent& event)
{
    if (!event.LeftDown()) {
        event.Skip();
        return;
    }
    int flags = 0;
    const long item = HitTest(event.GetPosition(), flags);
    // Clicks beside the rows or on a disabled row are left to the control's normal handling.
    if (!IsEnabled(item)) {
        event.Skip();
        return;
    }
    bool toggles = (GetWindowStyle() & kToggleOnRowStyle) != 0 && (flags & kToggleHitFlags) != 0;
    if (!toggles) {
        wxRect box;
        wxRect firstShown;
        // Without the style bit, or when the hit was elsewhere, the click still toggles if it lies
        // inside the icon rectangle of column 0.
        if (GetSubItemRect(item, 0, box, wxLIST_RECT_ICON)) {
            // The item rectangles count from the control's top, the click
            // from the rows' area: take away where the first shown row lies.
            if (GetItemRect(GetTopItem(), firstShown)) {
                box.y -= firstShown.y;
            }
            toggles = box.Contains(event.GetPosition());
        }
    }
    if (!toggles) {
        event.Skip();
        return;
    }
    // From here on the event is not skipped, so a click that toggles is not passed on for the
    // control's own click handling.
    const bool nowChecked = !IsChecked(item);
    SetItemState(item, nowChecked ? wxLIST_STATE_CHECKED : 0, wxLIST_STATE_CHECKED);
    UpdateColumnCheckbox();
    // The label edit events serve as check notices here: begin means the row is now checked, end
    // means it is now unchecked. QueueEvent takes ownership of the heap object and delivers it
    // later, when the row state has already changed.
    auto* toggled = new wxListEvent(nowChecked ? wxEVT_LIST_BEGIN_LABEL_EDIT : wxEVT_LIST_END_LABEL_EDIT, GetId());
    toggled->SetEventObject(this);
    toggled->m_itemIndex = item;
    toggled->m_item.m_itemId = item;
    GetEventHandler()->QueueEvent(toggled);
    UpdateColumnCheckbox();
}

void wxCheckedListCtrl::OnColumnClicked(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column >= 0 && column == m_checkColumn && m_headerBoxEnabled) {
        const int checked = GetCheckedItemCount();
        const int rows = static_cast<int>(m_rowStates.size());
        // All or none checked decides the action by itself. A mixed or empty list follows
        // m_headerToggle: with one of three checked and the flag true, the first click checks all
        // and the next one unchecks all.
        if (rows > 0 && checked == 0) {
            CheckAll(true);
        } else if (rows > 0 && checked == rows) {
            CheckAll(false);
        } else {
            CheckAll(m_headerToggle);
        }
        m_headerToggle = !m_headerToggle;
    }
    if (column >= 0 && column == m_sortColumn) {
        // A click on the sort column reverses the direction before sorting; SetSortColumn counts
        // on this reversal.
        m_ascending = !m_ascending;
        DrawHeaderSortIcons(this, column, m_ascending);
        SortItems(NodeIDCompareFunction, m_ascending ? 1 : 0);
    }
    event.Skip();
}
