// A bar of 100 cells per row, each cell in one of four states with its own
// colour strength, a label left of the bar, a text centred over it and an
// optional quality dot. The loss-filling dialog shows its per-node progress
// with it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/control.h>

class wxDPIChangedEvent;

enum wxPiecesState : std::uint32_t {
    wxPIECES_EMPTY = 0,  // not painted
    wxPIECES_BLUE = 1,
    wxPIECES_GREEN = 2,
    wxPIECES_RED = 3,
};

struct PieceBarItem {
    static constexpr int kCells = 100;

    explicit PieceBarItem(unsigned int rowId) : id(rowId) {}

    unsigned int id;
    unsigned int order = 0;
    wxString label;
    wxString text;
    wxColour quality;
    std::array<wxPiecesState, kCells> states{};
    std::array<bool, kCells> persistent{};
    // 0 full colour, 1 white.
    std::array<double, kCells> intensity{};
};

class wxPiecesBar : public wxControl {
public:
    wxPiecesBar(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~wxPiecesBar() override;

    // True when a row was created; a new order relabels and re-sorts the rows.
    bool AddID(unsigned int id, unsigned int order);
    // cell counts from 1; value is the colour strength in percent.
    void Fill(unsigned int id, int cell, wxPiecesState state, int value);
    // Also over a persistent cell, which then only another FillPersistent changes.
    void FillPersistent(unsigned int id, int cell, wxPiecesState state, int value);
    void SetQuality(unsigned int id, const wxColour& colour);
    void SetBarText(unsigned int id, const wxString& text);
    void Clear();

    wxBrush getFillBrush(wxPiecesState state) const;
    void UpdateSize(bool refit);
    void render(wxDC& dc);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnDPIChanged(wxDPIChangedEvent& event);

    const std::vector<PieceBarItem>& GetRows() const { return rows; }
    bool IsQualityShown() const { return showQuality; }

private:
    PieceBarItem* FindRow(unsigned int id);
    // Null for an unknown row or a cell outside 1..100.
    PieceBarItem* FindCell(unsigned int id, int cell, std::size_t& index);

    std::vector<PieceBarItem> rows;
    bool showQuality = false;
};
