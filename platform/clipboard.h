#pragma once
// Clipboard text of the calculators: the whole text replaces what the
// clipboard held, in one step. Line ends are kept as given (CR LF).
#include <string>

namespace kelro {

void SetClipboardText(const std::string& text);
std::string ClipboardText();

} // namespace kelro
