/*
 * Paints rows of 100 small cells with a label and a text, and sizes the windows around them. AddID
 * creates and sorts the rows; the fill and set methods look a row up by its id, change its data
 * and do nothing when the id is unknown. OnPaint passes a buffered DC to render, which draws the
 * rows in their stored order. A change in the number of rows goes through UpdateSize, which
 * adjusts the bar, its parent and the top-level window.
 */
#include "wx/controls/PiecesBar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/dcbuffer.h>
#include <wx/region.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "wx/frame/TavorinStudio.h"

namespace {

// Rounds to the nearest integer, halves away from zero.
int Nearest(double value) { return static_cast<int>(std::lround(value)); }

unsigned char Lighten(unsigned char channel, double intensity)
{
    return static_cast<unsigned char>(channel + static_cast<int>((255 - channel) * intensity));
}

}  // namespace

wxPiecesBar::wxPiecesBar(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
{
    wxControl::Create(parent, id, pos, size, 0, wxDefaultValidator, wxControlNameStr);
    Bind(wxEVT_PAINT, &wxPiecesBar::OnPaint, this);
    Bind(wxEVT_SIZE, &wxPiecesBar::OnSize, this);
    Bind(wxEVT_DPI_CHANGED, &wxPiecesBar::OnDPIChanged, this);
    UpdateSize(true);
    // wxAutoBufferedPaintDC in OnPaint requires this style; render then clears the background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Clear();
}

wxPiecesBar::~wxPiecesBar() = default;

// The pointer leads into the vector: adding a row or clearing invalidates it, and sorting may put
// another row in its place.
PieceBarItem* wxPiecesBar::FindRow(unsigned int id)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [id](const PieceBarItem& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

bool wxPiecesBar::AddID(unsigned int id, unsigned int order)
{
    bool created = false;
    if (FindRow(id) == nullptr) {
        rows.emplace_back(id);
        UpdateSize(true);
        created = true;
    }
    // Looked up again even for a new row, because emplace_back may have moved the storage.
    PieceBarItem* row = FindRow(id);
    if (row->order != order) {
        row->order = order;
        row->label = wxString::Format("%u", order);
        // The sort may move another row under the pointer, so row is not used after it. Rows of
        // equal order come out in no fixed sequence.
        std::sort(rows.begin(), rows.end(),
                  [](const PieceBarItem& first, const PieceBarItem& second) { return first.order < second.order; });
    }
    return created;
}

PieceBarItem* wxPiecesBar::FindCell(unsigned int id, int cell, std::size_t& index)
{
    if (cell < 1 || cell > PieceBarItem::kCells) {
        return nullptr;
    }
    index = static_cast<std::size_t>(cell - 1);
    return FindRow(id);
}

void wxPiecesBar::Fill(unsigned int id, int cell, wxPiecesState state, int value)
{
    std::size_t index = 0;
    PieceBarItem* row = FindCell(id, cell, index);
    if (row == nullptr || row->persistent[index]) {
        return;
    }
    row->states[index] = state;
    // Intensity runs against value: 100 gives 0.0, the full colour, 75 gives 0.25 and 0 gives 1.0,
    // white. Values outside 0..100 act like the nearer end.
    if (value < 0) {
        row->intensity[index] = 1.0;
    } else if (value > 100) {
        row->intensity[index] = 0.0;
    } else {
        row->intensity[index] = (100 - value) / 100.0;
    }
    Refresh(true);
}

void wxPiecesBar::FillPersistent(unsigned int id, int cell, wxPiecesState state, int value)
{
    std::size_t index = 0;
    PieceBarItem* row = FindCell(id, cell, index);
    if (row == nullptr) {
        return;
    }
    // Fill refuses a persistent cell, so the mark is lifted for the call and set again afterwards.
    row->persistent[index] = false;
    Fill(id, cell, state, value);
    row->persistent[index] = true;
}

void wxPiecesBar::SetQuality(unsigned int id, const wxColour& colour)
{
    PieceBarItem* row = FindRow(id);
    if (row == nullptr) {
        return;
    }
    row->quality = colour;
    // Once a valid colour has come in, the space for the dots stays until Clear, even if that
    // colour is later replaced by an invalid one.
    if (!showQuality) {
        showQuality = colour.IsOk();
    }
}

void wxPiecesBar::SetBarText(unsigned int id, const wxString& text)
{
    PieceBarItem* row = FindRow(id);
    if (row != nullptr) {
        // No repaint is requested here; the text shows with the next one, such as the one Fill
        // asks for.
        row->text = text;
    }
}

void wxPiecesBar::Clear()
{
    rows.clear();
    showQuality = false;
    UpdateSize(true);
    Refresh(true);
}

wxBrush wxPiecesBar::getFillBrush(wxPiecesState state) const
{
    switch (state) {
    case wxPIECES_BLUE:
        return wxBrush(wxColour(0, 102, 204), wxBRUSHSTYLE_SOLID);
    case wxPIECES_GREEN:
        return wxBrush(wxColour(34, 139, 34), wxBRUSHSTYLE_SOLID);
    case wxPIECES_RED:
        return wxBrush(wxColour(220, 20, 60), wxBRUSHSTYLE_SOLID);
    // The empty state lands here too. Its white base stays white at every intensity, so text over
    // such a cell is drawn in black.
    default:
        return wxBrush(wxColour(255, 255, 255), wxBRUSHSTYLE_TRANSPARENT);
    }
}

void wxPiecesBar::UpdateSize(bool refit)
{
    wxWindow* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    const int rowHeight = GetTextExtent("999: 99%").GetHeight() + 4;
    // An empty bar keeps the height of one row. With a text height of 16, a row takes 20 pixels:
    // 12 rows make the bar 243 high, while the parent asks for 203.
    const int count = std::max<int>(1, static_cast<int>(rows.size()));
    SetMinSize(wxSize(parent->GetClientSize().GetWidth(), rowHeight * count + 3));
    // The parent grows with up to 10 rows; beyond that the bar is cut.
    parent->SetMinSize(wxSize(parent->GetMinSize().GetWidth(), rowHeight * std::min(count, 10) + 3));
    // OnSize passes false: a refit resizes the top-level window, which could bring on further size
    // events.
    if (!refit) {
        return;
    }
    wxWindow* top = wxGetTopLevelParent(this);
    if (top != nullptr && top->IsTopLevel()) {
        top->Layout();
        top->Fit();
        // The minimum sizes set above feed this calculation, so they have to come first.
        if (wxSizer* sizer = top->GetSizer()) {
            const wxSize fitting = sizer->ComputeFittingClientSize(top);
            top->SetMinClientSize(fitting);
            top->SetClientSize(fitting);
        }
    }
}

void wxPiecesBar::OnSize(wxSizeEvent& /*event*/)
{
    UpdateSize(false);
    Refresh(true);
}

void wxPiecesBar::OnDPIChanged(wxDPIChangedEvent& /*event*/)
{
    UpdateSize(true);
    Refresh(true);
}

void wxPiecesBar::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    render(dc);
}

void wxPiecesBar::render(wxDC& dc)
{
    dc.SetBrush(wxBrush(*wxWHITE, wxBRUSHSTYLE_TRANSPARENT));
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_TRANSPARENT));
    dc.Clear();
    if (rows.empty()) {
        return;
    }
    dc.SetFont(GetFont());
    const wxSize size = GetSize();
    const double rowHeight = (size.GetHeight() - 3) / static_cast<double>(rows.size());
    const int margin = TavorinStudio::myFromDIP(this, 4);
    const int radius = static_cast<int>(std::floor(rowHeight / 3));

    int labelWidth = 0;
    for (const PieceBarItem& row : rows) {
        labelWidth = std::max(labelWidth, dc.GetTextExtent(row.label).GetWidth());
    }
    // Labels are right-aligned to this common edge, so the bars of all rows start at the same x.
    const int labelRight = margin + (showQuality ? 2 * radius : 0) + labelWidth;
    const int barLeft = labelRight + margin;
    const int barWidth = size.GetWidth() - barLeft;

    std::array<wxBrush, 4> brushes{getFillBrush(wxPIECES_EMPTY), getFillBrush(wxPIECES_BLUE),
                                   getFillBrush(wxPIECES_GREEN), getFillBrush(wxPIECES_RED)};
    // The brushes are recoloured for each cell; without these copies the lightening would build up
    // from cell to cell.
    std::array<wxColour, 4> baseColours;
    for (std::size_t state = 0; state < brushes.size(); ++state) {
        baseColours[state] = brushes[state].GetColour();
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const PieceBarItem& row = rows[k];
        // Both edges are rounded from the exact position, so errors do not add up: height 50 with
        // 3 rows gives edges 0, 16, 31 and 47. The last pixel line of each row stays free as a
        // separator.
        const int top = Nearest(k * rowHeight);
        const int bottom = Nearest((k + 1) * rowHeight);
        const int height = bottom - top - 1;
        const double centre = top + height * 0.5;

        if (showQuality && row.quality.IsOk()) {
            dc.SetBrush(wxBrush(row.quality, wxBRUSHSTYLE_SOLID));
            dc.DrawEllipse(0, static_cast<int>(centre) - radius, 2 * radius, 2 * radius);
        }
        // Set for each row, since the bar text of the row before may have left white or black
        // behind.
        dc.SetTextForeground(GetForegroundColour());
        const wxSize labelSize = dc.GetTextExtent(row.label);
        dc.DrawText(row.label, labelRight - labelSize.GetWidth(), static_cast<int>(centre - labelSize.GetHeight() * 0.5));

        const wxSize textSize = row.text.empty() ? wxSize(0, 0) : dc.GetTextExtent(row.text);
        // Relative to barLeft, and negative when the text is wider than the bar.
        const int offset = static_cast<int>(barWidth * 0.5 - textSize.GetWidth() * 0.5);
        const int textX = barLeft + offset;
        const int textRight = textX + textSize.GetWidth();
        const int textY = static_cast<int>(centre - textSize.GetHeight() * 0.5);

        // Both regions start empty for each row and stay so without a text, in which case nothing
        // is drawn from them below.
        wxRegion underWhiteText;
        wxRegion underBlackText;
        for (int i = 0; i < PieceBarItem::kCells; ++i) {
            const auto index = static_cast<std::size_t>(i);
            // Any other state draws like the empty one.
            const auto raw = static_cast<std::size_t>(row.states[index]);
            const std::size_t state = raw < brushes.size() ? raw : 0;
            wxBrush& brush = brushes[state];
            const wxColour& base = baseColours[state];
            const double intensity = row.intensity[index];
            const wxColour colour(Lighten(base.Red(), intensity), Lighten(base.Green(), intensity),
                                  Lighten(base.Blue(), intensity));
            // Only the colour changes; the brush style stays, so empty cells remain transparent.
            brush.SetColour(colour);
            dc.SetBrush(brush);
            // Neighbouring cells share a rounded edge, leaving no gap: a bar 250 wide has edges 0,
            // 3, 5, so its first cells are 3 and 2 pixels wide.
            const int left = Nearest(i * barWidth / 100.0);
            const int right = Nearest((i + 1) * barWidth / 100.0);
            const wxRect cell(barLeft + left, top, right - left, height);
            dc.DrawRectangle(cell);
            // Each cell shows its share of the text in the contrasting colour.
            if (textSize.GetWidth() > 0 && offset <= right && textRight >= barLeft + left) {
                (colour.GetLuminance() < 0.5 ? underWhiteText : underBlackText).Union(cell);
            }
        }
        // The text once per colour, clipped to the cells of that colour: the
        // same pixels as once per cell, at a fraction of the text layouts.
        for (const auto& [area, textColour] : {std::make_pair(&underWhiteText, *wxWHITE),
                                               std::make_pair(&underBlackText, *wxBLACK)}) {
            if (!area->IsEmpty()) {
                // The clipper lifts the clipping at the end of this block, before the other colour
                // sets its own.
                wxDCClipper clip(dc, *area);
                dc.SetTextForeground(textColour);
                dc.DrawText(row.text, textX, textY);
            }
        }
    }
}
