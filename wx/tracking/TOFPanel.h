// One time-of-flight sensor's latest distance matrix as a square mosaic of
// grey zones, drawn into a cached bitmap with its owner's scale, rotation,
// mirroring, outlines and zone numbers.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

class TOFDialog;
class wxDC;
class wxGraphicsRenderer;

class TOFPanel : public wxPanel {
public:
    explicit TOFPanel(TOFDialog* dialog);
    ~TOFPanel() override;

    // The sensor's zone distances in zone order.
    void AddData(const std::vector<double>& values);
    void ClearData();
    bool Changed() const { return m_changed; }
    // 1 to 3 the toolkit's default renderer, 4 Cairo, anything else plain drawing.
    void SetGraphicsRenderer(unsigned renderer);
    void CreateBitmap();

    // For tests and the viewer's own checks.
    const std::vector<std::int32_t>& GetLevels() const { return m_levels; }
    const wxBitmap& GetBitmap() const { return m_bitmap; }
    wxGraphicsRenderer* GetRenderer() const { return m_renderer; }

    // The renderer a renderer setting names, or none.
    static wxGraphicsRenderer* RendererFor(unsigned renderer);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void DrawZones(wxDC& dc, int width, int height) const;

    TOFDialog* m_dialog;
    bool m_changed = true;
    int m_repaintCount = 0;
    std::vector<std::int32_t> m_levels;
    wxBitmap m_bitmap;
    wxGraphicsRenderer* m_renderer = nullptr;
};
