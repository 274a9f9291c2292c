// Where a tool window opens: fitted into the display that shows it.
#pragma once

class wxPoint;
class wxTopLevelWindow;

// Centres the window on the screen when no display shows it (the first
// display then counts), and gives it exactly that display's client area
// when it is wider or taller than that.
void FitOnDisplay(wxTopLevelWindow* window);

// Grows the window to at least its best size, so that none of its content is
// cut, then fits it on its display as above. A larger size stays.
void GrowToBestSize(wxTopLevelWindow* window);

// Moves the window so that its centre is `centre`, as far as the display
// showing that point lets it stay whole on it.
void CentreAt(wxTopLevelWindow* window, const wxPoint& centre);
