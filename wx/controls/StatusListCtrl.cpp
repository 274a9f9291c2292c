/*
 * Keeps log rows in a three-column report list and lets the user copy, clear and reverse them.
 * Initialize has to run first, because it makes the columns and images that the rows refer to.
 * Each row carries its arrival number as item data, and a click on the time header sorts by that
 * number. One flag in the main window's configuration sets both the sort direction and the end at
 * which new rows go in. Clearing is handed to the main window instead of emptying the list here.
 */
#include "wx/controls/StatusListCtrl.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

int StatusListCtrl::emptyTimeColWidth = 0;

namespace {

// Column 0 holds the level icon alone, so its text stays empty.
constexpr int kTimeColumn = 1;
constexpr int kMessageColumn = 2;

}  // namespace

StatusListCtrl::StatusListCtrl(TavorinStudio* mainFrame, wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT), m_mainFrame(mainFrame),
      m_menu(std::make_unique<wxMenu>())
{
    Bind(wxEVT_LIST_COL_CLICK, &StatusListCtrl::OnColumnClicked, this);
    Bind(wxEVT_CONTEXT_MENU, &StatusListCtrl::OnRightClicked, this);
    // wxID_ANY generates the ids, so each handler is bound through the item that Append returned.
    const wxMenuItem* copySelected = m_menu->Append(wxID_ANY, "Copy selected line(s)");
    const wxMenuItem* copyAll = m_menu->Append(wxID_ANY, "Copy all lines");
    const wxMenuItem* clear = m_menu->Append(wxID_ANY, "Clear log");
    Bind(wxEVT_MENU, &StatusListCtrl::OnCopySelected, this, copySelected->GetId());
    Bind(wxEVT_MENU, &StatusListCtrl::OnCopyAll, this, copyAll->GetId());
    Bind(wxEVT_MENU, &StatusListCtrl::OnClear, this, clear->GetId());
}

StatusListCtrl::~StatusListCtrl() = default;

void StatusListCtrl::Initialize()
{
    InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    InsertColumn(kTimeColumn, "Time", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    InsertColumn(kMessageColumn, "Message", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    UpdateLegend();
    wxCheckedListCtrl::DrawHeaderSortIcons(this, kTimeColumn, m_mainFrame->GetConfig().statuslogSortASC);
}

void StatusListCtrl::UpdateLegend()
{
    // AddMessage passes the level's number as the image index, so the order of these names has to
    // follow the values of LogLevels.
    static const char* const levelImages[] = {"node_error", "node_warning", "node_ok", "node_info", "node_debug"};
    m_images.clear();
    for (const char* name : levelImages) {
        wxBitmapBundle image = TavorinStudio::GetBitmapBundle(name, wxSize(16, 16), false);
        if (!image.GetBitmap(wxSize(16, 16)).IsOk()) {
            // A missing icon leaves its rows without one; an empty image
            // would make the list unpaintable.
            wxImage blank(16, 16);
            blank.InitAlpha();
            // Zero alpha in all 256 pixels makes the black image fully transparent.
            std::fill_n(blank.GetAlpha(), 16 * 16, static_cast<unsigned char>(0));
            image = wxBitmapBundle(wxBitmap(blank));
        }
        m_images.push_back(image);
    }
    SetSmallImages(m_images);
}

void StatusListCtrl::AddMessage(LogLevels level, const wxString& time, const wxString& message)
{
    // Taken before inserting: the view follows only while near the bottom.
    const long firstShown = GetTopItem();
    // With 100 rows and 20 per page the bound is 79. The last full page starts at row 80, so being
    // one row short of it still counts as the bottom. A list shorter than a page gives a negative
    // bound.
    const long followBound = GetItemCount() - GetCountPerPage() - 1;
    const long at = m_mainFrame->GetConfig().statuslogSortASC ? GetItemCount() : 0;
    const long row = InsertItem(at, wxEmptyString, level);
    if (row < 0) {
        return;
    }
    // The count after the insertion numbers the rows by arrival: 1, 2, 3, whichever end they went
    // in at. SortItems hands these numbers to the comparison, so lines with equal time texts keep
    // a defined order.
    SetItemPtrData(row, static_cast<wxUIntPtr>(GetItemCount()));
    SetItem(row, kTimeColumn, time);
    SetItem(row, kMessageColumn, message);
    if (firstShown >= followBound) {
        EnsureVisible(GetItemCount() - 1);
    } else {
        EnsureVisible(firstShown);
    }
    // Columns are fitted for the first row alone, which spares later lines the measuring.
    if (GetItemCount() == 1) {
        ResizeColumns();
    }
}

void StatusListCtrl::ResizeColumns()
{
    const int columns = GetColumnCount();
    for (int column = 0; column < columns; ++column) {
        // Setting an automatic width and reading it back is how the measured pixels are obtained,
        // once for the contents and once with the header.
        SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int contents = GetColumnWidth(column);
        SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int withHeader = GetColumnWidth(column);
        int width = std::max(contents, withHeader);
        int pad = 0;
        if (column == kTimeColumn) {
            if (GetItemCount() == 0) {
                emptyTimeColWidth = withHeader;
            }
            // With an empty width of 60, contents of 40 are below 62, so the column gets the
            // header's width plus 2.
            if (contents < emptyTimeColWidth + 2) {
                width = std::max(withHeader + 2, contents);
                pad = 2;
            }
        }
        if (column == columns - 1) {
            // Auto-sizing with the header fills the rest of the list on some
            // platforms only: do it here on all.
            int others = 0;
            // The columns before this one already have their final widths. In a client area of 600
            // with 100 taken, the last column gets at least 500 before the scroll bar is deducted.
            for (int before = 0; before < column; ++before) {
                others += GetColumnWidth(before);
            }
            width = std::max(width, GetClientSize().GetWidth() - others);
            // Room for a vertical scroll bar, so that no horizontal one shows.
            const int narrowed = width - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) - pad;
            if (narrowed > 0) {
                width = narrowed;
            }
        }
        SetColumnWidth(column, width);
    }
}

bool StatusListCtrl::DeleteAllItems()
{
    const bool deleted = wxListCtrl::DeleteAllItems();
    // Fitting after the rows are gone is what measures emptyTimeColWidth again.
    ResizeColumns();
    return deleted;
}

wxString StatusListCtrl::GetSelectedLog(bool all) const
{
    wxString text;
    const long rows = GetItemCount();
    for (long row = 0; row < rows; ++row) {
        if (all || GetItemState(row, wxLIST_STATE_SELECTED) != 0) {
            text << GetItemText(row, kTimeColumn) << '\t' << GetItemText(row, kMessageColumn) << '\n';
        }
    }
    return text;
}

void CopyTextToClipboard(TavorinStudio* mainFrame, const wxString& text)
{
    if (!wxTheClipboard->Open()) {
        mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to open the clipboard!");
        return;
    }
    wxTheClipboard->Clear();
    // The clipboard takes ownership of the data object, so it is not deleted here.
    if (!wxTheClipboard->SetData(new wxTextDataObject(text))) {
        mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to copy the lines to the clipboard!");
    }
    // Reached after a failed SetData too, or the clipboard would stay open.
    wxTheClipboard->Close();
}

void StatusListCtrl::CopyToClipboard(bool all) { CopyTextToClipboard(m_mainFrame, GetSelectedLog(all)); }

void StatusListCtrl::OnRightClicked(wxContextMenuEvent& /*event*/) { PopupMenu(m_menu.get()); }

void StatusListCtrl::OnCopySelected(wxCommandEvent& /*event*/) { CopyToClipboard(false); }

void StatusListCtrl::OnCopyAll(wxCommandEvent& /*event*/) { CopyToClipboard(true); }

void StatusListCtrl::OnClear(wxCommandEvent& /*event*/)
{
    TavorinStudio* mainFrame = m_mainFrame;
    // CallAfter lets the menu event finish before the log is cleared. The lambda captures the main
    // window and not the list.
    CallAfter([mainFrame] { mainFrame->HandleLogMessage(LOGLEVEL_INFO, wxEmptyString, wxEmptyString, true); });
}

void StatusListCtrl::OnColumnClicked(wxListEvent& event)
{
    if (event.GetColumn() != kTimeColumn) {
        return;
    }
    // A reference into the configuration, so the flip also decides where AddMessage puts the next
    // line.
    bool& ascending = m_mainFrame->GetConfig().statuslogSortASC;
    ascending = !ascending;
    wxCheckedListCtrl::DrawHeaderSortIcons(this, kTimeColumn, ascending);
    SortItems(IntCompareFunction, ascending ? 1 : 0);
}
