/*
 * Resizes a layout's grid by replacing its counts and its cell list together, and moves a layout
 * by copying the counts and taking over the name and the cells.
 */
#include "wx/settings/PlotLayoutInfo.h"

#include <utility>

PlotLayoutInfo::PlotLayoutInfo(std::wstring layoutName) : name(std::move(layoutName)) {}

PlotLayoutInfo::PlotLayoutInfo(PlotLayoutInfo&& other) noexcept
    : name(std::move(other.name)), rows(other.rows), columns(other.columns), cells(std::move(other.cells))
{
    other.name.clear();
    other.cells.clear();
}

PlotLayoutInfo& PlotLayoutInfo::operator=(PlotLayoutInfo&& other) noexcept
{
    // Without this check, moving a layout onto itself would clear its own name and cells.
    if (this != &other) {
        name = std::move(other.name);
        rows = other.rows;
        columns = other.columns;
        cells = std::move(other.cells);
        other.name.clear();
        other.cells.clear();
    }
    return *this;
}

void PlotLayoutInfo::Resize(std::uint32_t rowCount, std::uint32_t columnCount)
{
    rows = rowCount;
    columns = columnCount;
    // Drops the old cells even when the size stays the same. The product is taken in std::size_t,
    // so it does not wrap at 32 bits where that type is wider.
    cells.assign(static_cast<std::size_t>(rows) * columns, GraphSpec());
}
