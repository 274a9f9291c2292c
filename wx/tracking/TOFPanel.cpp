/*
 * Keeps one level per zone and paints the zones as coloured cells into a cached bitmap, which the
 * paint handler copies to the window. AddData turns distances into levels with the dialog's scale,
 * while DrawZones looks up cell positions and colours at paint time. A change of rotation,
 * mirroring or border therefore shows at the next paint, but a changed scale needs new data. New
 * data and size changes only raise the flag that Changed reports; nothing here asks for a repaint.
 */
#include "wx/tracking/TOFPanel.h"

#include <cmath>
#include <memory>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TOFZones.h"

namespace {

// Paints still forced after a size change, so the owner's timer repaints the panel once the layout settled.
constexpr int kTOFPanelRepaintsAfterSize = 3;

}  // namespace

TOFPanel::TOFPanel(TOFDialog* dialog)
    : wxPanel(dialog, wxID_ANY, wxDefaultPosition, dialog->FromDIP(wxSize(25, 25)), wxTAB_TRAVERSAL | wxNO_BORDER),
      m_dialog(dialog)
{
    // The panel paints every pixel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &TOFPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &TOFPanel::OnSize, this);
}

TOFPanel::~TOFPanel()
{
    Unbind(wxEVT_PAINT, &TOFPanel::OnPaint, this);
    Unbind(wxEVT_SIZE, &TOFPanel::OnSize, this);
}

void TOFPanel::AddData(const std::vector<double>& values)
{
    m_changed = true;
    const tof::SensorLayout& layout = m_dialog->GetLayout();
    const TOFViewSettings& view = m_dialog->GetViewSettings();
    const std::size_t count = static_cast<std::size_t>(layout.zoneRows) * layout.zoneCols;
    if (m_levels.size() != count) {
        m_levels.assign(count, tof::kNoTarget);
    }
    // Short input is padded and surplus values are ignored: with a 4 x 4 layout and 10 values,
    // zones 10 to 15 become kNoTarget.
    for (std::size_t zone = 0; zone < count; ++zone) {
        m_levels[zone] =
            zone < values.size() ? tof::ZoneLevel(values[zone], layout.wordSize, view.min, view.max) : tof::kNoTarget;
    }
}

void TOFPanel::ClearData()
{
    m_changed = true;
    m_levels.clear();
}

wxGraphicsRenderer* TOFPanel::RendererFor(unsigned renderer)
{
    if (renderer >= 1 && renderer <= 3) {
        return wxGraphicsRenderer::GetDefaultRenderer();
    }
    if (renderer == 4) {
        // Null where the toolkit was built without Cairo; CreateBitmap then draws plainly, as for
        // an unknown setting.
        return wxGraphicsRenderer::GetCairoRenderer();
    }
    return nullptr;
}

void TOFPanel::SetGraphicsRenderer(unsigned renderer)
{
    m_renderer = RendererFor(renderer);
    CreateBitmap();
}

void TOFPanel::CreateBitmap()
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) {
        return;
    }
    const double scale = GetDPIScaleFactor();
    // A shrinking panel keeps its larger bitmap and draws into its top-left part.
    if (!m_bitmap.IsOk() || m_bitmap.GetWidth() < size.x || m_bitmap.GetHeight() < size.y ||
        m_bitmap.GetScaleFactor() != scale) {
        m_bitmap = wxBitmap();
        m_bitmap.Create(size.x, size.y, 24);
        m_bitmap.SetScaleFactor(scale);
    }
    // Declared before the graphics DC and so destroyed after it: the context may still write
    // pending drawing into this DC.
    wxMemoryDC memory(m_bitmap);
    if (m_renderer == nullptr) {
        DrawZones(memory, size.x, size.y);
        return;
    }
    wxGraphicsContext* context = m_renderer->CreateContext(memory);
    if (context == nullptr) {
        DrawZones(memory, size.x, size.y);
        return;
    }
    context->SetAntialiasMode(wxANTIALIAS_NONE);
    wxGCDC graphics(context);  // owns the context from here
    DrawZones(graphics, size.x, size.y);
}

void TOFPanel::DrawZones(wxDC& dc, int width, int height) const
{
    const TOFViewSettings& view = m_dialog->GetViewSettings();
    const std::uint32_t n = m_dialog->GetLayout().zoneRows;
    const int border = static_cast<int>(view.border);
    const wxPen outline = border > 0 ? wxPen(*wxBLACK, border, wxPENSTYLE_SOLID) : *wxTRANSPARENT_PEN;
    const wxBrush background(GetBackgroundColour(), wxBRUSHSTYLE_SOLID);
    dc.SetBackground(background);
    // A graphics context starts without a font.
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxColour(220, 20, 60));
    dc.Clear();
    if (n == 0 || m_levels.empty()) {
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(background);
        dc.DrawRectangle(0, 0, width - 1, height - 1);
        return;
    }
    dc.SetPen(outline);
    const double cellWidth = static_cast<double>(width) / n;
    const double cellHeight = static_cast<double>(height) / n;
    // Positions round down and sizes round up, so neighbours overlap by at most a pixel instead of
    // leaving gaps. At width 25 with 4 zones a cell is 6.25 wide: cells start at 0, 6, 12 and 18,
    // are drawn 7 wide, and the last ends at 25.
    const int drawnWidth = static_cast<int>(std::ceil(cellWidth));
    const int drawnHeight = static_cast<int>(std::ceil(cellHeight));
    for (std::uint32_t row = 0; row < n; ++row) {
        for (std::uint32_t column = 0; column < n; ++column) {
            const std::uint32_t zone = tof::ZoneIndex(n, view.rotate, view.flipHor, view.flipVer, row, column);
            // The levels keep the size of the last AddData, so a layout that has grown since then
            // has zones without a level.
            const wxColour colour =
                zone < m_levels.size() ? tof::LevelColour(m_levels[zone]) : GetBackgroundColour();
            dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            const int x = static_cast<int>(std::floor(column * cellWidth));
            const int y = static_cast<int>(std::floor(row * cellHeight));
            dc.DrawRectangle(x, y, drawnWidth, drawnHeight);
            if (view.showIndexes) {
                dc.DrawText(wxString::Format("%d", static_cast<int>(zone)), x + drawnWidth / 4, y + drawnHeight / 4);
            }
        }
    }
}

void TOFPanel::OnSize(wxSizeEvent&)
{
    m_repaintCount = kTOFPanelRepaintsAfterSize;
    m_changed = true;
}

void TOFPanel::OnPaint(wxPaintEvent&)
{
    if (m_repaintCount > 0) {
        --m_repaintCount;
    }
    // After a size change the first two paints leave the flag up and the third clears it. Data
    // that arrived meanwhile is not missed, because the bitmap is redrawn from the current levels
    // below.
    m_changed = m_repaintCount > 0;
    // Needed even when nothing gets drawn: on Windows a paint event handled without it leaves the
    // area invalid and comes again at once.
    wxPaintDC dc(this);
    CreateBitmap();
    if (m_bitmap.IsOk()) {
        dc.DrawBitmap(m_bitmap, 0, 0, false);
    }
}
