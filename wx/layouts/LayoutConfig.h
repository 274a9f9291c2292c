// The plot channel picker behind each cell's "Change" button of the layout
// wizard, in its least form: it lists nothing and selects nothing, and shows
// as an empty dialog. Its own item completes it in place.
#pragma once

#include <wx/dialog.h>

#include "wx/tracking/GraphSpec.h"

class TavorinStudio;

class LayoutConfigDialog : public wxDialog {
public:
    // `parent`: the layout wizard; the main window answers for the settings.
    LayoutConfigDialog(wxWindow* parent, TavorinStudio* mainFrame);
    ~LayoutConfigDialog() override;

    // The channel tree refilled from the settings.
    void FillGraph();
    void SelectGraphItem(const GraphSpec& channel);

private:
    TavorinStudio* m_mainFrame;
};
