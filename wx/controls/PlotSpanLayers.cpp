/*
 * Collects spans layer by layer, then resolves their overlaps in a byte map before touching the
 * image. A layer is a pixel value and the index of its first span, so spans must arrive in layer
 * order, after BeginLayer. WriteTo paints the map one pass of layers at a time, copies each pass
 * to the image through a palette, and empties the object.
 */
#include "wx/controls/PlotSpanLayers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace plot {

namespace {

// Owners are bytes: more layers than that are written in several passes,
// bottom ones first.
constexpr std::size_t kLayersPerPass = std::numeric_limits<std::uint8_t>::max();

}  // namespace

void SpanLayers::BeginLayer(std::uint32_t pixel) { layers_.push_back(Layer{spans_.size(), pixel}); }

void SpanLayers::AddSpan(const ColumnSpan& span)
{
    // Rows are inclusive at both ends, so top == bottom is one pixel. Without a layer the span
    // would have no colour.
    if (span.top > span.bottom || layers_.empty()) {
        return;
    }
    // The first span sets the box, as merging with the cleared one would stretch it to the origin.
    // Right and bottom are exclusive: column 7, rows 3 to 5, gives 7, 3, 8, 6.
    if (spans_.empty()) {
        box_ = DeviceArea{span.column, span.top, span.column + 1, span.bottom + 1};
    } else {
        box_.left = std::min(box_.left, span.column);
        box_.right = std::max(box_.right, span.column + 1);
        box_.top = std::min(box_.top, span.top);
        box_.bottom = std::max(box_.bottom, span.bottom + 1);
    }
    spans_.push_back(span);
}

void SpanLayers::Add(const std::vector<ColumnSpan>& spans, std::uint32_t pixel)
{
    BeginLayer(pixel);
    for (const ColumnSpan& span : spans) {
        AddSpan(span);
    }
}

void SpanLayers::Clear()
{
    spans_.clear();
    layers_.clear();
    box_ = DeviceArea{0, 0, 0, 0};
}

void SpanLayers::WriteTo(unsigned char* data, std::ptrdiff_t stride)
{
    if (!spans_.empty()) {
        // 600 layers take three passes, from 0, 255 and 510; later passes overwrite earlier ones
        // in the image.
        for (std::size_t first = 0; first < layers_.size(); first += kLayersPerPass) {
            WriteLayers(first, std::min(layers_.size(), first + kLayersPerPass), data, stride);
        }
    }
    Clear();
}

void SpanLayers::WriteLayers(std::size_t first, std::size_t end, unsigned char* data, std::ptrdiff_t stride)
{
    const auto width = static_cast<std::size_t>(box_.right - box_.left);
    const auto height = static_cast<std::size_t>(box_.bottom - box_.top);
    // Column by column, so that a span is one run of bytes.
    owners_.assign(width * height, 0);
    // Both maps start afresh in each pass, since owner numbers restart at 1 with a new palette.
    columnRows_.assign(width, ColumnRows{});
    std::array<std::uint32_t, kLayersPerPass + 1> palette{};
    // Later layers overwrite earlier ones here, a byte each, so that the
    // image below gets one store per pixel.
    for (std::size_t layer = first; layer < end; ++layer) {
        const auto owner = static_cast<std::uint8_t>(layer - first + 1);
        palette[owner] = layers_[layer].pixel;
        // A layer ends where the next begins, even across passes; one without spans gives an empty
        // range.
        const std::size_t spanEnd = layer + 1 < layers_.size() ? layers_[layer + 1].firstSpan : spans_.size();
        for (std::size_t index = layers_[layer].firstSpan; index < spanEnd; ++index) {
            const ColumnSpan& span = spans_[index];
            const auto column = static_cast<std::size_t>(span.column - box_.left);
            const int top = span.top - box_.top;
            const int bottom = span.bottom - box_.top;
            // With a box 20 rows high, rows 2 to 4 of column 2 are bytes 42 to 44.
            std::memset(owners_.data() + column * height + static_cast<std::size_t>(top), owner,
                        static_cast<std::size_t>(bottom - top + 1));
            ColumnRows& rows = columnRows_[column];
            rows.top = std::min(rows.top, top);
            rows.bottom = std::max(rows.bottom, bottom);
        }
    }
    // Row by row within strips of columns narrow enough that the owners
    // they read stay in the nearest cache.
    constexpr std::size_t kStrip = 32;
    for (std::size_t stripStart = 0; stripStart < width; stripStart += kStrip) {
        const std::size_t stripEnd = std::min(width, stripStart + kStrip);
        // Stays empty when this pass has no spans in the strip, so the row loop is skipped.
        ColumnRows strip;
        for (std::size_t column = stripStart; column < stripEnd; ++column) {
            strip.top = std::min(strip.top, columnRows_[column].top);
            strip.bottom = std::max(strip.bottom, columnRows_[column].bottom);
        }
        for (int row = strip.top; row <= strip.bottom; ++row) {
            // Nothing is clipped here: the whole box must lie within the image.
            auto* pixels =
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(box_.top + row) * stride) +
                box_.left;
            const std::uint8_t* owners = owners_.data() + static_cast<std::size_t>(row);
            for (std::size_t column = stripStart; column < stripEnd; ++column) {
                const std::uint8_t owner = owners[column * height];
                // Uncovered pixels keep what the image or an earlier pass put there.
                if (owner != 0) {
                    pixels[column] = palette[owner];
                }
            }
        }
    }
}

}  // namespace plot
