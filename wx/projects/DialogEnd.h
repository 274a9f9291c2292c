// How the project dialogs end a showing.
#pragma once

#include <wx/dialog.h>

// Ends the modal showing with `code`; a dialog shown without a modal loop
// (which EndModal must not be given) keeps the code and hides.
inline void EndShowing(wxDialog& dialog, int code)
{
    if (dialog.IsModal()) {
        dialog.EndModal(code);
        return;
    }
    dialog.SetReturnCode(code);
    dialog.Hide();
}
