#include "wx/controls/PlotTextStamps.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <tuple>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include "wx/controls/PlotPixels.h"

namespace {

// RGB24 leaves the top byte of a pixel undefined.
constexpr std::uint32_t kRgb = 0x00FFFFFFU;
// Enough stamps for the labels of a few views; more are dropped together.
// Idle ones go long before (PlotTextStamps::kIdleWrites).
constexpr std::size_t kMostStamps = 256;
// Backgrounds kept per text besides the plot's own: a title crossed by an
// axis line, a label over a grid line.
constexpr std::size_t kMostVariants = 4;

std::uint32_t Rgb(const wxColour& colour)
{
    return (std::uint32_t{colour.Red()} << 16) | (std::uint32_t{colour.Green()} << 8) | std::uint32_t{colour.Blue()};
}

std::uint32_t* Row(cairo_surface_t* image, int y)
{
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(image));
}

// The box's pixels, row by row, the undefined top byte cleared.
std::vector<std::uint32_t> ReadBox(cairo_surface_t* image, const wxRect& box)
{
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(box.width) * box.height);
    for (int row = 0; row < box.height; ++row) {
        const std::uint32_t* pixel = Row(image, box.y + row) + box.x;
        for (int column = 0; column < box.width; ++column) {
            pixels.push_back(pixel[column] & kRgb);
        }
    }
    return pixels;
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Pixels like the target's, filled with background, with the text drawn at
// (x, y) as the target's DC would draw it.
SurfacePtr RenderPatch(wxDC& dc, cairo_t* targetContext, const wxSize& size, const wxString& text, int x, int y,
                       double angle, std::uint32_t foreground, std::uint32_t background)
{
    SurfacePtr patch(cairo_surface_create_similar_image(cairo_get_target(targetContext), CAIRO_FORMAT_RGB24, size.x,
                                                        size.y),
                     &cairo_surface_destroy);
    if (cairo_surface_status(patch.get()) != CAIRO_STATUS_SUCCESS) {
        return SurfacePtr(nullptr, &cairo_surface_destroy);
    }
    cairo_t* cr = cairo_create(patch.get());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(targetContext, options);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr, (background >> 16 & 0xFF) / 255.0, (background >> 8 & 0xFF) / 255.0,
                         (background & 0xFF) / 255.0);
    cairo_paint(cr);
    wxGraphicsContext* context = WrapCairoContext(cr);
    if (context == nullptr) {
        return SurfacePtr(nullptr, &cairo_surface_destroy);
    }
    context->SetAntialiasMode(dc.GetGraphicsContext()->GetAntialiasMode());
    {
        wxGCDC patchDc(context);
        patchDc.SetFont(dc.GetFont());
        patchDc.SetTextForeground(
            wxColour(foreground >> 16 & 0xFF, foreground >> 8 & 0xFF, foreground & 0xFF, wxALPHA_OPAQUE));
        patchDc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        PlotTextStamps::DrawThroughToolkit(patchDc, text, x, y, angle);
    }
    cairo_surface_flush(patch.get());
    return patch;
}

}  // namespace

bool PlotTextStamps::Key::operator<(const Key& other) const
{
    return std::tie(text, font, foreground, background, angle, antialias, fontOptions) <
           std::tie(other.text, other.font, other.foreground, other.background, other.angle, other.antialias,
                    other.fontOptions);
}

void PlotTextStamps::Clear() { stamps_.clear(); }

void PlotTextStamps::DropIdle()
{
    for (auto stamp = stamps_.begin(); stamp != stamps_.end();) {
        stamp = writes_ - stamp->second.lastWrite >= kIdleWrites ? stamps_.erase(stamp) : std::next(stamp);
    }
}

void PlotTextStamps::DrawThroughToolkit(wxDC& dc, const wxString& text, int x, int y, double angle)
{
    if (angle == 0) {
        dc.DrawText(text, x, y);
    } else {
        dc.DrawRotatedText(text, x, y, angle);
    }
}

bool PlotTextStamps::Write(wxDC& dc, const wxString& text, int x, int y, double angle, const wxColour& background)
{
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    const wxColour foreground = dc.GetTextForeground();
    PixelTarget target;
    // Glyphs are placed alike wherever an upright text stands at whole,
    // non-negative pixels.
    const bool stampable = !text.empty() && x >= 0 && y >= 0 && graphics != nullptr && background.IsOk() &&
                           background.Alpha() == wxALPHA_OPAQUE && foreground.IsOk() &&
                           foreground.Alpha() == wxALPHA_OPAQUE && dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT &&
                           FindPixelTarget(*graphics, target) && target.shiftX == 0 && target.shiftY == 0 &&
                           cairo_image_surface_get_format(target.image) == CAIRO_FORMAT_RGB24 &&
                           cairo_get_operator(static_cast<cairo_t*>(graphics->GetNativeContext())) ==
                               CAIRO_OPERATOR_OVER;
    if (!stampable) {
        DrawThroughToolkit(dc, text, x, y, angle);
        return false;
    }
    auto* cr = static_cast<cairo_t*>(graphics->GetNativeContext());
    Key key;
    key.text = text.utf8_string();
    const wxFont& font = dc.GetFont();
    if (!font.IsSameAs(font_)) {
        font_ = font;
        fontKey_ = font.GetNativeFontInfoDesc().utf8_string() + (font.GetUnderlined() ? "|u" : "") +
                   (font.GetStrikethrough() ? "|s" : "");
    }
    key.font = fontKey_;
    key.foreground = Rgb(foreground);
    key.background = Rgb(background);
    key.angle = angle;
    key.antialias = graphics->GetAntialiasMode();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    key.fontOptions = cairo_font_options_hash(options);
    cairo_surface_get_font_options(target.image, options);
    const unsigned long surfaceOptions = cairo_font_options_hash(options);
    key.fontOptions = key.fontOptions * 31 + surfaceOptions;
    cairo_font_options_destroy(options);
    // A turned text's glyphs land on positions the toolkit rounds after
    // adding the anchor, so its stamp holds for that anchor alone.
    const bool turned = angle != 0;
    if (turned) {
        key.text += "|" + std::to_string(x) + "," + std::to_string(y);
    }

    if (++writes_ % kIdleWrites == 0) {
        DropIdle();
    }
    auto found = stamps_.find(key);
    if (found == stamps_.end()) {
        if (stamps_.size() >= kMostStamps) {
            stamps_.clear();
        }
        found = stamps_.emplace(key, MakeStamp(dc, cr, text, x, y, angle, key, surfaceOptions)).first;
    }
    Stamp& stamp = found->second;
    stamp.lastWrite = writes_;
    if (!stamp.usable) {
        DrawThroughToolkit(dc, text, x, y, angle);
        return false;
    }
    const wxRect box(stamp.box.GetPosition() + wxPoint(x, y), stamp.box.GetSize());
    if (box.IsEmpty()) {
        // Nothing it draws shows.
        return true;
    }
    if (std::none_of(target.clip.begin(), target.clip.end(), [&](const wxRect& clip) { return clip.Contains(box); })) {
        DrawThroughToolkit(dc, text, x, y, angle);
        return false;
    }
    cairo_surface_flush(target.image);
    const std::vector<std::uint32_t> beneath = ReadBox(target.image, box);
    for (const Variant& variant : stamp.variants) {
        if (variant.before == beneath) {
            for (int row = 0; row < box.height; ++row) {
                std::memcpy(Row(target.image, box.y + row) + box.x,
                            &variant.after[static_cast<std::size_t>(row) * box.width],
                            sizeof(std::uint32_t) * box.width);
            }
            cairo_surface_mark_dirty_rectangle(target.image, box.x, box.y, box.width, box.height);
            return true;
        }
    }
    DrawThroughToolkit(dc, text, x, y, angle);
    if (stamp.variants.size() < kMostVariants) {
        cairo_surface_flush(target.image);
        stamp.variants.push_back(Variant{beneath, ReadBox(target.image, box)});
    }
    return false;
}

PlotTextStamps::Stamp PlotTextStamps::MakeStamp(wxDC& dc, _cairo* cr, const wxString& text, int x, int y,
                                                double angle, const Key& key, unsigned long surfaceOptions)
{
    Stamp stamp;
    const bool turned = angle != 0;
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(text, &width, &height);
    // Room for ink outside the text's box on every side.
    const int margin = std::max(8, height);
    const int reach = std::max(width, height) + margin;
    // An upright text is drawn at (margin, margin) of a patch of its own; a
    // turned one at its own anchor, on a patch from the origin.
    const int anchorX = turned ? x : margin;
    const int anchorY = turned ? y : margin;
    const wxSize size = turned ? wxSize(std::max(1, x + reach), std::max(1, y + reach))
                               : wxSize(width + 2 * margin, height + 2 * margin);
    const SurfacePtr drawn = RenderPatch(dc, cr, size, text, anchorX, anchorY, angle, key.foreground, key.background);
    if (!drawn) {
        return stamp;
    }
    cairo_font_options_t* drawnOptions = cairo_font_options_create();
    cairo_surface_get_font_options(drawn.get(), drawnOptions);
    const bool alike = cairo_font_options_hash(drawnOptions) == surfaceOptions;
    cairo_font_options_destroy(drawnOptions);
    // What a text changes does not depend on its colours: drawn light on
    // dark and dark on light, every pixel it touches changes in one.
    const SurfacePtr light = RenderPatch(dc, cr, size, text, anchorX, anchorY, angle, kRgb, 0);
    const SurfacePtr dark = RenderPatch(dc, cr, size, text, anchorX, anchorY, angle, 0, kRgb);
    if (!alike || !light || !dark) {
        return stamp;
    }
    int left = size.x;
    int top = size.y;
    int right = -1;
    int bottom = -1;
    for (int row = 0; row < size.y; ++row) {
        const std::uint32_t* onDark = Row(light.get(), row);
        const std::uint32_t* onLight = Row(dark.get(), row);
        for (int column = 0; column < size.x; ++column) {
            if ((onDark[column] & kRgb) != 0 || (onLight[column] & kRgb) != kRgb) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    }
    // Ink at an edge of the patch may go on beyond it; the origin's edges of
    // a turned text's patch are the target's too.
    const bool cut =
        right == size.x - 1 || bottom == size.y - 1 || (!turned && right >= 0 && (left == 0 || top == 0));
    if (cut) {
        return stamp;
    }
    stamp.usable = true;
    if (right < 0) {
        return stamp;
    }
    const wxRect box(left, top, right - left + 1, bottom - top + 1);
    stamp.box = wxRect(box.GetPosition() - wxPoint(anchorX, anchorY), box.GetSize());
    stamp.variants.push_back(
        Variant{std::vector<std::uint32_t>(static_cast<std::size_t>(box.width) * box.height, key.background),
                ReadBox(drawn.get(), box)});
    return stamp;
}
