#pragma once
// What the amortization window weighs before a change of the loan takes its
// schedule away: whether a change of the loan settings moves any figure of
// the loan at all, and which edits of the schedule's lines the next Calc,
// which builds the schedule from the loan's inputs alone, would not make
// again. Both are side calculations on a copy of the loan: the window's
// buffer, its lines and figures stay as they are.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "amortization/amort_buffer.h"
#include "engine/amortization/amort_line_edits.h"

namespace kelro {

// The twelve loan settings of the Loan Settings dialog, as the buffer keeps
// them.
struct TLoanSettings {
    uint8_t RateBasis = 0, Acceleration = 0, PointsPaidHow = 0, TwiceMonthlyRule = 0, WeekendAdjust = 0,
            LastPeriodAdjust = 0, LastDayOfMonth = 0, OddDaysPaidWhen = 0, OddDaysCalc = 0, ShortPeriodPaidHow = 0,
            ShortPeriodCalc = 0;
    bool USRule = false;

    bool operator==(const TLoanSettings&) const = default;
    static TLoanSettings Of(const TbufFlexAmort& b);
    void PutInto(TbufFlexAmort& b) const;
};

// A copy of the loan as the buffer holds it (its inputs, the settings
// given, its choices and the codes of its last calculation), without its
// lines: a calculation on it changes nothing of the buffer's. An Interest
// Only payment the last calculation solved is left at 0, to be solved again
// as Calc does; with solveAgain so is whichever input it solved, so that
// the copy's Calculate solves what the buffer's did.
std::unique_ptr<TbufFlexAmort> CopyOfTheLoan(const TbufFlexAmort& b, const TLoanSettings& settings,
                                             bool solveAgain = false);

// What the buffer's lines are, as SettingsMoveFigures weighs them.
enum class TLinesOnShow {
    Calculation,  // what Calc made of the loan's inputs, nothing edited since
    Recalculated, // the loan's calculation by Recalc, Open or Get, edits perhaps among them
    Waiting,      // lines with edits that Recalc has still to apply
};

// True when the loan under `to` would show, save or disclose any figure
// other than under `from`: the schedule Calc builds from the inputs, the
// lines on show as Recalc rebuilds them with their edits, the loan's totals,
// and what the amount financed and the APR are made of. A calculation that
// fails under one and not the other (or with another message) counts as a
// change. Weighed by one Calc under `to` where that tells (the lines on
// show are Calc's, or are what Calc makes under `to`); lines that hold edits
// need Calc and Recalc under both.
bool SettingsMoveFigures(const TbufFlexAmort& b, const TLoanSettings& from, const TLoanSettings& to,
                         TLinesOnShow shown = TLinesOnShow::Calculation);

// One edit of a line that Calc does not make: its words and the line's
// name as the grid shows it ("5/01").
using TLineEdit = TNamedEdit;

// The edits the lines hold that a Calc of the loan as the buffer now has
// it would not make again (EditsOf, against the lines that Calc makes):
// extra payments, payments the user changed or skipped, rate and accrual
// rate changes, advances and moved dates, in line order.
std::vector<TLineEdit> LineEditsCalcDrops(const TbufFlexAmort& b, const TFlexAmortRows& lines);

// The notes of `noted` (the lines of a schedule set aside, or waiting for
// Recalc) that the next calculation would leave behind: a Calc of the loan
// as the buffer now has it (recalculate: a Recalc of `noted`) makes no line
// of the number and date of a line holding them. Each in words, the line as
// the grid names it with its date and what it holds: "31/03 (08/01/2026):
// comment, escrow". None where the calculation fails (it says why itself)
// or no line holds notes.
std::vector<std::string> NotesCalcDrops(const TbufFlexAmort& b, const TFlexAmortRows& noted, bool recalculate);

// The question put before such a calculation goes on (Yes) or leaves the
// notes where Undo brings them back (No): empty when no note would go.
std::string NotesGoQuestion(const TbufFlexAmort& b, const TFlexAmortRows& noted, bool recalculate);

} // namespace kelro
