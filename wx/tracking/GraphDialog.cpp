#include "wx/tracking/GraphDialog.h"

#include "wx/frame/TavorinStudio.h"

GraphDialog::GraphDialog(TavorinStudio*, wxWindow* parent, const wxString& title, const wxString& yLabel)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      yLabel(yLabel)
{
    Bind(wxEVT_CLOSE_WINDOW, &GraphDialog::OnClose, this);
}

GraphDialog::~GraphDialog() = default;

void GraphDialog::AddLayer(const wxString& name, const std::vector<double>& x, const std::vector<double>& y,
                           const wxPen& pen)
{
    layers.push_back({name, x, y, pen});
    Refresh();
}

void GraphDialog::ClearLayers() { layers.clear(); }

void GraphDialog::OnClose(wxCloseEvent&)
{
    // The owner destroys the window; closing only hides it.
    closed = true;
    Hide();
}
