#pragma once
// What the four advisors' buffers share beyond a calculator's buffer: a way
// to drop every result (a result page never shows the figures of an earlier
// calculation after one failed), the narrative as the clipboard joins it,
// and the titled groups of input lines their reports print centred and
// their clipboard texts copy.
#include <string>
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

// A heading over input lines, each described once by a report format and a
// clipboard format (TResultRows::Line, the clipboard side ending in CR LF).
struct TInputSection {
    std::string Heading;
    TResultRows Rows;
};

// The heading left at headingX, two new lines, each report line centred at
// centre on a line of its own, then one new line.
void PrintSections(TReport& report, const std::vector<TInputSection>& sections, double headingX, double centre);
// The heading, "\r\n\r\n", the clipboard lines, then "\r\n".
std::string ClipboardSections(const std::vector<TInputSection>& sections);

// Selects item index of a combo, clamped into its list (a stored or global
// value from an older or longer list never leaves the combo empty).
void SelectClamped(TComboSlot& combo, int index);

// Fills a combo's items from a name table and selects index.
void FillCombo(TComboSlot& combo, NameList names, int index);

} // namespace kelro
