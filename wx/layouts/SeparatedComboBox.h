// A read-only drop-down list in which an entry with empty text stands for a
// separator: drawn as a thin grey line, lower than the other entries and
// never highlighted. Stepping off a chosen separator is the owner's job.
#pragma once

#include <wx/odcombo.h>

class wxSeparatedComboBox : public wxOwnerDrawnComboBox {
public:
    explicit wxSeparatedComboBox(wxWindow* parent);
    ~wxSeparatedComboBox() override;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;

private:
    bool IsSeparator(int item) const;
};
