// Thin lines of several series, held as pixel spans until they are written
// together: each pixel is then stored once, in the colour of the topmost
// span that covers it, which is what filling each series' spans in turn
// shows. Overlapping series cost one store per shown pixel, not one per
// series. No toolkit types, so it is measured and tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "wx/controls/PlotDecimation.h"

namespace plot {

class SpanLayers {
public:
    // Puts spans of one opaque pixel value on top of the layers held. The
    // spans are in image pixels and already clipped to the image.
    void Add(const std::vector<ColumnSpan>& spans, std::uint32_t pixel);
    // Adds one span to the layer last begun by BeginLayer.
    void BeginLayer(std::uint32_t pixel);
    void AddSpan(const ColumnSpan& span);

    bool Empty() const { return spans_.empty(); }
    void Clear();

    // Writes the layers into rows of 32-bit pixels (stride in bytes) and
    // clears them.
    void WriteTo(unsigned char* data, std::ptrdiff_t stride);

private:
    struct Layer {
        std::size_t firstSpan = 0;
        std::uint32_t pixel = 0;
    };

    // Layers [first, end) into the owner map and then the image.
    void WriteLayers(std::size_t first, std::size_t end, unsigned char* data, std::ptrdiff_t stride);

    std::vector<ColumnSpan> spans_;
    std::vector<Layer> layers_;
    // The box around every span held.
    DeviceArea box_{0, 0, 0, 0};
    // Per pixel of the box, column by column, the topmost layer covering it
    // (1-based), 0 for none.
    std::vector<std::uint8_t> owners_;
    // The rows of the box each column's spans reach; none when top > bottom.
    struct ColumnRows {
        int top = std::numeric_limits<int>::max();
        int bottom = -1;
    };
    std::vector<ColumnRows> columnRows_;
};

}  // namespace plot
