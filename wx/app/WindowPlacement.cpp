/*
 * Sizes and moves top-level windows against the client area of one display, which leaves out room
 * taken by panels. GrowToBestSize ends in FitOnDisplay, so the display's limit wins over the best
 * size.
 */
#include "wx/app/WindowPlacement.h"

#include <algorithm>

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
        // Passing the rectangle also moves the window to the area's corner.
        window->SetSize(area);
    }
}

void GrowToBestSize(wxTopLevelWindow* window)
{
    wxSize size = window->GetSize();
    // Raises width and height separately: 400x900 with a best size of 600x500 becomes 600x900.
    size.IncTo(window->GetBestSize());
    if (size != window->GetSize()) {
        window->SetSize(size);
    }
    FitOnDisplay(window);
}

void CentreAt(wxTopLevelWindow* window, const wxPoint& centre)
{
    const int display = wxDisplay::GetFromPoint(centre);
    const wxRect area = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
    wxRect rect = window->GetRect();
    // On an area from 0 to 1919, a window 800 wide centred at 1800 would start at 1400 and is held
    // at 1120.
    rect.x = centre.x - rect.width / 2;
    rect.y = centre.y - rect.height / 2;
    // Too large a window keeps its top left corner on the display.
    rect.x = std::max(area.x, std::min(rect.x, area.GetRight() + 1 - rect.width));
    rect.y = std::max(area.y, std::min(rect.y, area.GetBottom() + 1 - rect.height));
    window->Move(rect.GetPosition());
}
