// What the expert dialog's pages of other-axis payloads (GNSS receiver, time
// of flight, scheduler, power management) share: reading whole numbers out
// of their fields, marking a refused field, the choice of a code, and the
// page title that names the module.
#pragma once

#include <cstdint>

#include <wx/string.h>

class wxChoice;
class wxStaticText;
class wxWindow;

namespace other_axis_pages {

// The whole text a decimal number within the bounds; a blank, sign or
// other character beyond the number refuses it. Unsigned: no minus sign.
bool ParseSignedWithin(const wxString& text, std::int64_t lowest, std::int64_t highest, std::int64_t& value);
bool ParseUnsignedWithin(const wxString& text, std::uint64_t highest, std::uint64_t& value);

// Paints a refused field red and appends `line` to `messages`; an accepted
// one gets its colour back. Returns `accepted`.
bool MarkField(wxWindow& field, bool accepted, const char* line, wxString& messages);

// A code from the wire beyond the choice's items selects nothing, and an
// unselected choice reads back as the code it was filled from.
void SelectCode(wxChoice& choice, unsigned code);
int ChosenCode(const wxChoice& choice, int filledFrom);

// The title's text before its first "|", trailing blanks cut, then
// " | " and the module name unless that is empty: a refill replaces the name.
void NameInTitle(wxStaticText& title, const wxString& name);

}  // namespace other_axis_pages
