// A splitter draws nothing of its own but its sash. Its window lies under
// its panes', so the toolkit sends it a paint whenever a pane is drawn, and
// the theme's sash costs more than a live plot; a paint that lies wholly
// under the panes is dropped.
#pragma once

class wxRegion;
class wxSplitterWindow;

void PaintSashOnlyWhereExposed(wxSplitterWindow& splitter);

// Whether a paint of the region shows anything of the splitter: of a split
// one, only what its panes leave uncovered, its sash.
bool PaintReachesSash(const wxSplitterWindow& splitter, const wxRegion& region);
