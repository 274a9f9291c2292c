// The axis range popup of a plot window: locks the lower end, the upper end
// or both ends of one axis to typed values. It only edits: the lock flags
// and bounds live in the plot, which refits the axis on every lock change.
#pragma once

#include <wx/dialog.h>

class mpWindow;
class wxCheckBox;
class wxMouseEvent;
class wxTextCtrl;

class MinMaxPopup : public wxDialog {
public:
    // The plot window is the popup's parent.
    explicit MinMaxPopup(mpWindow* parent);
    ~MinMaxPopup() override;

    // Fills the popup for one axis and clears earlier marks; does not show it.
    void SetMinMax(bool minLocked, double minValue, bool maxLocked, double maxValue, bool isX,
                   const wxString& title);
    void InitializeTooltips();

    // Writes the checked ends into the plot's bounds and sets both lock
    // flags of the axis, minimum first; a field that does not read as a
    // finite number turns red and nothing reaches the plot.
    void OnButtonApply(wxCommandEvent& event);
    // Each field is enabled exactly while its box is ticked.
    void OnCheckBox(wxCommandEvent& event);
    void MinToggle(wxMouseEvent& event);
    void MinEnable(wxMouseEvent& event);
    void MaxToggle(wxMouseEvent& event);
    void MaxEnable(wxMouseEvent& event);

private:
    bool HasFields() const;
    void MatchFieldsToBoxes();
    // Inverts the box, or only ticks it.
    void ClickBox(wxCheckBox* box, bool toggle, wxMouseEvent& event);

    mpWindow* m_plot;
    bool m_minLocked = false;
    bool m_maxLocked = false;
    double m_minValue = -2.0;
    double m_maxValue = 2.0;
    bool m_isX = false;
    // From the layout, found once; null when it lacks them.
    wxCheckBox* m_minEnable = nullptr;
    wxCheckBox* m_maxEnable = nullptr;
    wxTextCtrl* m_min = nullptr;
    wxTextCtrl* m_max = nullptr;
};
