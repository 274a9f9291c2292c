#include "wx/app/WindowPlacement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

void FitOnDisplay(wxTopLevelWindow* window)
{
    int display = wxDisplay::GetFromWindow(window);
    // The toolkit may name the nearest display for a window that lies on none.
    if (display == wxNOT_FOUND ||
        !wxDisplay(static_cast<unsigned>(display)).GetGeometry().Intersects(window->GetRect())) {
        window->CentreOnScreen(wxBOTH);
        display = 0;
    }
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = window->GetSize();
    if (size.x > area.width || size.y > area.height) {
        window->SetSize(area);
    }
}

void GrowToBestSize(wxTopLevelWindow* window)
{
    wxSize size = window->GetSize();
    size.IncTo(window->GetBestSize());
    if (size != window->GetSize()) {
        window->SetSize(size);
    }
    FitOnDisplay(window);
}
