#pragma once

class wxIdleEvent;
class wxWindow;

namespace studio {

// The toolkit's idle pass over one top-level window, less what nobody sees:
// a hidden child, a book's pages other than the selected one, and child
// top-level windows (they have their own turn) are left out with all they
// hold. The dialogs made at the start are the main window's children and wait
// hidden with about a thousand controls; what those defer to idle time they
// do at the first pass after they are shown. Idle events go only to windows
// that ask for them (the program runs in wxIDLE_PROCESS_SPECIFIED mode).
// True when a window asked for more idle time.
bool SendIdleToShown(wxWindow& top, wxIdleEvent& event);

}  // namespace studio
