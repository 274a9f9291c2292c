// The info bar of the export, replay and BVH windows: made in code and put
// in place of the layout's placeholder, with one "Hide" button. It keeps
// what it shows, so tests read the message without looking at pixels.
#pragma once

#include <wx/string.h>

class wxInfoBar;
class wxWindow;

class DialogInfoBar {
public:
    static constexpr int kHideId = 5001;

    DialogInfoBar() = default;
    // Replaces `placeholder` in the dialog's top-level sizer; the owner binds
    // the button kHideId on GetBar().
    void Create(wxWindow* dialog, wxWindow* placeholder);

    // Without one trailing line feed; an empty text shows nothing.
    void Show(const wxString& text, int flags);
    void Dismiss();

    wxInfoBar* GetBar() const { return m_bar; }
    // What is shown now; empty once dismissed.
    const wxString& GetText() const { return m_text; }
    int GetFlags() const { return m_flags; }

private:
    wxInfoBar* m_bar = nullptr;  // a child of the dialog
    wxString m_text;
    int m_flags = 0;
};
