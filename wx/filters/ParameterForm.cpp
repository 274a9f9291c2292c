/*
 * Turns parameter texts into checked numbers and back, and looks up a dialog's buttons for their
 * tooltips. ParameterForm's template code calls the two number functions.
 */
#include "wx/filters/ParameterForm.h"

#include <cmath>

bool ParseParameter(const wxString& text, ParameterRule rule, double& value)
{
    double number = 0.0;
    // ToDouble converts the whole text or fails; empty text fails too.
    if (!text.ToDouble(&number) || !std::isfinite(number)) {
        return false;
    }
    bool passes = true;
    switch (rule) {
    case ParameterRule::UnitInterval:
        passes = number >= 0.0 && number <= 1.0;
        break;
    case ParameterRule::AtLeastZero:
        passes = number >= 0.0;
        break;
    case ParameterRule::AboveZero:
        passes = number > 0.0;
        break;
    case ParameterRule::AboveZeroOrMinusOne:
        passes = number > 0.0 || number == -1.0;
        break;
    case ParameterRule::AnyNumber:
        break;
    }
    // A refused text leaves the caller's value untouched.
    if (passes) {
        value = number;
    }
    return passes;
}

// For example, 1234567 becomes 1.23457e+06, which reads back as 1234570.
wxString FormatParameter(double value) { return wxString::Format("%g", value); }

TippedButtons::TippedButtons(const wxWindow& dialog, const std::vector<TippedButton>& buttons) : m_buttons(buttons)
{
    for (const TippedButton& button : m_buttons) {
        // A missing button is kept as null, so both lists stay in step by index.
        m_controls.push_back(FindControl<wxButton>(&dialog, button.name));
    }
}

bool TippedButtons::Complete() const
{
    for (const wxButton* button : m_controls) {
        if (button == nullptr) {
            return false;
        }
    }
    return true;
}

void TippedButtons::SetTooltips() const
{
    // Call only after Complete returned true, since the pointers are used unchecked.
    for (std::size_t index = 0; index < m_buttons.size(); ++index) {
        m_controls[index]->SetToolTip(wxString::FromUTF8(m_buttons[index].tooltip));
    }
}
