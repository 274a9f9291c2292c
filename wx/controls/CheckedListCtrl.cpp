#include "wx/controls/CheckedListCtrl.h"

void wxCheckedListCtrl::DrawHeaderSortIcons(wxListCtrl* list, int column, bool ascending)
{
    if (list != nullptr) {
        list->ShowSortIndicator(column, ascending);
    }
}
