#include "engine/depreciation/label_grid.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kelro {

TLabelGrid LayoutLabelGrid(int boxWidth, int boxHeight, int count, int labelHeight, int width1, int width2,
                           int totalWidth)
{
    if (totalWidth >= boxWidth / 2)
        throw std::invalid_argument("The TotalWidth is too large. -\r\nThe TotalWidth must be less than " +
                                    std::to_string(boxWidth / 2));
    const int third = totalWidth - width1 - width2 - 10;
    if (width1 <= 0 || width2 <= 0 || third <= 0 || labelHeight <= 0)
        throw std::invalid_argument("The label widths do not fit the TotalWidth.");
    TLabelGrid grid;
    count = std::max(count, 0);
    // A box lower than one row still shows its rows, one below the other.
    const int fits = std::max(1, (boxHeight - 3) / (labelHeight + 3));
    grid.Columns = count <= fits ? 1 : 2;
    grid.RowsPerColumn = grid.Columns == 1 ? count : (count + 1) / 2;
    const int gap = (boxWidth - totalWidth * grid.Columns) / (grid.Columns + 1);
    grid.Triples.reserve(static_cast<size_t>(count));
    for (int row = 0; row < grid.RowsPerColumn; ++row) {
        for (int column = 0; column < grid.Columns && static_cast<int>(grid.Triples.size()) < count; ++column) {
            const int left = gap + column * (totalWidth + gap);
            const int top = 3 + row * (labelHeight + 3);
            grid.Triples.push_back({TLabelRect{left, top, width1, labelHeight},
                                    TLabelRect{left + width1 + 5, top, width2, labelHeight},
                                    TLabelRect{left + width1 + width2 + 10, top, third, labelHeight}});
        }
    }
    return grid;
}

} // namespace kelro
