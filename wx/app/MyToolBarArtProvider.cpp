#include "wx/app/MyToolBarArtProvider.h"

#include <wx/dc.h>
#include <wx/settings.h>

MyToolBarArtProvider::MyToolBarArtProvider() { SetElementSize(wxAUI_TBART_DROPDOWN_SIZE, 14); }

wxAuiToolBarArt* MyToolBarArtProvider::Clone() { return new MyToolBarArtProvider; }

void MyToolBarArtProvider::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    // One pixel beyond the rectangle, so that the current pen's outline
    // falls outside and only the window colour shows.
    wxRect grown = rect;
    grown.Inflate(1);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(grown);
}
