/*
 * Lets the user lock the ends of one plot axis. SetMinMax loads the fields and must run before the
 * popup is used for an axis, as it also records whether X or Y is meant. Ticking a box, or
 * clicking the panels and text around it, only enables or disables the matching field. The plot
 * changes in OnButtonApply alone, which checks both fields first, puts the bounds in order and
 * then hides the popup.
 */
#include "wx/layouts/MinMaxPopup.h"

#include <cmath>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "wx/app/FindControl.h"
#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"

namespace {

const wxColour kInvalidField(255, 0, 0, 255);

// The current numeric locale both ways, so a value the popup wrote reads back.
wxString FormatBound(double value) { return wxString::Format("%.2f", value); }

// Reads the whole text as a finite number; an invalid field turns red.
bool ReadBound(wxTextCtrl* field, double& value)
{
    double read = 0;
    const bool valid = field->GetValue().ToDouble(&read) && std::isfinite(read);
    field->SetBackgroundColour(valid ? wxNullColour : kInvalidField);
    if (valid) {
        value = read;
    }
    return valid;
}

}  // namespace

MinMaxPopup::MinMaxPopup(mpWindow* parent) : m_plot(parent)
{
    TavorinStudio::LoadDialog(this, parent, "MinMaxPopup");
    if (GetHandle() == nullptr) {
        // Without its layout the popup is still a window the plot can show.
        Create(parent, wxID_ANY, "Axis Range");
    }
    m_minEnable = FindControl<wxCheckBox>(this, "minmax_min_enable");
    m_maxEnable = FindControl<wxCheckBox>(this, "minmax_max_enable");
    m_min = FindControl<wxTextCtrl>(this, "minmax_min");
    m_max = FindControl<wxTextCtrl>(this, "minmax_max");
    InitializeTooltips();

    auto* minPanel1 = FindControl<wxPanel>(this, "minmax_min_panel1");
    auto* minPanel2 = FindControl<wxPanel>(this, "minmax_min_panel2");
    auto* maxPanel1 = FindControl<wxPanel>(this, "minmax_max_panel1");
    auto* maxPanel2 = FindControl<wxPanel>(this, "minmax_max_panel2");
    auto* minText = FindControl<wxStaticText>(this, "minmax_min_text");
    auto* maxText = FindControl<wxStaticText>(this, "minmax_max_text");
    // The handlers are bound together or not at all. When one of these parts is missing, the popup
    // still opens but its Apply button does nothing.
    if (minPanel1 == nullptr || minPanel2 == nullptr || maxPanel1 == nullptr || maxPanel2 == nullptr ||
        minText == nullptr || maxText == nullptr) {
        return;
    }
    // Button and checkbox events travel up to the parent window, so the dialog can catch them by
    // id. Mouse events do not, which is why the panels and texts below need a binding of their
    // own.
    Bind(wxEVT_BUTTON, &MinMaxPopup::OnButtonApply, this, XRCID("minmax_apply"));
    Bind(wxEVT_CHECKBOX, &MinMaxPopup::OnCheckBox, this, XRCID("minmax_min_enable"));
    Bind(wxEVT_CHECKBOX, &MinMaxPopup::OnCheckBox, this, XRCID("minmax_max_enable"));
    minPanel1->Bind(wxEVT_LEFT_UP, &MinMaxPopup::MinToggle, this);
    minText->Bind(wxEVT_LEFT_UP, &MinMaxPopup::MinToggle, this);
    minPanel2->Bind(wxEVT_LEFT_UP, &MinMaxPopup::MinEnable, this);
    maxPanel1->Bind(wxEVT_LEFT_UP, &MinMaxPopup::MaxToggle, this);
    maxText->Bind(wxEVT_LEFT_UP, &MinMaxPopup::MaxToggle, this);
    maxPanel2->Bind(wxEVT_LEFT_UP, &MinMaxPopup::MaxEnable, this);
}

MinMaxPopup::~MinMaxPopup() = default;

// The four controls count as one set: the methods that touch them do nothing if a single one is
// missing.
bool MinMaxPopup::HasFields() const
{
    return m_minEnable != nullptr && m_maxEnable != nullptr && m_min != nullptr && m_max != nullptr;
}

void MinMaxPopup::InitializeTooltips()
{
    auto* apply = FindControl<wxButton>(this, "minmax_apply");
    if (!HasFields() || apply == nullptr) {
        return;
    }
    m_minEnable->SetToolTip("Enable a lock for the minimum value.");
    m_maxEnable->SetToolTip("Enable a lock for the maximum value.");
    m_min->SetToolTip("The minimum value.");
    m_max->SetToolTip("The maximum value.");
    apply->SetToolTip("Lock the axis with the provided minimum and maximum values");
}

void MinMaxPopup::SetMinMax(bool minLocked, double minValue, bool maxLocked, double maxValue, bool isX,
                            const wxString& title)
{
    if (!HasFields()) {
        return;
    }
    SetTitle(title);
    m_minLocked = minLocked;
    m_minValue = minValue;
    m_maxLocked = maxLocked;
    m_maxValue = maxValue;
    m_isX = isX;
    m_minEnable->SetValue(minLocked);
    m_maxEnable->SetValue(maxLocked);
    // ChangeValue, unlike SetValue, sends no text event.
    m_min->ChangeValue(FormatBound(minValue));
    m_max->ChangeValue(FormatBound(maxValue));
    m_min->SetBackgroundColour(wxNullColour);
    m_max->SetBackgroundColour(wxNullColour);
    MatchFieldsToBoxes();
}

void MinMaxPopup::MatchFieldsToBoxes()
{
    if (!HasFields()) {
        return;
    }
    m_min->Enable(m_minEnable->GetValue());
    m_max->Enable(m_maxEnable->GetValue());
}

void MinMaxPopup::OnCheckBox(wxCommandEvent&) { MatchFieldsToBoxes(); }

void MinMaxPopup::ClickBox(wxCheckBox* box, bool toggle, wxMouseEvent& event)
{
    // Skipped first, so the clicked panel or text still gets its normal mouse handling on each
    // path.
    event.Skip();
    if (box == nullptr) {
        return;
    }
    // SetValue sends no checkbox event, so OnCheckBox does not run and the fields must be matched
    // by hand. On a ticked box a toggle clears it, while the other mode leaves it ticked.
    box->SetValue(toggle ? !box->GetValue() : true);
    MatchFieldsToBoxes();
}

void MinMaxPopup::MinToggle(wxMouseEvent& event) { ClickBox(m_minEnable, true, event); }

void MinMaxPopup::MinEnable(wxMouseEvent& event) { ClickBox(m_minEnable, false, event); }

void MinMaxPopup::MaxToggle(wxMouseEvent& event) { ClickBox(m_maxEnable, true, event); }

void MinMaxPopup::MaxEnable(wxMouseEvent& event) { ClickBox(m_maxEnable, false, event); }

// Works on local copies until both fields have passed, so a bad entry leaves the members and the
// plot untouched and the popup open.
void MinMaxPopup::OnButtonApply(wxCommandEvent&)
{
    if (!HasFields()) {
        return;
    }
    const bool minLocked = m_minEnable->GetValue();
    const bool maxLocked = m_maxEnable->GetValue();
    double minimum = m_minValue;
    double maximum = m_maxValue;
    bool valid = true;
    if (minLocked) {
        // ReadBound stands left of && on purpose: the second field is read and marked even if the
        // first was invalid, so both turn red in one go.
        valid = ReadBound(m_min, minimum) && valid;
    } else {
        m_min->SetBackgroundColour(wxNullColour);
    }
    if (maxLocked) {
        valid = ReadBound(m_max, maximum) && valid;
    } else {
        m_max->SetBackgroundColour(wxNullColour);
    }
    Refresh();
    if (!valid) {
        return;
    }
    // Ends are compared only when both are locked. Equal ends would leave an axis of no height or
    // width: 5 and 5 become 4.99 and 5.01. Reversed ends such as 10 and 2 are swapped to 2 and 10.
    if (minLocked && maxLocked) {
        if (minimum == maximum) {
            minimum -= 0.01;
            maximum += 0.01;
        } else if (minimum > maximum) {
            std::swap(minimum, maximum);
        }
    }
    m_minLocked = minLocked;
    m_maxLocked = maxLocked;
    if (minLocked) {
        m_minValue = minimum;
        // The field shows two decimals while the plot gets the full number: 1.239 is displayed as
        // 1.24.
        m_min->ChangeValue(FormatBound(minimum));
    }
    if (maxLocked) {
        m_maxValue = maximum;
        m_max->ChangeValue(FormatBound(maximum));
    }

    plot::AxisLocks& locks = m_plot->Locks();
    if (m_isX) {
        // Each bound is written before its lock call, because that call refits the axis and needs
        // the new value. An unlocked end keeps its old bound in the plot.
        if (minLocked) {
            locks.xMinValue = minimum;
        }
        m_plot->LockXAspectMin(minLocked);
        if (maxLocked) {
            locks.xMaxValue = maximum;
        }
        m_plot->LockXAspectMax(maxLocked);
    } else {
        if (minLocked) {
            locks.yMinValue = minimum;
        }
        m_plot->LockYAspectMin(minLocked);
        if (maxLocked) {
            locks.yMaxValue = maximum;
        }
        m_plot->LockYAspectMax(maxLocked);
    }
    Hide();
}
