/*
 * Filters a splitter's paint events: the bound handler tests the update region and lets the
 * default painting run only when the splitter is unsplit or part of the region lies outside its
 * visible panes.
 */
#include "wx/controls/SashPaint.h"

#include <wx/region.h>
#include <wx/splitter.h>

bool PaintReachesSash(const wxSplitterWindow& splitter, const wxRegion& region)
{
    if (!splitter.IsSplit()) {
        return true;
    }
    // What the panes cover, they draw over: only the rest is the splitter's.
    wxRegion rest(region);
    for (const wxWindow* pane : {splitter.GetWindow1(), splitter.GetWindow2()}) {
        if (pane != nullptr && pane->IsShown()) {
            rest.Subtract(pane->GetRect());
        }
    }
    return !rest.IsEmpty();
}

void PaintSashOnlyWhereExposed(wxSplitterWindow& splitter)
{
    splitter.Bind(wxEVT_PAINT, [&splitter](wxPaintEvent& event) {
        if (PaintReachesSash(splitter, splitter.GetUpdateRegion())) {
            // Skip passes the event on to the splitter's own paint handler.
            event.Skip();
        }
    });
}
