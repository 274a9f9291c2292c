#include "wx/layouts/MinMaxPopup.h"

#include "wx/controls/MathPlot.h"

MinMaxPopup::MinMaxPopup(mpWindow* parent) : wxDialog(parent, wxID_ANY, "MinMaxPopup"), plotWindow(parent) {}

MinMaxPopup::~MinMaxPopup() = default;

void MinMaxPopup::SetMinMax(bool minLockedValue, double minimum, bool maxLockedValue, double maximum, bool xAxis,
                            const wxString& title)
{
    SetTitle(title);
    minLocked = minLockedValue;
    minValue = minimum;
    maxLocked = maxLockedValue;
    maxValue = maximum;
    isX = xAxis;
}

void MinMaxPopup::OnButtonApply(wxCommandEvent&)
{
    plot::AxisLocks& locks = plotWindow->Locks();
    if (isX) {
        if (minLocked) {
            locks.xMinValue = minValue;
        }
        plotWindow->LockXAspectMin(minLocked);
        if (maxLocked) {
            locks.xMaxValue = maxValue;
        }
        plotWindow->LockXAspectMax(maxLocked);
    } else {
        if (minLocked) {
            locks.yMinValue = minValue;
        }
        plotWindow->LockYAspectMin(minLocked);
        if (maxLocked) {
            locks.yMaxValue = maxValue;
        }
        plotWindow->LockYAspectMax(maxLocked);
    }
}
