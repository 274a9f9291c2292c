// A report list whose rows carry a check box and a node data word.
// Least form: the check boxes are the toolkit's own; the list widgets' item
// completes the control in place.
#pragma once

#include <wx/listctrl.h>

class wxCheckedListCtrl : public wxListCtrl {
public:
    using wxListCtrl::wxListCtrl;

    // Shows the toolkit's sort arrow on that column's header.
    static void DrawHeaderSortIcons(wxListCtrl* list, int column, bool ascending);

    // ---- Least form used by the sensor dialogs' node list ----
    long InsertCheckColumn(long index, const wxString& title, int format, int width);
    bool IsChecked(long row) const;
    void Check(long row, bool checked);
    void CheckAll(bool checked);
    // Row data: node ID in bits 0-15, the device's node number in 16-30, gateway in 31.
    void SetNodeData(long row, unsigned nodeID, unsigned deviceNodeNumber, bool gateway);
    unsigned GetNodeID(long row) const;
    void SetSortColumn(int column);
    // Gateways first, then by device node number, in the current direction.
    void SortItems();

private:
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
