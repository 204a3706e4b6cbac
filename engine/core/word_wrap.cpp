#include "engine/core/word_wrap.h"

namespace kelro {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offsets where each character starts, plus the end of the text.
std::vector<std::size_t> CharStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[i])))
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<std::string> WordWrap(std::string_view text, std::size_t margin)
{
    std::vector<std::string> lines;
    if (margin == 0)
        margin = 1;
    while (!text.empty()) {
        const std::vector<std::size_t> starts = CharStarts(text);
        const std::size_t chars = starts.size() - 1;
        if (chars <= margin) {
            lines.emplace_back(text);
            break;
        }
        const std::size_t cut = starts[margin]; // byte offset just after the first `margin` characters
        std::size_t end = cut;                  // where the line ends
        if (text[cut] != ' ') {
            const std::size_t space = text.substr(0, cut).rfind(' ');
            if (space != std::string_view::npos)
                end = space;
        }
        lines.emplace_back(TrimRight(text.substr(0, end)));
        std::size_t next = end;
        while (next < text.size() && text[next] == ' ')
            ++next;
        text.remove_prefix(next);
    }
    return lines;
}

void AppendWrapped(std::vector<std::string>& lines, std::string_view text, std::size_t margin)
{
    for (auto& line : WordWrap(text, margin))
        lines.push_back(std::move(line));
}

} // namespace kelro
