/*
 * Gives docked panes the system window colour as background and no border, set again after each
 * base-class colour update, which would otherwise overwrite the background.
 */
#include "wx/app/MyDockArtProvider.h"

#include <wx/aui/framemanager.h>
#include <wx/settings.h>

MyDockArtProvider::MyDockArtProvider() { ApplyFlatLook(); }

void MyDockArtProvider::UpdateColoursFromSystem()
{
    wxAuiDefaultDockArt::UpdateColoursFromSystem();
    ApplyFlatLook();
}

void MyDockArtProvider::ApplyFlatLook()
{
    SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 0);
}
