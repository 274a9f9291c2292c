#include "wx/controls/CheckedListCtrl.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kNodeIDMask = 0xFFFF;
constexpr std::uint32_t kGatewayBit = 0x80000000U;

// Gateways sort before nodes; then the device node number decides.
std::uint32_t SortKey(wxIntPtr data)
{
    const auto word = static_cast<std::uint32_t>(data);
    const std::uint32_t deviceNode = (word >> 16) & 0x7FFF;
    return ((word & kGatewayBit) != 0 ? 0U : 0x8000U) | deviceNode;
}

int wxCALLBACK CompareAscending(wxIntPtr first, wxIntPtr second, wxIntPtr)
{
    const std::uint32_t a = SortKey(first);
    const std::uint32_t b = SortKey(second);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int wxCALLBACK CompareDescending(wxIntPtr first, wxIntPtr second, wxIntPtr data)
{
    return CompareAscending(second, first, data);
}

}  // namespace

void wxCheckedListCtrl::DrawHeaderSortIcons(wxListCtrl* list, int column, bool ascending)
{
    if (list != nullptr) {
        list->ShowSortIndicator(column, ascending);
    }
}

long wxCheckedListCtrl::InsertCheckColumn(long index, const wxString& title, int format, int width)
{
    EnableCheckBoxes(true);
    return InsertColumn(index, title, format, width);
}

bool wxCheckedListCtrl::IsChecked(long row) const { return IsItemChecked(row); }

void wxCheckedListCtrl::Check(long row, bool checked) { CheckItem(row, checked); }

void wxCheckedListCtrl::CheckAll(bool checked)
{
    for (long row = 0; row < GetItemCount(); ++row) {
        CheckItem(row, checked);
    }
}

void wxCheckedListCtrl::SetNodeData(long row, unsigned nodeID, unsigned deviceNodeNumber, bool gateway)
{
    const std::uint32_t word =
        (nodeID & kNodeIDMask) | ((deviceNodeNumber & 0x7FFF) << 16) | (gateway ? kGatewayBit : 0U);
    SetItemData(row, static_cast<long>(word));
}

unsigned wxCheckedListCtrl::GetNodeID(long row) const
{
    return static_cast<unsigned>(static_cast<std::uint32_t>(GetItemData(row)) & kNodeIDMask);
}

void wxCheckedListCtrl::SetSortColumn(int column)
{
    m_sortColumn = column;
    SortItems();
}

void wxCheckedListCtrl::SortItems()
{
    // The generic control forgets the focus and selection when it sorts: carry them by row data.
    constexpr long kStates = wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED;
    std::vector<std::pair<wxUIntPtr, long>> states;
    for (long row = 0; row < GetItemCount(); ++row) {
        if (const long state = GetItemState(row, kStates); state != 0) {
            states.emplace_back(GetItemData(row), state);
        }
    }
    wxListCtrl::SortItems(m_sortAscending ? CompareAscending : CompareDescending, 0);
    for (const auto& [data, state] : states) {
        const long row = FindItem(-1, data);
        if (row >= 0) {
            SetItemState(row, state, kStates);
        }
    }
}
