#pragma once
// Where the depreciation windows put the label triples (year, depreciation,
// adjusted basis) that show a schedule in their scroll box: one column when
// the rows fit, else two columns sharing the rows, filled across before
// down. Plain geometry in pixels; the window creates the labels.
#include <array>
#include <vector>

namespace kelro {

struct TLabelRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// The three labels of one schedule row, left to right.
using TLabelTriple = std::array<TLabelRect, 3>;

struct TLabelGrid {
    int Columns = 1;       // 1 or 2
    int RowsPerColumn = 0; // rows the triples take
    std::vector<TLabelTriple> Triples;
};

// count triples in a box boxWidth x boxHeight, each labelHeight high: the
// first label width1 wide, the second 5 pixels further width2 wide, the
// third 10 pixels further filling totalWidth. A column holds
// (boxHeight - 3) / (labelHeight + 3) rows; more rows than that give two
// columns of (count + 1) / 2 rows. The columns are spread with equal gaps.
// Raises std::invalid_argument when totalWidth is not below half the box
// width ("The TotalWidth is too large. ..."), or when the third label would
// have no width.
TLabelGrid LayoutLabelGrid(int boxWidth, int boxHeight, int count, int labelHeight, int width1, int width2,
                           int totalWidth);

} // namespace kelro
