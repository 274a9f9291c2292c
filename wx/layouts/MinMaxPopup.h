// The axis-range popup of a plot window, in its least form: a plain dialog
// that keeps what it was filled with and applies it to its plot's locks.
// Its layout and controls come with the plot layout dialogs.
#pragma once

#include <wx/dialog.h>

class mpWindow;

class MinMaxPopup : public wxDialog {
public:
    // The plot window is the popup's parent.
    explicit MinMaxPopup(mpWindow* parent);
    ~MinMaxPopup() override;

    // Fills the popup for one axis; does not show it.
    void SetMinMax(bool minLocked, double minValue, bool maxLocked, double maxValue, bool isX,
                   const wxString& title);
    // Writes the lock values of the axis it was filled for and applies the
    // lock flags, minimum first.
    void OnButtonApply(wxCommandEvent& event);

    // What the last SetMinMax gave; tests and the later controls read and
    // change them.
    mpWindow* plotWindow;
    bool minLocked = false;
    bool maxLocked = false;
    double minValue = -2.0;
    double maxValue = 2.0;
    bool isX = false;
};
