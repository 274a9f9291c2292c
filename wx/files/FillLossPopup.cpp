/*
 * Builds the dialog from its layout and turns both buttons and the close box into one result. All
 * three handlers go through EndWith, which ends a modal run or just hides the window.
 */
#include "wx/files/FillLossPopup.h"

#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/frame/TavorinStudio.h"

FillLossPopup::FillLossPopup(TavorinStudio* studio, wxWindow* parent)
{
    TavorinStudio::LoadDialog(this, parent, "FillLossPopup");
    if (GetParent() == nullptr) {
        Create(parent, wxID_ANY, "FillLossPopup");
    }
    auto* icon = FindControl<wxStaticBitmap>(this, "fill_loss_popup_icon");
    // The icon stands for the whole layout: without it no handler is bound and the dialog keeps
    // wxDialog's own close handling.
    if (icon == nullptr) {
        ReportUnavailable(studio, "FillLossPopup", "Constructor");
        return;
    }
    Bind(wxEVT_CLOSE_WINDOW, &FillLossPopup::OnClose, this);
    Bind(wxEVT_BUTTON, &FillLossPopup::OnButtonContinue, this, XRCID("fill_loss_popup_continue"));
    Bind(wxEVT_BUTTON, &FillLossPopup::OnButtonCancel, this, XRCID("fill_loss_popup_cancel"));
    icon->SetBitmap(TavorinStudio::GetBitmapBundle("node_info", wxSize(32, 32), false));
}

FillLossPopup::~FillLossPopup() = default;

void FillLossPopup::OnButtonContinue(wxCommandEvent& /*event*/) { EndWith(1); }

void FillLossPopup::OnButtonCancel(wxCommandEvent& /*event*/) { EndWith(0); }

// The event is not skipped, so the default close handling does not run after EndWith.
void FillLossPopup::OnClose(wxCloseEvent& /*event*/) { EndWith(0); }

void FillLossPopup::EndWith(int result)
{
    if (IsModal()) {
        EndModal(result);
    } else {
        Hide();
    }
}
