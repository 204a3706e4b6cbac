#include "advisors/advisor_buffer.h"

#include <algorithm>

namespace kelro {

std::string NarrativeParagraphs(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line.empty() ? std::string("\r\n\r\n") : line + " ";
    return text;
}

void PrintSections(TReport& report, const std::vector<TInputSection>& sections, double headingX, double centre)
{
    for (const TInputSection& section : sections) {
        report.PrintLeft(section.Heading, headingX);
        report.NewLine();
        report.NewLine();
        for (const std::string& line : section.Rows.ReportLines()) {
            report.PrintCenter(line, centre);
            report.NewLine();
        }
        report.NewLine();
    }
}

std::string ClipboardSections(const std::vector<TInputSection>& sections)
{
    std::string text;
    for (const TInputSection& section : sections)
        text += section.Heading + "\r\n\r\n" + section.Rows.ClipboardText() + "\r\n";
    return text;
}

void SelectClamped(TComboSlot& combo, int index)
{
    if (combo.Items.empty())
        return;
    combo.Select(std::clamp(index, 0, static_cast<int>(combo.Items.size()) - 1));
}

void FillCombo(TComboSlot& combo, NameList names, int index)
{
    combo.Items.assign(names.begin(), names.end());
    SelectClamped(combo, index);
}

} // namespace kelro
