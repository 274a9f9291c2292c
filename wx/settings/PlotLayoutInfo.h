// A named arrangement of plots in a grid, applied to the main window's plot
// grid by the layout dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wx/tracking/GraphSpec.h"

class PlotLayoutInfo {
public:
    // The layout's key among the layouts.
    std::wstring name;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    // Row by row: the cell in row r and column c is entry r * columns + c.
    std::vector<GraphSpec> cells;

    explicit PlotLayoutInfo(std::wstring name);
    PlotLayoutInfo(const PlotLayoutInfo&) = default;
    // The source is left without a name and without cells.
    PlotLayoutInfo(PlotLayoutInfo&& other) noexcept;
    PlotLayoutInfo& operator=(const PlotLayoutInfo&) = default;
    PlotLayoutInfo& operator=(PlotLayoutInfo&& other) noexcept;
    ~PlotLayoutInfo() = default;

    // A grid of disabled cells of that size.
    void Resize(std::uint32_t rowCount, std::uint32_t columnCount);
    std::size_t CellIndex(std::uint32_t row, std::uint32_t column) const
    {
        return static_cast<std::size_t>(row) * columns + column;
    }
};
