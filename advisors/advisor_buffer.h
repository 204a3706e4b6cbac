#pragma once
// What the four advisors' buffers share beyond a calculator's buffer: a way
// to drop every result (a result page never shows the figures of an earlier
// calculation after one failed), the narrative as the clipboard joins it,
// and the titled groups of input lines their reports print centred and
// their clipboard texts copy.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/report.h"
#include "shell/calc_buffer.h"

namespace kelro {

class TAdvisorBuffer : public TCalcBuffer {
public:
    using TCalcBuffer::TCalcBuffer;

    // Every advisor has results to drop.
    void ClearResults() override = 0;
};

// The narrative on the clipboard: every line followed by one blank, an empty
// line turned into "\r\n\r\n", so each paragraph becomes one line.
std::string NarrativeParagraphs(const std::vector<std::string>& lines);

class TReportFlow;

// A heading over input lines, each a caption and its value described once
// by a report format and a clipboard format ("%-45s %16.2m"; the clipboard
// side ending in CR LF).
struct TInputSection {
    std::string Heading;
    TResultRows Rows;
    // Each line's caption and its value as the report formats it.
    std::vector<std::pair<std::string, std::string>> Captions;

    void Line(std::string_view reportFormat, std::string_view clipboardFormat, const std::string& caption,
              const FormatArg& value);
};

// The heading left at headingX, two new lines, each report line centred at
// centre on a line of its own, then one new line. Where a centred line does
// not fit the paper at the printer font, every line's caption prints from
// captionX and its value at the printable area's right end instead.
void PrintSections(TReportFlow& flow, const std::vector<TInputSection>& sections, double headingX, double centre,
                   double captionX);
// The heading, "\r\n\r\n", the clipboard lines, then "\r\n".
std::string ClipboardSections(const std::vector<TInputSection>& sections);

// Selects item index of a combo, clamped into its list (a stored or global
// value from an older or longer list never leaves the combo empty).
void SelectClamped(TComboSlot& combo, int index);

// Fills a combo's items from a name table and selects index.
void FillCombo(TComboSlot& combo, NameList names, int index);

} // namespace kelro
