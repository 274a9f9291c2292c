// A resizable window that plots named line series over time. In its least
// form it keeps the series (points and pen) for whoever reads them; the
// drawing comes with the graph window's own item.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/pen.h>
#include <wx/string.h>

class TavorinStudio;
class wxCloseEvent;

class GraphDialog : public wxDialog {
public:
    struct Layer {
        wxString name;
        std::vector<double> x;
        std::vector<double> y;
        wxPen pen;
    };

    // Built hidden.
    GraphDialog(TavorinStudio* studio, wxWindow* parent, const wxString& title, const wxString& yLabel);
    ~GraphDialog() override;

    // x and y must hold one value per point.
    void AddLayer(const wxString& name, const std::vector<double>& x, const std::vector<double>& y, const wxPen& pen);
    void ClearLayers();
    // True once the user has closed the window, which is then only hidden.
    bool IsClosed() const { return closed; }

    const std::vector<Layer>& Layers() const { return layers; }
    const wxString& YLabel() const { return yLabel; }

private:
    void OnClose(wxCloseEvent& event);

    wxString yLabel;
    std::vector<Layer> layers;
    bool closed = false;
};
