#include "advisors/advisor_buffer.h"

#include <algorithm>

#include "advisors/advisor_report.h"
#include "engine/core/text_format.h"

namespace kelro {

std::string NarrativeParagraphs(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line.empty() ? std::string("\r\n\r\n") : line + " ";
    return text;
}

void TInputSection::Line(std::string_view reportFormat, std::string_view clipboardFormat, const std::string& caption,
                         const FormatArg& value)
{
    Rows.Line(reportFormat, clipboardFormat, {caption, value});
    // The value alone: the line with an empty caption, its padding trimmed.
    std::string shown = Format(reportFormat, {std::string(), value});
    const size_t first = shown.find_first_not_of(' ');
    shown = first == std::string::npos ? std::string() : shown.substr(first, shown.find_last_not_of(' ') + 1 - first);
    Captions.emplace_back(caption, shown);
}

void PrintSections(TReportFlow& flow, const std::vector<TInputSection>& sections, double headingX, double centre,
                   double captionX)
{
    bool asDrawn = true;
    for (const TInputSection& section : sections)
        for (const std::string& line : section.Rows.ReportLines())
            asDrawn = asDrawn && flow.FitsCentred(line, centre);
    for (const TInputSection& section : sections) {
        flow.Wrapped(section.Heading, headingX);
        flow.NewLine(2);
        if (asDrawn) {
            for (const std::string& line : section.Rows.ReportLines()) {
                flow.Room();
                flow.Report().PrintCenter(line, centre);
                flow.NewLine();
            }
        } else {
            for (const auto& [caption, value] : section.Captions) {
                flow.CaptionValue(caption, value, captionX, flow.Right());
                flow.NewLine();
            }
        }
        flow.NewLine();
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
