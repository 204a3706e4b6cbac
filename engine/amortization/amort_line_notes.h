#pragma once
// The notes on a schedule's lines (TFlexAmortNotes: a comment, a client
// reference, a user, an escrow and its balance, a late penalty and its
// balance, other charges, days late, a transaction's type and flags) stay
// on their lines when the schedule is built again. A recalculation keeps
// every line where it was and gives each its own (LoadTransactions); a new
// calculation makes new lines, onto which the notes go by what names a line
// for the user and for the other tools that keep them: its payment number
// and its date. A line whose number and date the new schedule does not hold
// (the term shortened, the dates moved) has nowhere for its notes to go.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/amortization/amort_flex_row.h"

namespace kelro {

// What notes the line holds, in words ("comment", "escrow", ...), in the
// order of the fields; empty when it holds none beyond a new line's (its
// due and penalty dates, which every line has, are no note of their own).
std::vector<std::string> NotesOf(const TFlexAmortRow& line);
bool HasNotes(const TFlexAmortRow& line);
bool AnyNotes(const TFlexAmortRows& lines);

// Puts onto each line of `to` the notes of the line of `from` with its
// number (TransNo) and date, with the due and penalty dates they go with.
// Not the advance: Period Details gives it as an edit of the line, which a
// new calculation does not keep (and says so). Returns whether any line of
// `to` took notes.
bool CarryNotes(const TFlexAmortRows& from, TFlexAmortRows& to);

// The indexes of the lines of `from` holding notes (HasNotes) whose number
// and date no line of `to` has: CarryNotes would leave their notes behind.
std::vector<size_t> NotesWithoutLine(const TFlexAmortRows& from, const TFlexAmortRows& to);

} // namespace kelro
