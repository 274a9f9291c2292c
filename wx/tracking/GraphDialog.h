// A resizable window with one plot of named line series against elapsed
// time, looking like the main window's plots. Built hidden; its owner sizes,
// shows and deletes it.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/pen.h>
#include <wx/string.h>

class TavorinStudio;
class mpFXYVector;
class mpWindow;
class wxCloseEvent;
class wxIconizeEvent;
class wxMaximizeEvent;
class wxSizeEvent;

class GraphDialog : public wxDialog {
public:
    struct Layer {
        wxString name;
        std::vector<double> x;
        std::vector<double> y;
        wxPen pen;
        // Owned by the plot.
        mpFXYVector* series = nullptr;
    };

    // Built hidden.
    GraphDialog(TavorinStudio* studio, wxWindow* parent, const wxString& title, const wxString& yLabel);
    ~GraphDialog() override;

    // x in seconds; x and y must hold one value per point.
    void AddLayer(const wxString& name, const std::vector<double>& x, const std::vector<double>& y, const wxPen& pen);
    void ClearLayers();
    // Fixes the visible y range; x still follows the data.
    void FitY(double min, double max);
    // True once the user has closed the window, which is then only hidden.
    bool IsClosed() const { return closed; }

    const std::vector<Layer>& Layers() const { return layers; }
    const wxString& YLabel() const { return yLabel; }
    mpWindow* GetPlot() const { return plot; }
    // Refits of the plot so far, for tests of the size handling.
    unsigned long RefitCount() const { return refits; }

private:
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMaximize(wxMaximizeEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void Refit();

    TavorinStudio* studio;
    mpWindow* plot = nullptr;  // a child window
    wxString yLabel;
    std::vector<Layer> layers;
    bool maximized = false;
    bool closed = false;
    unsigned long refits = 0;
};
