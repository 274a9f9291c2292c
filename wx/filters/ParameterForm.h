// The numeric text fields and check boxes of a parameter dialog, each bound
// to one field of a settings record: shown with "%g", read back with the
// locale's conversion, every text checked against its rule and marked red
// while it fails. Both parameter dialogs are built on it.
#pragma once

#include <cstddef>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "wx/app/FindControl.h"

// What a parameter text must hold besides a finite number.
enum class ParameterRule {
    UnitInterval,         // 0 <= v <= 1
    AtLeastZero,          // v >= 0
    AboveZero,            // v > 0
    AboveZeroOrMinusOne,  // v > 0, or exactly -1 (switches the feature off)
    AnyNumber,
};

// The number the whole text holds, in `value`, when it is finite and passes
// the rule. "inf" and "nan" convert but are refused: the record becomes the
// library's default for every node.
bool ParseParameter(const wxString& text, ParameterRule rule, double& value);
// At most six significant digits, no trailing zeros, in the numeric locale.
wxString FormatParameter(double value);

template <class Record>
struct TextParameter {
    const char* name;
    ParameterRule rule;
    const char* tooltip;
    double& (*field)(Record&);
};

template <class Record>
struct CheckParameter {
    const char* name;
    const char* tooltip;
    bool& (*field)(Record&);
};

// A button of the dialog, named for its tooltip.
struct TippedButton {
    const char* name;
    const char* tooltip;
};

// The controls of one record's fields, looked up once when the dialog is built.
template <class Record>
class ParameterForm {
public:
    ParameterForm(const wxWindow& dialog, const std::vector<TextParameter<Record>>& texts,
                  const std::vector<CheckParameter<Record>>& boxes)
        : m_texts(texts), m_boxes(boxes), m_marked(texts.size(), false)
    {
        for (const TextParameter<Record>& text : m_texts) {
            m_textControls.push_back(FindControl<wxTextCtrl>(&dialog, text.name));
        }
        for (const CheckParameter<Record>& box : m_boxes) {
            m_boxControls.push_back(FindControl<wxCheckBox>(&dialog, box.name));
        }
    }

    // Whether every text field and check box was found.
    bool Complete() const
    {
        for (const wxTextCtrl* text : m_textControls) {
            if (text == nullptr) {
                return false;
            }
        }
        for (const wxCheckBox* box : m_boxControls) {
            if (box == nullptr) {
                return false;
            }
        }
        return true;
    }

    // Puts the record's values into the controls without a text-change event.
    // Only on a complete form.
    void Show(Record record) const
    {
        for (std::size_t index = 0; index < m_texts.size(); ++index) {
            m_textControls[index]->ChangeValue(FormatParameter(m_texts[index].field(record)));
        }
        for (std::size_t index = 0; index < m_boxes.size(); ++index) {
            m_boxControls[index]->SetValue(m_boxes[index].field(record));
        }
    }

    // Takes every control into the record and marks every text by its rule;
    // true when all texts pass. Only on a complete form.
    bool Read(Record& record)
    {
        bool allValid = true;
        for (std::size_t index = 0; index < m_texts.size(); ++index) {
            double value = 0.0;
            const bool valid = ParseParameter(m_textControls[index]->GetValue(), m_texts[index].rule, value);
            if (valid) {
                m_texts[index].field(record) = value;
            }
            Mark(index, !valid);
            allValid = allValid && valid;
        }
        for (std::size_t index = 0; index < m_boxes.size(); ++index) {
            m_boxes[index].field(record) = m_boxControls[index]->GetValue();
        }
        return allValid;
    }

    // The tables are UTF-8 ("°/s", "m/s²") whatever the locale.
    void SetTooltips() const
    {
        for (std::size_t index = 0; index < m_texts.size(); ++index) {
            m_textControls[index]->SetToolTip(wxString::FromUTF8(m_texts[index].tooltip));
        }
        for (std::size_t index = 0; index < m_boxes.size(); ++index) {
            m_boxControls[index]->SetToolTip(wxString::FromUTF8(m_boxes[index].tooltip));
        }
    }

private:
    // Only a change of the mark touches the background, so a keystroke
    // restyles the one field it changed.
    void Mark(std::size_t index, bool bad)
    {
        if (m_marked[index] == bad) {
            return;
        }
        m_marked[index] = bad;
        m_textControls[index]->SetBackgroundColour(bad ? wxColour(255, 0, 0, 255) : wxNullColour);
    }

    std::vector<TextParameter<Record>> m_texts;
    std::vector<CheckParameter<Record>> m_boxes;
    std::vector<wxTextCtrl*> m_textControls;
    std::vector<wxCheckBox*> m_boxControls;
    std::vector<bool> m_marked;
};

// The dialog's buttons, looked up once, for their tooltips.
class TippedButtons {
public:
    TippedButtons(const wxWindow& dialog, const std::vector<TippedButton>& buttons);
    bool Complete() const;
    void SetTooltips() const;

private:
    std::vector<TippedButton> m_buttons;
    std::vector<wxButton*> m_controls;
};
