// A report list whose rows carry a check box in a check column. Each row has
// two extra state bits beside the list control's own, checked and enabled,
// kept in a vector parallel to the rows; the row's image shows them. Rows
// can carry a node's identity as their data and sort by node. A toggle made
// with the mouse is queued to the list itself as a list event:
// wxEVT_LIST_BEGIN_LABEL_EDIT when the row became checked,
// wxEVT_LIST_END_LABEL_EDIT when it became unchecked.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/listctrl.h>
#include <wx/vector.h>

class wxDPIChangedEvent;
class wxSysColourChangedEvent;

// The extra state bits; they travel in the state words of the item calls
// beside the list control's own bits.
#define wxLIST_STATE_CHECKED 0x1000
#define wxLIST_STATE_ENABLED 0x2000

// The node order for any list sort: gateways first, then by node ID
// (bits 16-30 of the row data); direction 1 is ascending, anything else
// the exact reverse.
int wxCALLBACK NodeIDCompareFunction(wxIntPtr data1, wxIntPtr data2, wxIntPtr direction);

class wxCheckedListCtrl : public wxListCtrl {
public:
    // The check-box images, by index.
    enum CheckImage {
        CHECK_IMAGE_UNCHECKED = 0,
        CHECK_IMAGE_CHECKED = 1,
        CHECK_IMAGE_UNDETERMINED = 2,  // header only
        CHECK_IMAGE_UNCHECKED_DISABLED = 3,
        CHECK_IMAGE_CHECKED_DISABLED = 4,
        CHECK_IMAGE_UNDETERMINED_DISABLED = 5,  // header only
    };
    // Row data bits of a node.
    static constexpr std::uint32_t kGatewayBit = 0x80000000u;

    wxCheckedListCtrl() = default;
    wxCheckedListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxLC_SINGLE_SEL,
                      const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);
    ~wxCheckedListCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxLC_SINGLE_SEL,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);
    // Draws the six check boxes with the native renderer for this control.
    bool CreateImageList();

    // The window's own; the rows keep their enabled bits.
    bool Enable(bool enable = true) override;
    using wxListCtrl::IsEnabled;

    // ---- Columns ----
    long InsertCheckColumn(long col, const wxString& heading, int format = wxLIST_FORMAT_LEFT,
                           int width = wxLIST_AUTOSIZE);
    long InsertCheckColumn(long col, const wxListItem& info);
    long InsertColumn(long col, const wxString& heading, int format = wxLIST_FORMAT_LEFT,
                      int width = wxLIST_AUTOSIZE);
    long InsertColumn(long col, const wxListItem& info);
    bool DeleteColumn(int col) override;
    bool DeleteAllColumns() override;
    int GetCheckColumn() const { return m_checkColumn; }

    // ---- Rows ----
    long InsertItem(wxListItem& info);
    long InsertItem(long index, const wxString& label);
    long InsertItem(long index, const wxString& label, int imageIndex);
    // Row images belong to the check box: refused.
    long InsertItem(long index, int imageIndex);
    bool SetItemImage(long item, int image, int selImage = -1);
    bool SetItemColumnImage(long item, long column, int image);

    bool SetItem(long index, int col, const wxString& label, int imageId = -1);
    bool SetItem(wxListItem& info);
    bool SetItemState(long item, long state, long stateMask);
    bool GetItem(wxListItem& info) const;
    // -1 when the row cannot be read.
    int GetItemState(long item, long stateMask) const;

    bool IsChecked(long item) const;
    bool IsEnabled(long item) const;
    void Check(long item, bool check);
    void Enable(long item, bool enable);
    void CheckAll(bool check = true);
    void EnableAll(bool enable = true);
    void EnableHeaderCheckbox(bool enable = true) { m_headerBoxEnabled = enable; }
    void UpdateColumnCheckbox();
    int GetCheckedItemCount() const;

    bool DeleteItem(long item);
    bool DeleteAllItems();
    void ClearAll();

    // ---- Nodes and sorting ----
    // Bits 0-15 the addressing ID, bits 16-31 the node ID, bit 31 also for a gateway.
    void SetNodeData(long item, unsigned addressingID, unsigned nodeID, bool gateway);
    // The addressing ID stored by SetNodeData.
    unsigned GetNodeID(long item) const;
    // A sort by node in the current direction with the arrow on col, through
    // a posted header click.
    void SetSortColumn(int col);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }
    bool SortItems();
    // Sorts like the list control; every row keeps its extra bits and the
    // selected row stays selected.
    bool SortItems(wxListCtrlCompare compare, wxIntPtr data);

    static void DrawHeaderSortIcons(wxListCtrl* list, int column, bool ascending);
    static int GetItemImageFromAdditionalState(std::uint64_t state);

    void OnMouseEvent(wxMouseEvent& event);
    void OnColumnClicked(wxListEvent& event);
    void OnDPIChanged(wxDPIChangedEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

protected:
    wxSize DoGetBestClientSize() const override { return wxDefaultSize; }

private:
    static constexpr std::uint64_t kExtraBits = wxLIST_STATE_CHECKED | wxLIST_STATE_ENABLED;

    bool ValidRow(long item) const { return item >= 0 && static_cast<std::size_t>(item) < m_rowStates.size(); }
    // Stores the row's extra bits and shows them as its image.
    void ApplyRowState(long item, std::uint64_t extra);
    void SetColumnImage(int image);

    std::vector<std::uint64_t> m_rowStates;
    wxVector<wxBitmapBundle> m_images;
    bool m_headerBoxEnabled = true;
    bool m_allEnabled = true;
    int m_checkColumn = -1;
    int m_sortColumn = -1;
    bool m_ascending = true;
    bool m_headerToggle = true;
};
