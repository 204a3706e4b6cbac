#include "platform/report_paragraph.h"

#include <cstddef>

namespace kelro {

namespace {

constexpr double kEpsilon = 1e-9;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the UTF-8 character that starts at text[at].
std::size_t CharLength(const std::string& text, std::size_t at)
{
    std::size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

struct Word {
    std::string Before; // the blanks before it in the text
    std::string Text;
};

} // namespace

bool HoldsDigit(const std::string& word)
{
    return word.find_first_of("0123456789") != std::string::npos;
}

std::vector<std::string> WrapToWidth(const TReport& report, const std::string& text, double width)
{
    const auto fits = [&](const std::string& s) { return report.TextWidth(s) <= width + kEpsilon; };

    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const std::string indent = text.substr(0, at);
    std::vector<Word> words;
    while (at < text.size()) {
        std::size_t start = at;
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        const std::string before = text.substr(start, at - start);
        start = at;
        while (at < text.size() && !IsBlank(text[at]))
            ++at;
        if (at > start)
            words.push_back({before, text.substr(start, at - start)});
    }

    std::vector<std::string> lines;
    std::string line = indent;
    bool empty = true; // the line holds no word yet
    for (const Word& word : words) {
        if (!empty && fits(line + word.Before + word.Text)) {
            line += word.Before + word.Text;
            continue;
        }
        if (empty && fits(line + word.Text)) {
            line += word.Text;
            empty = false;
            continue;
        }
        if (!empty)
            lines.push_back(line);
        line.clear();
        empty = false;
        if (fits(word.Text) || HoldsDigit(word.Text)) {
            line = word.Text;
            continue;
        }
        // A word of text longer than a line: cut where the line is full.
        std::string rest = word.Text;
        while (!fits(rest)) {
            std::size_t cut = CharLength(rest, 0);
            while (cut < rest.size()) {
                const std::size_t next = cut + CharLength(rest, cut);
                if (!fits(rest.substr(0, next) + "-"))
                    break;
                cut = next;
            }
            if (cut >= rest.size())
                break;
            lines.push_back(rest.substr(0, cut) + "-");
            rest.erase(0, cut);
        }
        line = rest;
    }
    if (!empty || lines.empty())
        lines.push_back(empty ? std::string() : line);
    return lines;
}

} // namespace kelro
