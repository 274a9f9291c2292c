// The sensor dialogs' information bar and the helpers that find controls and
// tree items by name.
#include "wx/sensors/SensorSettingsBase.h"

#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/frame/TavorinStudio.h"

// ShowInfoBar drops messages while there is no bar, so InitializeInfoBar has to run before the
// first one. ShowInfoBar also remembers the text and flags it showed, and OnHideInfoBar clears
// them together with the hold flags and the pending store texts. The helpers that look up controls
// do nothing for an unknown name.
void SensorConfigDialog::InitializeInfoBar(wxStaticText* placeholder)
{
    m_infoBar = new wxInfoBar(this, wxID_ANY);
    m_infoBar->AddButton(kInfoBarHideId, "Hide");
    m_infoBar->Bind(wxEVT_BUTTON, &SensorConfigDialog::OnHideInfoBar, this, kInfoBarHideId);
    m_infoBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    // Only the dialog's own sizer is searched, not the ones nested in it.
    if (GetSizer() != nullptr && placeholder != nullptr) {
        GetSizer()->Replace(placeholder, m_infoBar, false);
    }
}

wxString SensorConfigDialog::InfoBarText(const wxString& message)
{
    wxString text = message;
    // Takes off a single newline: "a\nb\n" becomes "a\nb", so the break between two complaints
    // stays.
    if (text.EndsWith("\n")) {
        text.Truncate(text.length() - 1);
    }
    return text;
}

void SensorConfigDialog::ShowInfoBar(const wxString& message, int flags)
{
    const wxString text = InfoBarText(message);
    // A message of just a newline is empty by now and leaves the bar as it is.
    if (text.empty() || m_infoBar == nullptr) {
        return;
    }
    m_infoBar->ShowMessage(text, flags);
    m_infoBar->Layout();
    m_infoBarMessage = text;
    m_infoBarFlags = flags;
}

void SensorConfigDialog::OnHideInfoBar(wxCommandEvent& event)
{
    // While the bar is held, only its own Hide button gets past this point; other events change
    // nothing.
    if (event.GetId() != kInfoBarHideId && (m_infoBarHeld || m_infoBarHeldByPage)) {
        return;
    }
    m_infoBarHeld = false;
    m_infoBarHeldByPage = false;
    m_storeSuccessText.clear();
    m_storeFailureText.clear();
    m_storeAllPending = false;
    // The flag makes sure the button is removed once, and only if it was added.
    if (m_dontShowButtonShown) {
        if (m_infoBar != nullptr) {
            m_infoBar->RemoveButton(kInfoBarDontShowId);
        }
        m_dontShowButtonShown = false;
    }
    if (m_infoBar != nullptr && m_infoBar->IsShown()) {
        m_infoBar->Dismiss();
    }
    m_infoBarMessage.clear();
    m_infoBarFlags = 0;
}

void SensorConfigDialog::HideControl(const wxString& name, bool hide)
{
    if (wxWindow* control = FindWindow(wxXmlResource::GetXRCID(name.utf8_str()))) {
        control->Show(!hide);
    }
}

void SensorConfigDialog::SetTooltip(const wxString& name, const wxString& text)
{
    if (wxWindow* control = FindWindow(wxXmlResource::GetXRCID(name.utf8_str()))) {
        control->SetToolTip(text);
    }
}

bool SensorConfigDialog::SelectInTree(wxTreeCtrl* tree, const wxString& text)
{
    if (tree == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "SensorConfig: SelectInTree resource unavailable");
        return false;
    }
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) {
        return false;
    }
    return SelectInTree(tree, text, root);
}

// Searches depth first and stops at the first match in tree order. A child's own text is compared
// before its children are searched. The parent's text is not compared, so the root itself is never
// selected.
bool SensorConfigDialog::SelectInTree(wxTreeCtrl* tree, const wxString& text, const wxTreeItemId& parent)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
         child = tree->GetNextChild(parent, cookie)) {
        if (tree->GetItemText(child) == text) {
            tree->SelectItem(child);
            return true;
        }
        if (tree->ItemHasChildren(child) && SelectInTree(tree, text, child)) {
            return true;
        }
    }
    return false;
}
