// The main window's flat docking look: the window background and no pane
// border, kept when the system colours change.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>

class MyDockArtProvider : public wxAuiDefaultDockArt {
public:
    MyDockArtProvider();
    void UpdateColoursFromSystem() override;

private:
    void ApplyFlatLook();
};
