// A report list whose rows carry a check box. For now only its sort arrow
// helper, which any report list may use; the check boxes come later.
#pragma once

#include <wx/listctrl.h>

class wxCheckedListCtrl : public wxListCtrl {
public:
    using wxListCtrl::wxListCtrl;

    // Shows the toolkit's sort arrow on that column's header.
    static void DrawHeaderSortIcons(wxListCtrl* list, int column, bool ascending);
};
