#pragma once
// Small shared routines used by every window and buffer.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/global_types.h"

namespace kelro {

// Text without its first occurrence of ch (unchanged when ch does not occur).
// Reports call it with '&' to print a caption without its accelerator.
std::string DeleteFirstChar(char ch, std::string_view text);

// Report column width in inches for a printer font size in points.
double TabWidthForFontSize(int size);

// Replaces list with names[0..high]; a high beyond the list is clamped.
void FillStringsFromArray(NameList names, int high, std::vector<std::string>& list);
std::vector<std::string> ToStrings(NameList names);

} // namespace kelro
