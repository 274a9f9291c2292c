/*
 * Runs the idle work depth first over the windows that are shown, passing one event object down
 * the recursion and reporting whether a window on the way asked for more time.
 */
#include "wx/app/IdleWalk.h"

#include <wx/bookctrl.h>
#include <wx/event.h>
#include <wx/window.h>

namespace studio {

bool SendIdleToShown(wxWindow& top, wxIdleEvent& event)
{
    bool needMore = false;
    top.OnInternalIdle();
    if (top.HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
        event.SetEventObject(&top);
        top.HandleWindowEvent(event);
        needMore = event.MoreRequested();
    }
    const auto* book = wxDynamicCast(&top, wxBookCtrlBase);
    const wxWindow* selected = book != nullptr ? book->GetCurrentPage() : nullptr;
    for (wxWindow* child : top.GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) {
            continue;
        }
        // FindPage tells the pages from the book's other children, such as its tab control, which
        // are not the current page but still need their turn.
        if (book != nullptr && child != selected && book->FindPage(child) != wxNOT_FOUND) {
            continue;
        }
        if (SendIdleToShown(*child, event)) {
            needMore = true;
        }
    }
    return needMore;
}

}  // namespace studio
