// The main window's toolbars drawn flat on the window background, with a
// wider drop-down arrow than the toolkit's.
#pragma once

#include <wx/aui/auibar.h>

class MyToolBarArtProvider : public wxAuiGenericToolBarArt {
public:
    MyToolBarArtProvider();
    wxAuiToolBarArt* Clone() override;
    void DrawBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
};
