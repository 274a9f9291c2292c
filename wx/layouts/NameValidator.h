// The validator of the text entry in which the user names a layout to save.
// It refuses an empty name, a name of its list, a name that falls into one
// of the guarded names when letter case is ignored (the settings file finds
// groups so, and one would be written into the other's group), and a name
// the settings file cannot hold as one group.
#pragma once

#include <wx/arrstr.h>
#include <wx/valtext.h>

class myTextValidator : public wxTextValidator {
public:
    // `refused`: refused as they are. `caseGuarded`: refused when equal but
    // for letter case; an exact match passes (saving replaces it).
    explicit myTextValidator(const wxArrayString& refused, const wxArrayString& caseGuarded = wxArrayString());
    ~myTextValidator() override;

    wxObject* Clone() const override;
    wxString IsValid(const wxString& text) const override;
    // As the toolkit's, with the refusal shown through the program's message box.
    bool Validate(wxWindow* parent) override;

    const wxArrayString& GetCaseGuarded() const { return m_caseGuarded; }

private:
    wxArrayString m_caseGuarded;
};
