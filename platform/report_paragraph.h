#pragma once
// Text that flows on a report: a paragraph broken into lines that fit a
// given width at the report's current font, so a narrative reads whole at
// any printer font instead of running off the paper.
#include <string>
#include <vector>

#include "platform/report.h"

namespace kelro {

// The lines of text, each no wider than width (inches) at the report's
// current font. Lines break at blanks; blanks that start the text (an
// indent) stay on its first line, blanks where a line breaks are dropped.
// A word wider than a whole line gets a line of its own: whole when it
// holds a digit (a figure is never cut, whatever room it has), else cut
// where the line is full, each piece but the last ending in a hyphen.
std::vector<std::string> WrapToWidth(const TReport& report, const std::string& text, double width);

// True when the word holds a digit: a figure, which is never cut.
bool HoldsDigit(const std::string& word);

} // namespace kelro
