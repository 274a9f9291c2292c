/*
 * Checks a proposed layout name against the refused and guarded lists and the rules of the
 * settings file; IsValid gives the reason or an empty string, and Validate shows that reason to
 * the user.
 */
#include "wx/layouts/NameValidator.h"

#include <wx/textentry.h>
#include <wx/window.h>

#include "wx/app/MessageBox.h"
#include "wx/settings/SettingsGroupName.h"

myTextValidator::myTextValidator(const wxArrayString& refused, const wxArrayString& caseGuarded)
    : wxTextValidator(wxFILTER_EMPTY | wxFILTER_EXCLUDE_LIST), m_caseGuarded(caseGuarded)
{
    SetExcludes(refused);
}

myTextValidator::~myTextValidator() = default;

wxObject* myTextValidator::Clone() const
{
    // The toolkit owns the clone it attaches to its control.
    return new myTextValidator(GetExcludes(), m_caseGuarded);
}

wxString myTextValidator::IsValid(const wxString& text) const
{
    if (text.empty()) {
        return "Empty name not allowed.";
    }
    // Compared with letter case; variants in case are left to the guarded list below.
    if (GetExcludes().Index(text, true) != wxNOT_FOUND) {
        return "This name is already in use.";
    }
    const auto group = settingsfile::GroupIgnoringCase(text, m_caseGuarded);
    // With "Walk" guarded, "walk" is refused but "Walk" itself passes, so an existing layout can
    // be saved again.
    if (group && *group != text) {
        return "This name is already in use.";
    }
    if (!settingsfile::CanBeGroupName(text)) {
        return "A name may not contain '/' or control characters and may not be '.' or '..'.";
    }
    return wxTextValidator::IsValid(text);
}

bool myTextValidator::Validate(wxWindow* parent)
{
    // A detached or disabled entry passes unchecked, so it cannot block the dialog.
    wxWindow* window = GetWindow();
    if (window == nullptr || !window->IsEnabled()) {
        return true;
    }
    const wxTextEntry* entry = GetTextEntry();
    if (entry == nullptr) {
        return false;
    }
    const wxString refusal = IsValid(entry->GetValue());
    if (refusal.empty()) {
        return true;
    }
    window->SetFocus();
    ShowMessage(refusal, "Validation conflict", wxOK | wxICON_EXCLAMATION, parent);
    return false;
}
