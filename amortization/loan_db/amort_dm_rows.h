#pragma once
// The loan database's rows: the loan record, the account record and schedule
// lines written to the rows of Loans.DBF, Accnts.dbf and Trans.dbf, and read
// back from them with every value checked.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/amortization/amort_account_rec.h"
#include "engine/amortization/amort_flex_row.h"
#include "engine/amortization/amort_loan_rec.h"
#include "engine/dates/st_date.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_table.h"

namespace kelro {

// The columns of Trans.dbf by position, found once per table rather than by
// name for every field of every line.
enum TransColumn {
    tLoanNo, tTransDate, tTransNo, tNumYears, tPmtNo, tPmtNoYr, tDueDate, tCalcDueDt, tPenaltyDt, tCalcPenDt,
    tPmt, tCalcPmt, tPmtTrans, tExtraPmt, tAdvance, tPrincipal, tCalcPrin, tInterest, tAccruedInt, tIntTrans,
    tPrinBal, tDaysLate, tDaysSince, tPerSince, tRate, tRateChng, tAccrualRt, tAccPerRt, tAccDlyRt, tAccRtChng,
    tMinPmtDue, tEscrow, tLatePenal, tCalcLatePn, tOther, tEscrowBal, tPenBal, tActual, tPmtFreq, tCmpFreq,
    tTransType, tTransFlag, tUserId, tRecDate, tRecTime, tClientRef, tComment, tColumns
};

constexpr std::array<const char*, tColumns> kTransColumnNames = {
    "LOANNO",    "TRANSDATE", "TRANSNO",    "NUMYEARS",  "PMTNO",     "PMTNOYR",   "DUEDATE",   "CALCDUEDT",
    "PENALTYDT", "CALCPENDT", "PMT",        "CALCPMT",   "PMTTRANS",  "EXTRAPMT",  "ADVANCE",   "PRINCIPAL",
    "CALCPRIN",  "INTEREST",  "ACCRUEDINT", "INTTRANS",  "PRINBAL",   "DAYSLATE",  "DAYSSINCE", "PERSINCE",
    "RATE",      "RATECHNG",  "ACCRUALRT",  "ACCPERRT",  "ACCDLYRT",  "ACCRTCHNG", "MINPMTDUE", "ESCROW",
    "LATEPENAL", "CALCLATEPN", "OTHER",     "ESCROWBAL", "PENBAL",    "ACTUAL",    "PMTFREQ",   "CMPFREQ",
    "TRANSTYPE", "TRANSFLAG", "USERID",     "RECDATE",   "RECTIME",   "CLIENTREF", "COMMENT"};

struct TransColumns {
    std::array<size_t, tColumns> at{};
    explicit TransColumns(const TDbfStructure& s)
    {
        for (size_t i = 0; i < at.size(); ++i)
            at[i] = s.FieldIndex(kTransColumnNames[i]);
    }
    size_t operator[](TransColumn c) const { return at[c]; }
};

// The loan record's terms, settings and figures into a Loans.DBF row.
void WriteLoanFigures(TDbfRecord& row, const TAmortLoanRec& r);

// The loan record's collateral texts into a Loans.DBF row.
void WriteLoanTexts(TDbfRecord& row, const TAmortLoanRec& r);

// The same over a loan's row (stored: as the table holds it), only the
// texts typed since the record's were read from the database; a text the
// row is being edited in (on the loan page) is kept, as are the others.
void WriteLoanTextsOver(TDbfRecord& row, const TDbfRecord& stored, const TAmortLoanRec& r);

// The texts an edit of the loan's row changed (edited against stored) into
// the loan record, as typed and as the database holds them.
void TakeLoanPageTexts(const TDbfRecord& edited, const TDbfRecord& stored, TAmortLoanRec& rec);

// A Loans.DBF row's collateral texts into the loan record, each cut to its
// field, and as the texts the database holds.
void ReadLoanTexts(const TDbfRecord& row, TAmortLoanRec& rec);

// Every value is read and checked before the record changes.
void ReadLoan(const TDbfRecord& row, TAmortLoanRec& rec);

// An Accnts.dbf row as the account record, each text cut to its field.
void ReadAccount(const TDbfRecord& row, TAmortAccountRec& rec);

// One schedule line as a Trans.dbf row. Raises 302 / 303 for due and
// penalty dates that are no calendar dates, EDbfError for a number whose
// integer part does not fit its column.
TDbfRecord LineRow(const std::shared_ptr<const TDbfStructure>& s, const TransColumns& c, const TFlexAmortRow& l,
                   const std::string& loanNo, TStDate today, const std::string& time);

// A line keeps 31 letters of a comment, where the COMMENT column holds 127
// (another tool may have written them): rows made from lines whose comment
// is such a cut one, unchanged, are given the whole comment again from the
// loan's rows being replaced (old, record numbers in trans), so a save
// never shortens a comment it did not change. A comment goes back only to
// the line it was read from, known by what identifies the line: the row of
// its number and date, or else the one row of its date, where no other line
// of that date shows the same letters. Lines numbered anew keep their
// dates, so two comments that begin alike stay each with its own line;
// where the row is not certain, the line keeps the 31 letters it shows.
// Only for lines got from the loan saved: the caller passes none else.
void KeepWholeComments(std::vector<TDbfRecord>& rows, const TFlexAmortRows& lines, const TDbfFile& trans,
                       const std::vector<uint32_t>& old, const TransColumns& c);
// The same from the whole comments the loan's record keeps (those its lines
// were got with), for a loan that has no rows to give them back (a new
// loan: one saved anew after another user deleted it, or made for the
// lines got), on the same terms. A comment the table's code page cannot
// hold leaves the line's letters as they are.
void GiveBackWholeComments(std::vector<TDbfRecord>& rows, const TFlexAmortRows& lines,
                           const std::vector<TWholeComment>& whole, const TransColumns& c);

// A line as the schedule's grid names it: its label and its date in the
// date picture of the masks ("5/01 (06/10/1999)"); its place among the
// lines (index from 0, named from 1) where it has no label.
std::string LineName(const TFlexAmortRow& line, size_t index);

// Why a line whose text the table's code page cannot hold is not saved,
// and what to do: a letter of its comment (or client reference, user
// field), which only another program put there.
std::string LineRefusedText(const TFlexAmortRow& line, size_t index, const EDbfTextOutsideCodePage& e);

// Keeps of a loan's lines (in the order their rows were written) the one
// schedule they make, and says in words what it found where that is not
// all of them as they are; empty when it is. Lines make one schedule where
// they begin with the loan's first line (the origination, 0), are numbered
// one after the other, are dated in order, and end at a zero balance or at
// the loan's term. Lines numbered anew part way are of several saves (one
// cut short after it added its lines, before it took the old ones away):
// the latest set that makes a whole schedule is kept, and the words say
// which. Where none does, no line is kept, and the words name the lines
// whose edits (an extra payment, a rate change, a skipped payment) Calc,
// which builds the schedule from the loan's figures, does not bring back.
std::string KeepOneSchedule(TFlexAmortRows& lines, const TAmortLoanRec& loan);

// What a schedule line's row needs of its loan where a column is blank.
struct TLineLoanTerms {
    uint8_t PaymentFrequency = 0;
    uint8_t Compounding = 0;
    TStDate FirstPaymentDate = BadDate;
};

// The columns of a Trans.dbf row left blank, filled as the row's own values
// and its loan (none when unknown) imply: a payment line (type 1, no flag)
// at the loan's payment and compounding frequencies, its payment number its
// line number, accruing at its own rate over one period, in the loan year
// of its date, due on its date, no extra payment and no deferred interest.
// Rows this program writes leave no column blank; an upgrade of a version 1
// table, whose rows hold none of these, and other tools do. Columns that
// hold a value, and those that blank means nothing in (days late, escrow),
// stay as they are.
void FillBlankLineColumns(TDbfRecord& row, const TransColumns& c, const TLineLoanTerms* loan);
// Whether a Trans.dbf row is one FillBlankLineColumns has columns to fill
// in: a row of a version 1 upgrade (by this build, which filled all but a
// label version 1 did not keep, or by an earlier one, which filled none);
// no row this program writes. Two columns are looked at, so that a Get of
// the rows it wrote costs nothing more.
bool HasBlankLineColumns(const TDbfRecord& row, const TransColumns& c);

// The balloon amount of a loan got from the database. Loans.DBF keeps the
// balloon's period, not its amount: where the balloon was given (its
// payment solved, the lines marked so), it is what the balloon line (the
// one numbered as the balloon period's payment, two of them a month under
// Half Monthly) paid as saved. Where the payment was given and the balloon
// solved from it (no line marked), it is 0, to be solved again, as the loan
// typed has it: a balloon given would have Calc solve the payment to it.
// Also 0 without a balloon period or where no line is numbered so (a loan
// paid off before its balloon).
double BalloonOfLines(const TFlexAmortRows& lines, const TAmortLoanRec& loan);

// One Trans.dbf row as a schedule line: a zero-filled line with the fields
// the table holds. The running totals are not stored; the schedule window
// recalculates them. A comment longer than a line keeps is cut on the line
// and, given wholeComment, put there whole (else it is left empty).
TFlexAmortRow RowLine(const TDbfRecord& row, const TransColumns& c, std::string* wholeComment = nullptr);

} // namespace kelro
