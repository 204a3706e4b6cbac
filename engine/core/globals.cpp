#include "engine/core/globals.h"

#include <algorithm>

namespace kelro {

std::string DeleteFirstChar(char ch, std::string_view text)
{
    std::string out(text);
    if (auto pos = out.find(ch); pos != std::string::npos)
        out.erase(pos, 1);
    return out;
}

double TabWidthForFontSize(int size)
{
    if (size >= 1 && size <= 8)
        return 1.5;
    if (size == 9 || size == 10)
        return 2.0;
    if (size == 11 || size == 12)
        return 2.5;
    if (size == 13 || size == 14)
        return 3.0;
    return 3.25;
}

void FillStringsFromArray(NameList names, int high, std::vector<std::string>& list)
{
    list.clear();
    const int last = std::min<int>(high, static_cast<int>(names.size()) - 1);
    for (int i = 0; i <= last; ++i)
        list.emplace_back(names[static_cast<size_t>(i)]);
}

std::vector<std::string> ToStrings(NameList names)
{
    std::vector<std::string> out;
    FillStringsFromArray(names, static_cast<int>(names.size()) - 1, out);
    return out;
}

} // namespace kelro
