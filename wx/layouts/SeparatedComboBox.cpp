/*
 * Turns entries with empty text into separators in a read-only drop-down. The height, background
 * and content overrides all test for the empty text, and pass other rows on to the base class.
 */
#include "wx/layouts/SeparatedComboBox.h"

#include <wx/dc.h>
#include <wx/pen.h>

namespace {

constexpr wxCoord kComboSeparatorHeight = 8;
constexpr wxCoord kComboSeparatorInset = 2;

}  // namespace

wxSeparatedComboBox::wxSeparatedComboBox(wxWindow* parent)
    : wxOwnerDrawnComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxCB_READONLY)
{
}

wxSeparatedComboBox::~wxSeparatedComboBox() = default;

bool wxSeparatedComboBox::IsSeparator(int item) const
{
    // The range is tested before GetString, which needs a valid row; wxNOT_FOUND (-1) is excluded
    // before the cast would turn it into a huge unsigned number.
    return item != wxNOT_FOUND && static_cast<unsigned>(item) < GetCount() &&
           GetString(static_cast<unsigned>(item)).empty();
}

void wxSeparatedComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const
{
    if (!IsSeparator(item)) {
        wxOwnerDrawnComboBox::OnDrawItem(dc, rect, item, flags);
        return;
    }
    dc.SetPen(*wxLIGHT_GREY_PEN);
    // A row at y 40 with height 8 gets its line at y 44.
    const wxCoord middle = rect.y + rect.height / 2;
    dc.DrawLine(kComboSeparatorInset, middle, rect.width - kComboSeparatorInset, middle);
}

wxCoord wxSeparatedComboBox::OnMeasureItem(size_t item) const
{
    if (item < GetCount() && GetString(static_cast<unsigned>(item)).empty()) {
        return kComboSeparatorHeight;
    }
    return wxOwnerDrawnComboBox::OnMeasureItem(item);
}

void wxSeparatedComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const
{
    if (IsSeparator(item)) {
        return;
    }
    wxOwnerDrawnComboBox::OnDrawBackground(dc, rect, item, flags);
}
