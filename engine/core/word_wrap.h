#pragma once
// Cutting advisor narratives into lines for result pages and reports.
#include <string>
#include <string_view>
#include <vector>

namespace kelro {

constexpr std::size_t NarrativeMargin = 85;

// Lines of at most `margin` characters (UTF-8 sequences count as one). A
// text that fits is one line as it stands. Otherwise a line breaks at the
// margin when a blank follows it, else before the last blank within the
// margin, else (one long word) at the margin itself; trailing blanks of a
// line are dropped and the next line starts after the blanks that follow.
// An empty text gives no lines. Raises nothing.
std::vector<std::string> WordWrap(std::string_view text, std::size_t margin = NarrativeMargin);

// Appends the wrapped lines of `text` to `lines`.
void AppendWrapped(std::vector<std::string>& lines, std::string_view text, std::size_t margin = NarrativeMargin);

} // namespace kelro
