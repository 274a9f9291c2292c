/*
 * Shows a message through the installed handler or, when it is empty, through wxMessageBox;
 * MessageBoxLog turns toolkit log records into the same call, so one handler catches both.
 */
#include "wx/app/MessageBox.h"

#include <utility>

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace {

MessageHandler& CurrentHandler()
{
    // Made at first use, so it exists even for a call during static initialisation.
    static MessageHandler handler;
    return handler;
}

}  // namespace

int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    const MessageHandler& handler = CurrentHandler();
    if (handler) {
        return handler(text, caption, style, parent);
    }
    return wxMessageBox(text, caption, style, parent);
}

MessageHandler SetMessageHandler(MessageHandler handler) { return std::exchange(CurrentHandler(), std::move(handler)); }

void MessageBoxLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& /*info*/)
{
    long icon = wxICON_INFORMATION;
    wxString kind = _("Information");
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
        icon = wxICON_ERROR;
        kind = _("Error");
        break;
    case wxLOG_Warning:
        icon = wxICON_WARNING;
        kind = _("Warning");
        break;
    case wxLOG_Message:
        break;
    default:
        return;
    }
    // Without an application object or name the caption is the kind alone; with the name "Studio"
    // an error is headed "Studio Error".
    const wxString application = wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : wxString();
    const wxString caption = application.empty() ? kind : application + wxS(" ") + kind;
    ShowMessage(message, caption, wxOK | wxCENTRE | icon);
}
