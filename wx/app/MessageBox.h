// Every message box of the program goes through ShowMessage, and toolkit
// messages reach it through MessageBoxLog, so that tests answer them through
// a handler of their own instead of a modal window.
#pragma once

#include <functional>

#include <wx/log.h>
#include <wx/string.h>

class wxWindow;

// Text, caption, style (buttons and icon) and parent; returns the button
// pressed, as wxMessageBox does.
using MessageHandler = std::function<int(const wxString&, const wxString&, long, wxWindow*)>;

int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent = nullptr);
// Returns the handler it replaces; an empty handler brings the toolkit's
// message box back.
MessageHandler SetMessageHandler(MessageHandler handler);

// Shows errors, warnings and ordinary toolkit messages at once through
// ShowMessage; lower levels go nowhere.
class MessageBoxLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};
