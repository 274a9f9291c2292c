/*
 * Puts a wxInfoBar where the layout has its placeholder and keeps the text and flags of the last
 * message; before Create, Show does nothing.
 */
#include "wx/files/DialogInfoBar.h"

#include <wx/infobar.h>
#include <wx/sizer.h>

void DialogInfoBar::Create(wxWindow* dialog, wxWindow* placeholder)
{
    m_bar = new wxInfoBar(dialog, wxID_ANY);
    m_bar->AddButton(kHideId, "Hide");
    m_bar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    // Only the top-level sizer is searched: the placeholder sits directly in it.
    if (dialog->GetSizer() != nullptr && placeholder != nullptr) {
        dialog->GetSizer()->Replace(placeholder, m_bar, false);
    }
    // Replace detaches the placeholder without destroying it, so it must be hidden here.
    if (placeholder != nullptr) {
        placeholder->Hide();
    }
}

void DialogInfoBar::Show(const wxString& text, int flags)
{
    wxString shown = text;
    // A lone line feed becomes empty and leaves the current message standing.
    if (shown.EndsWith("\n")) {
        shown.RemoveLast();
    }
    if (shown.empty() || m_bar == nullptr) {
        return;
    }
    m_bar->ShowMessage(shown, flags);
    m_text = shown;
    m_flags = flags;
}

void DialogInfoBar::Dismiss()
{
    if (m_bar != nullptr && m_bar->IsShown()) {
        m_bar->Dismiss();
    }
    m_text.clear();
    m_flags = 0;
}
