/*
 * Moves loans, accounts and schedule lines between in-memory records and DBF rows, and checks the
 * schedule lines a loan is read with. Integer columns are range-checked against the narrower field
 * they land in. Loan texts keep a copy of what was read, so a save writes only the texts the user
 * changed. Lines go out through LineRow and come back through RowLine; FillBlankLineColumns
 * supplies values older rows lack, and the long-comment helpers restore text a line cannot hold.
 * KeepOneSchedule reduces duplicated rows or several saves to one whole schedule, or to none, and
 * returns the words that explain it.
 */
#include "amortization/loan_db/amort_dm_rows.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "amortization/loan_db/amort_dm.h"
#include "engine/amortization/amort_flex_schd.h"
#include "engine/amortization/amort_line_edits.h"
#include "engine/core/global_types.h"
#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "engine/core/round_to.h"
#include "engine/dates/date_math.h"
#include "platform/dbf/dbf_error.h"

namespace kelro {

namespace {

// Integers read from a column into a record field of a narrower type: a
// value outside the type is refused, never wrapped.
template <class T>
T Checked(const TDbfRecord& row, size_t field, const char* table)
{
    // The column is read at full width first, so the range test sees the true value: 300 bound for
    // a uint8_t throws, naming the table and column, instead of storing 44.
    const int64_t v = row.GetInteger(field);
    if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
        throw EDbfError(std::string(table) + ": " + row.Structure().Field(field).Name + " holds " +
                        std::to_string(v) + ", which is outside the range the schedule keeps");
    return T(v);
}

// Looks the column up by name and defers to the index overload, so both report alike.
template <class T>
T Checked(const TDbfRecord& row, const char* field, const char* table)
{
    return Checked<T>(row, row.Structure().FieldIndex(field), table);
}

} // namespace

// Writes the loan's numeric, date and flag figures into their named Loans.DBF columns; texts go
// out through WriteLoanTexts or WriteLoanTextsOver, and the loan number is not written here. Flags
// kept as integers go out as logical columns, any nonzero value being true, and the two float
// figures pass through WidenSingle before storing.
void WriteLoanFigures(TDbfRecord& row, const TAmortLoanRec& r)
{
    row.SetNumber("PV", r.Amount);
    row.SetInteger("NUMPMTS", r.Periods);
    row.SetNumber("RATE", WidenSingle(r.Rate));
    row.SetNumber("PMT", r.Payment);
    row.SetDate("ORGDATE", r.OriginationDate);
    row.SetDate("FIRSTPMTDT", r.FirstPaymentDate);
    row.SetInteger("PYR", r.PaymentFrequency);
    row.SetInteger("CMPPYR", r.CompoundingCode);
    row.SetNumber("POINTS", WidenSingle(r.Points));
    row.SetInteger("AMORTMETHD", r.MethodCode);
    row.SetInteger("RATEBASIS", r.RateBasis);
    row.SetInteger("PMTMETHD", r.Advance);
    row.SetInteger("ACCELMETHD", r.Acceleration);
    row.SetInteger("PNTSPDMETH", r.PointsPaidHow);
    row.SetInteger("TWMONMETH", r.TwiceMonthlyRule);
    row.SetInteger("ADJWKMETHD", r.WeekendAdjust);
    row.SetInteger("ADJLSTMETH", r.LastPeriodAdjust);
    row.SetBool("USRULE", r.USRule != 0);
    row.SetInteger("LSTDAYMONT", r.LastDayOfMonth);
    row.SetInteger("LINTPMTMET", r.OddDaysPaidWhen);
    row.SetInteger("LINTCLCMET", r.OddDaysCalc);
    row.SetInteger("SINTPMTMET", r.ShortPeriodPaidHow);
    row.SetInteger("SINTCLCMET", r.ShortPeriodCalc);
    row.SetNumber("TOTALPMTS", r.TotalPayments);
    row.SetNumber("LODDPERIOD", r.OddDaysInterest);
    row.SetInteger("ODDDAYS", r.OddDays);
    row.SetInteger("INTONLYPER", r.InterestOnlyPeriods);
    row.SetInteger("BALLOONPER", r.BalloonPeriod);
    row.SetNumber("ONETIMEFEE", r.OneTimeFees);
    row.SetNumber("PNTSINMON", r.PointsAmount);
    row.SetInteger("TDYS2FSTPM", r.DaysToFirstPayment);
    row.SetInteger("UPER2FSTPM", r.PeriodsToFirstPayment);
    row.SetNumber("FPER2FSTPM", r.FractionToFirstPayment);
    row.SetInteger("TOTALDAYS", r.LoanDays);
    row.SetInteger("IPYR", r.IPYR);
    row.SetBool("FRCEPMTCLC", r.ForcePayment != 0);
    row.SetBool("RECALCPM", r.RecalcAfterZeroPmt != 0);
    row.SetBool("OPTIPMTS", r.OptimizePayments != 0);
}

namespace {

// The loan record's collateral texts and the Loans.DBF columns that keep them.
struct LoanText {
    // Column name in Loans.DBF.
    const char* Field;
    // Member pointer, so one loop can read or write every text.
    std::string TAmortLoanRec::*Member;
    // Most characters the record keeps; a text read in is cut to this with CutUtf8.
    size_t Chars;
};

// Order matters: entry i pairs with TextsAsStored[i], the copy of that text as last read or taken,
// which the write and take functions compare against.
constexpr LoanText kLoanTexts[] = {
    {"COLLATERIA", &TAmortLoanRec::Collateral, TAmortLoanRec::CollateralChars},
    {"PROPADDRES", &TAmortLoanRec::PropertyAddress, TAmortLoanRec::PropertyAddressChars},
    {"BLOCKNO", &TAmortLoanRec::BlockNumber, TAmortLoanRec::BlockNumberChars},
    {"LOTNO", &TAmortLoanRec::LotNumber, TAmortLoanRec::LotNumberChars},
    {"PROPCITY", &TAmortLoanRec::PropertyCity, TAmortLoanRec::PropertyCityChars},
    {"PROPSTATE", &TAmortLoanRec::PropertyState, TAmortLoanRec::PropertyStateChars},
    {"PROPZIP", &TAmortLoanRec::PropertyZip, TAmortLoanRec::PropertyZipChars},
    {"PROPCNTRY", &TAmortLoanRec::PropertyCountry, TAmortLoanRec::PropertyCountryChars},
    {"OTHERCOLLA", &TAmortLoanRec::OtherCollateral, TAmortLoanRec::OtherCollateralChars},
};
// Keeps this table and the record's stored-copy tuple the same length, so a text added to one and
// not the other fails to compile.
static_assert(std::size(kLoanTexts) == std::tuple_size_v<decltype(TAmortLoanRec::TextsAsStored)>);

} // namespace

// Writes every text unconditionally, overwriting whatever the row holds; WriteLoanTextsOver is the
// form that keeps other changes.
void WriteLoanTexts(TDbfRecord& row, const TAmortLoanRec& r)
{
    for (const LoanText& t : kLoanTexts)
        row.SetString(t.Field, r.*t.Member);
}

// Writes a text only when two things hold: the record changed it since it was read (it differs
// from TextsAsStored[i]), and row still holds what stored holds in that column. A column whose row
// value already differs from stored is left as row has it, and an unchanged record text never
// overwrites the row. Example: the user edits the city while row's zip differs from stored's; only
// the city is written.
void WriteLoanTextsOver(TDbfRecord& row, const TDbfRecord& stored, const TAmortLoanRec& r)
{
    for (size_t i = 0; i < std::size(kLoanTexts); ++i) {
        const LoanText& t = kLoanTexts[i];
        if (r.*t.Member != r.TextsAsStored[i] && row.GetString(t.Field) == stored.GetString(t.Field))
            row.SetString(t.Field, r.*t.Member);
    }
}

// Takes into rec only the texts whose column differs between edited and stored, cut to the
// record's length, and makes each taken text the new baseline in TextsAsStored, so a later
// WriteLoanTextsOver treats it as unchanged. Texts equal in both rows keep rec's value.
void TakeLoanPageTexts(const TDbfRecord& edited, const TDbfRecord& stored, TAmortLoanRec& rec)
{
    for (size_t i = 0; i < std::size(kLoanTexts); ++i) {
        const LoanText& t = kLoanTexts[i];
        if (edited.GetString(t.Field) != stored.GetString(t.Field)) {
            rec.*t.Member = CutUtf8(edited.GetString(t.Field), t.Chars);
            rec.TextsAsStored[i] = rec.*t.Member;
        }
    }
}

// Reads every text and sets its baseline to the value read, so a later save writes only what
// changes after this.
void ReadLoanTexts(const TDbfRecord& row, TAmortLoanRec& rec)
{
    for (size_t i = 0; i < std::size(kLoanTexts); ++i) {
        rec.*kLoanTexts[i].Member = CutUtf8(row.GetString(kLoanTexts[i].Field), kLoanTexts[i].Chars);
        rec.TextsAsStored[i] = rec.*kLoanTexts[i].Member;
    }
}

void ReadLoan(const TDbfRecord& row, TAmortLoanRec& rec)
{
    const char* t = LoansTable;
    // Works on a copy: if any Checked read throws, rec is left as it was, and fields not read here
    // keep rec's values.
    TAmortLoanRec r = rec;
    r.LoanNumber = CutUtf8(row.GetString("LOANNO"), TAmortLoanRec::LoanNumberChars);
    r.Amount = row.GetNumber("PV");
    // NUMPMTS must fit 16 bits and the method codes 8 bits; out-of-range values throw rather than
    // wrap.
    r.Periods = Checked<uint16_t>(row, "NUMPMTS", t);
    r.Rate = float(row.GetNumber("RATE"));
    r.Payment = row.GetNumber("PMT");
    r.OriginationDate = row.GetDate("ORGDATE");
    r.FirstPaymentDate = row.GetDate("FIRSTPMTDT");
    r.PaymentFrequency = Checked<uint8_t>(row, "PYR", t);
    r.CompoundingCode = Checked<uint8_t>(row, "CMPPYR", t);
    r.Points = float(row.GetNumber("POINTS"));
    r.MethodCode = Checked<uint8_t>(row, "AMORTMETHD", t);
    r.RateBasis = Checked<uint8_t>(row, "RATEBASIS", t);
    r.Advance = Checked<uint8_t>(row, "PMTMETHD", t);
    r.Acceleration = Checked<uint8_t>(row, "ACCELMETHD", t);
    r.PointsPaidHow = Checked<uint8_t>(row, "PNTSPDMETH", t);
    r.TwiceMonthlyRule = Checked<uint8_t>(row, "TWMONMETH", t);
    r.WeekendAdjust = Checked<uint8_t>(row, "ADJWKMETHD", t);
    r.LastPeriodAdjust = Checked<uint8_t>(row, "ADJLSTMETH", t);
    // Logical columns become 1 or 0 in the record.
    r.USRule = row.GetBool("USRULE") ? 1 : 0;
    r.LastDayOfMonth = Checked<uint8_t>(row, "LSTDAYMONT", t);
    r.OddDaysPaidWhen = Checked<uint8_t>(row, "LINTPMTMET", t);
    r.OddDaysCalc = Checked<uint8_t>(row, "LINTCLCMET", t);
    r.ShortPeriodPaidHow = Checked<uint8_t>(row, "SINTPMTMET", t);
    r.ShortPeriodCalc = Checked<uint8_t>(row, "SINTCLCMET", t);
    r.TotalPayments = row.GetNumber("TOTALPMTS");
    r.OddDaysInterest = row.GetNumber("LODDPERIOD");
    r.OddDays = Checked<int32_t>(row, "ODDDAYS", t);
    r.InterestOnlyPeriods = Checked<int32_t>(row, "INTONLYPER", t);
    r.BalloonPeriod = Checked<int32_t>(row, "BALLOONPER", t);
    r.OneTimeFees = row.GetNumber("ONETIMEFEE");
    r.PointsAmount = row.GetNumber("PNTSINMON");
    r.DaysToFirstPayment = Checked<int32_t>(row, "TDYS2FSTPM", t);
    r.PeriodsToFirstPayment = Checked<int32_t>(row, "UPER2FSTPM", t);
    r.FractionToFirstPayment = row.GetNumber("FPER2FSTPM");
    r.LoanDays = Checked<int32_t>(row, "TOTALDAYS", t);
    r.IPYR = Checked<int32_t>(row, "IPYR", t);
    r.ForcePayment = row.GetBool("FRCEPMTCLC") ? 1 : 0;
    r.RecalcAfterZeroPmt = row.GetBool("RECALCPM") ? 1 : 0;
    r.OptimizePayments = row.GetBool("OPTIPMTS") ? 1 : 0;
    // Texts go into r as well, so their baselines are replaced only together with the rest of the
    // read.
    ReadLoanTexts(row, r);
    rec = std::move(r);
}

void ReadAccount(const TDbfRecord& row, TAmortAccountRec& rec)
{
    using A = TAmortAccountRec;
    // Starts from a default record, so any account field not read here is reset rather than kept
    // from rec; rec is replaced only after every column has been read.
    TAmortAccountRec a;
    a.AccountNumber = CutUtf8(row.GetString("ACCOUNTNO"), A::AccountNumberChars);
    a.FirstName = CutUtf8(row.GetString("FIRSTNAME"), A::FirstNameChars);
    a.MiddleInitial = CutUtf8(row.GetString("MI"), A::MiddleInitialChars);
    a.LastName = CutUtf8(row.GetString("LASTNAME"), A::LastNameChars);
    a.Business = CutUtf8(row.GetString("BUSINESS"), A::BusinessChars);
    a.Address1 = CutUtf8(row.GetString("ADDRESS1"), A::Address1Chars);
    a.Address2 = CutUtf8(row.GetString("ADDRESS2"), A::Address2Chars);
    a.City = CutUtf8(row.GetString("CITY"), A::CityChars);
    a.Zip = CutUtf8(row.GetString("ZIP"), A::ZipChars);
    a.Country = CutUtf8(row.GetString("COUNTRY"), A::CountryChars);
    a.Phone1 = CutUtf8(row.GetString("PHONE1"), A::Phone1Chars);
    a.Phone2 = CutUtf8(row.GetString("PHONE2"), A::Phone2Chars);
    a.Extension = CutUtf8(row.GetString("PHONE2EXT"), A::ExtensionChars);
    a.State = CutUtf8(row.GetString("STATE"), A::StateChars);
    rec = std::move(a);
}

// Builds one Trans row from a schedule line, using the column indexes in c. An invalid transaction
// date or record date is stored as BadDate. An invalid due or penalty date instead stops with
// RaiseAmortDBError, so no row is built. NumYears is stored without its sign, and the user field
// is cut to two characters.
TDbfRecord LineRow(const std::shared_ptr<const TDbfStructure>& s, const TransColumns& c, const TFlexAmortRow& l,
                   const std::string& loanNo, TStDate today, const std::string& time)
{
    TDbfRecord row(s);
    row.SetString(c[tLoanNo], loanNo);
    row.SetDate(c[tTransDate], IsValidStDate(l.TransDate) ? l.TransDate : BadDate);
    row.SetInteger(c[tTransNo], l.TransNo);
    row.SetInteger(c[tNumYears], std::abs(int(l.NumYears)));
    row.SetInteger(c[tPmtNo], l.PmtNo);
    row.SetString(c[tPmtNoYr], l.PmtNoYr.str());
    // Each date has its own error code: 302 for the due date, 303 for the penalty date.
    if (!IsValidStDate(l.DueDate))
        RaiseAmortDBError(302);
    row.SetDate(c[tDueDate], l.DueDate);
    row.SetBool(c[tCalcDueDt], l.CalcDueDt);
    if (!IsValidStDate(l.PenaltyDt))
        RaiseAmortDBError(303);
    row.SetDate(c[tPenaltyDt], l.PenaltyDt);
    row.SetBool(c[tCalcPenDt], l.CalcPenDt);
    row.SetNumber(c[tPmt], l.Pmt);
    row.SetBool(c[tCalcPmt], l.CalcPmt);
    row.SetBool(c[tPmtTrans], l.PmtTrans);
    row.SetNumber(c[tExtraPmt], l.ExtraPmt);
    row.SetNumber(c[tAdvance], l.Advance);
    row.SetNumber(c[tPrincipal], l.Principal);
    row.SetBool(c[tCalcPrin], l.CalcPrin);
    row.SetNumber(c[tInterest], l.Interest);
    row.SetNumber(c[tAccruedInt], l.AccruedInt);
    row.SetBool(c[tIntTrans], l.IntTrans);
    row.SetNumber(c[tPrinBal], l.PrinBal);
    row.SetInteger(c[tDaysLate], l.DaysLate);
    row.SetInteger(c[tDaysSince], l.DaysSince);
    row.SetNumber(c[tPerSince], l.PerSince);
    row.SetNumber(c[tRate], l.Rate);
    row.SetBool(c[tRateChng], l.RateChng);
    row.SetNumber(c[tAccrualRt], l.AccrualRt);
    row.SetNumber(c[tAccPerRt], l.AccPerRt);
    row.SetNumber(c[tAccDlyRt], l.AccDlyRt);
    row.SetBool(c[tAccRtChng], l.AccRtChng);
    row.SetNumber(c[tMinPmtDue], l.MinPmtDue);
    row.SetNumber(c[tEscrow], l.Escrow);
    row.SetNumber(c[tLatePenal], l.LatePenal);
    row.SetBool(c[tCalcLatePn], l.CalcLatePn);
    row.SetNumber(c[tOther], l.Other);
    row.SetNumber(c[tEscrowBal], l.EscrowBal);
    row.SetNumber(c[tPenBal], l.PenBal);
    // Actual is a 16-bit boolean in the line (RowLine reads true back as -1); any nonzero value is
    // stored as true.
    row.SetBool(c[tActual], l.Actual != 0);
    row.SetInteger(c[tPmtFreq], l.PmtFreq);
    row.SetInteger(c[tCmpFreq], l.CmpFreq);
    row.SetInteger(c[tTransType], l.TransType);
    row.SetInteger(c[tTransFlag], l.TransFlag);
    row.SetString(c[tUserId], CutUtf8(l.UserID, 2));
    row.SetDate(c[tRecDate], IsValidStDate(today) ? today : BadDate);
    row.SetString(c[tRecTime], time);
    row.SetString(c[tClientRef], l.ClientRef.str());
    row.SetString(c[tComment], l.Comment.str());
    return row;
}

// Names a line as the grid shows it: its label with trailing spaces trimmed, then its transaction
// date in parentheses in the user's date mask. A label of only spaces trims to empty
// (find_last_not_of gives npos, and npos + 1 is 0), and then the 1-based position is used instead:
// index 4 gives "5". Where the date formats to empty, the label stands alone.
std::string LineName(const TFlexAmortRow& line, size_t index)
{
    std::string label = line.PmtNoYr.str();
    label.erase(label.find_last_not_of(' ') + 1);
    const std::string picture = GlobalMasks().GetDateMask(true);
    const std::string date = DateInPicture(line.TransDate, picture.empty() ? "mm/dd/yyyy" : picture);
    if (label.empty())
        label = std::to_string(index + 1);
    return date.empty() ? label : label + " (" + date + ")";
}

// Words for a line whose text a table's code page cannot hold. The column named in the error is
// put in the user's terms, and unknown columns appear as "field" plus their name. The code page is
// named where TDbfCodePage knows the number, else given by number.
std::string LineRefusedText(const TFlexAmortRow& line, size_t index, const EDbfTextOutsideCodePage& e)
{
    const std::string what = e.Field == "COMMENT"   ? "comment"
                             : e.Field == "CLIENTREF" ? "client reference"
                             : e.Field == "USERID"    ? "user field"
                             : e.Field == "PMTNOYR"   ? "label"
                                                      : "field " + e.Field;
    const TDbfCodePage* page = TDbfCodePage::OfNumber(e.CodePage);
    const std::string pageName = page ? page->Name() : "code page " + std::to_string(e.CodePage);
    return "Schedule line " + LineName(line, index) + " cannot be saved: its " + what + " holds \"" + e.Letter +
           "\", which " + e.Table + " cannot hold (it keeps its text in " + pageName +
           "). Save the loan into a database folder whose tables hold that letter, or change the " + what +
           " with the program that wrote it.";
}

namespace {

// A comment longer than a line keeps, with the number and date of the line
// it was read from, and the letters that line shows of it.
struct LongComment {
    // TransNo and TransDate of the row the comment came from; together they pick the line its
    // whole text belongs to.
    int64_t number;
    TStDate date;
    // whole is the full column text; cut is that text cut to CommentCapacity, which is what the
    // line itself holds.
    std::string whole, cut;
};

// Puts each long comment's whole text back into the row built for the line it was cut from. A line
// can match a comment only when the dates agree and the line's comment equals the cut text. Rows
// and lines are paired by position, and the extra entries of the longer vector are ignored.
void GiveBackLongComments(std::vector<TDbfRecord>& rows, const TFlexAmortRows& lines,
                          const std::vector<LongComment>& longs, const TransColumns& c)
{
    if (longs.empty())
        return;
    // The numbers of the lines that show each date with each comment: a
    // comment is given back by its date alone only to a line no other line
    // could be, and by its number only where the lines of that date hold
    // the very numbers it was read with (none renumbered).
    std::map<std::pair<TStDate, std::string>, std::set<int64_t>> lineNumbers;
    // Built over all lines first, so each line can see how many lines share its date and comment.
    for (const TFlexAmortRow& line : lines)
        lineNumbers[{line.TransDate, line.Comment.str()}].insert(line.TransNo);
    for (size_t i = 0; i < lines.size() && i < rows.size(); ++i) {
        const TFlexAmortRow& line = lines[i];
        const std::string comment = line.Comment;
        std::vector<const LongComment*> sameDate;
        std::set<int64_t> rowNumbers;
        for (const LongComment& l : longs)
            if (l.date == line.TransDate && l.cut == comment) {
                sameDate.push_back(&l);
                rowNumbers.insert(l.number);
            }
        // Always present: every line's own key was inserted above.
        const std::set<int64_t>& alike = lineNumbers[{line.TransDate, comment}];
        const LongComment* whole = nullptr;
        if (sameDate.size() == 1 && alike.size() == 1)
            whole = sameDate.front();
        else if (!sameDate.empty() && alike == rowNumbers && rowNumbers.size() == sameDate.size())
            for (const LongComment* l : sameDate)
                if (l->number == line.TransNo)
                    whole = l;
        if (!whole)
            continue;
        try {
            rows[i].SetString(c[tComment], whole->whole);
        } catch (const EDbfTextOutsideCodePage&) {
            // A table of another code page: the line's own letters stay.
        }
    }
}

} // namespace

// From the old Trans records numbered in old, collects those whose comment a line's capacity would
// cut, and gives their whole text back to the matching new rows. Must run after rows are built
// from lines, since it overwrites their comment column.
void KeepWholeComments(std::vector<TDbfRecord>& rows, const TFlexAmortRows& lines, const TDbfFile& trans,
                       const std::vector<uint32_t>& old, const TransColumns& c)
{
    constexpr size_t kept = TFlexAmortRow::CommentCapacity;
    // The old rows whose comment is longer than a line keeps.
    std::vector<LongComment> longs;
    // One record is reused for each old row; Assign replaces its contents.
    TDbfRecord row(trans.Structure());
    for (uint32_t r : old) {
        row.Assign(trans.Record(r));
        std::string text = row.GetString(c[tComment]);
        std::string cut = CutUtf8(text, kept);
        // The same length after cutting means the comment fits a line, so there is nothing to give
        // back.
        if (cut.size() == text.size())
            continue;
        try {
            longs.push_back({row.GetInteger(c[tTransNo]), row.GetDate(c[tTransDate]), std::move(text), std::move(cut)});
        } catch (const EDbfError&) {
            // A number or date another tool spoiled identifies no line.
        }
    }
    GiveBackLongComments(rows, lines, longs, c);
}

// The same give-back for comments held in memory as TWholeComment, with the cut worked out here
// from the whole text.
void GiveBackWholeComments(std::vector<TDbfRecord>& rows, const TFlexAmortRows& lines,
                           const std::vector<TWholeComment>& whole, const TransColumns& c)
{
    std::vector<LongComment> longs;
    longs.reserve(whole.size());
    for (const TWholeComment& w : whole)
        longs.push_back({w.TransNo, w.TransDate, w.Text, CutUtf8(w.Text, TFlexAmortRow::CommentCapacity)});
    GiveBackLongComments(rows, lines, longs, c);
}

bool HasBlankLineColumns(const TDbfRecord& row, const TransColumns& c)
{
    // Every row this program writes holds a type and a label; a version 1
    // upgrade of an earlier build left the type blank, and every version 1
    // upgrade a label version 1 did not keep.
    return row.IsBlank(c[tTransType]) || row.IsBlank(c[tPmtNoYr]);
}

// Fills the columns a row left blank with the values this program would have written, and leaves
// every column that holds a value alone. The order of steps matters: PmtFreq is filled before
// DaysSince reads it, NumYears before the label uses it, and the due date before the penalty date
// copies it. loan may be null; the frequencies and years that need its terms then stay blank.
void FillBlankLineColumns(TDbfRecord& row, const TransColumns& c, const TLineLoanTerms* loan)
{
    auto blank = [&](TransColumn column) { return row.IsBlank(c[column]); };
    const bool numbered = !blank(tTransNo);
    const int64_t number = numbered ? row.GetInteger(c[tTransNo]) : 0;
    // Line number 0 is the origination. A row without a number is neither origination nor payment,
    // and the fills that depend on the number are skipped.
    const bool origination = numbered && number == 0;
    if (blank(tTransType))
        row.SetInteger(c[tTransType], 1);
    if (blank(tTransFlag))
        row.SetInteger(c[tTransFlag], 0);
    if (loan && blank(tPmtFreq) && IsPaymentFrequency(loan->PaymentFrequency))
        row.SetInteger(c[tPmtFreq], loan->PaymentFrequency);
    if (loan && blank(tCmpFreq) && IsCompounding(loan->Compounding))
        row.SetInteger(c[tCmpFreq], loan->Compounding);
    if (blank(tPmtNo) && numbered)
        row.SetInteger(c[tPmtNo], number);
    if (blank(tAccrualRt) && !blank(tRate))
        row.SetNumber(c[tAccrualRt], row.GetNumber(c[tRate]));
    // The origination covers no period; a payment line one.
    if (blank(tPerSince) && numbered)
        row.SetNumber(c[tPerSince], origination ? 0.0 : 1.0);
    if (blank(tDaysSince) && numbered) {
        const int64_t f = blank(tPmtFreq) ? 0 : row.GetInteger(c[tPmtFreq]);
        // A payment line covers one period, whose days come from DaysPerPeriod for its frequency;
        // an origination line or an unknown frequency gives 0.
        row.SetInteger(c[tDaysSince], origination || !IsPaymentFrequency(int(f)) ? 0 : DaysPerPeriod[size_t(f)]);
    }
    const TStDate date = blank(tTransDate) ? BadDate : row.GetDate(c[tTransDate]);
    // Example: a line two years and three months after the first payment is in year 3 (DateDiff
    // gives 2 years, plus one). Without a loan or its first payment date, only the origination
    // line gets a year.
    if (blank(tNumYears) && IsValidStDate(date)) {
        // Whole years from the first payment, plus one; the origination,
        // and a line before the first payment, are in year 1.
        if (origination || (loan && IsValidStDate(loan->FirstPaymentDate) && date < loan->FirstPaymentDate))
            row.SetInteger(c[tNumYears], 1);
        else if (loan && IsValidStDate(loan->FirstPaymentDate))
            row.SetInteger(c[tNumYears], DateDiff(loan->FirstPaymentDate, date).Years + 1);
    }
    // Labelled as the grid labels the lines this program builds: "Init/1",
    // then the payment number and its loan year ("13/02").
    if (blank(tPmtNoYr) && numbered && (origination || !blank(tNumYears))) {
        // Years 0 to 9 get a leading zero; year 12 gives "13/12". The label is cut to what a
        // line's label holds.
        std::string label = "Init/1";
        if (!origination) {
            const int64_t year = row.GetInteger(c[tNumYears]);
            label = std::to_string(number) + "/" + (year >= 0 && year < 10 ? "0" : "") + std::to_string(year);
        }
        row.SetString(c[tPmtNoYr], label.substr(0, TFlexAmortRow::PmtNoYrCapacity));
    }
    // The due date defaults to the transaction date and the penalty date to the due date, so a row
    // with only a date gets both.
    if (blank(tDueDate) && IsValidStDate(date))
        row.SetDate(c[tDueDate], date);
    if (blank(tPenaltyDt) && !blank(tDueDate))
        row.SetDate(c[tPenaltyDt], row.GetDate(c[tDueDate]));
    // Columns with no value to derive become zero.
    for (TransColumn zero : {tExtraPmt, tAccruedInt, tAccPerRt, tAccDlyRt, tLatePenal, tEscrowBal, tPenBal})
        if (blank(zero))
            row.SetNumber(c[zero], 0);
}

namespace {

// Appended to the messages where every line was dropped.
constexpr const char* kGotWithout =
    " The loan was got without its lines: press Calc to build its schedule from the loan's figures, and save the "
    "loan again, which replaces all of its lines.";

// The number of the loan's last line. Where the loan's figures keep the
// date of its last line (LoanDays after the origination), the line of that
// date, counted on its payment dates from the last line got: a schedule
// paid off early ends before its term. Else its term in lines (a Half
// Monthly loan pays every two weeks; a balloon ends the schedule); 0 when
// unknown.
int64_t LastLineOf(const TAmortLoanRec& loan, const TFlexAmortRow& lastGot)
{
    // Example: 120 periods with Acceleration 1 give a term of 240 lines; a positive BalloonPeriod
    // replaces the term as it stands, without doubling.
    const int64_t term =
        loan.BalloonPeriod > 0 ? loan.BalloonPeriod : int64_t(loan.Periods) * (loan.Acceleration == 1 ? 2 : 1);
    // lastDate is a day count past the origination. An invalid result, missing dates, an unknown
    // frequency, or a last got line already past lastDate all fall back to the term.
    const int64_t lastDate = int64_t(loan.OriginationDate) + loan.LoanDays;
    const uint8_t frequency = loan.Acceleration == 1 ? uint8_t(pfBiWeekly) : loan.PaymentFrequency;
    if (loan.LoanDays <= 0 || !IsValidStDate(TStDate(lastDate)) || !IsPaymentFrequency(frequency) ||
        !IsValidStDate(loan.FirstPaymentDate) || !IsValidStDate(lastGot.TransDate) || lastGot.TransDate > lastDate)
        return term;
    TcalcDateMath dates = TcalcDateMath::ForSeries(loan.FirstPaymentDate);
    // Month-end stepping applies only when the loan asks for last-day-of-month dates, is not
    // daily, and has its first payment on a month end; the date maths is then built again with
    // that setting.
    const bool monthEnds = loan.LastDayOfMonth == 1 && frequency != pfDaily && dates.IsMonthEnd(loan.FirstPaymentDate);
    dates = TcalcDateMath::ForSeries(loan.FirstPaymentDate, monthEnds);
    TStDate date = lastGot.TransDate;
    int64_t number = lastGot.TransNo;
    for (int64_t steps = 0; date < lastDate && date != BadDate && steps < 100000; ++steps, ++number)
        date = monthEnds ? dates.NextMonthEndDate(frequency, date, loan.TwiceMonthlyRule, loan.WeekendAdjust)
                         : dates.NextPaymentDate(frequency, date, loan.TwiceMonthlyRule, loan.WeekendAdjust);
    return date == lastDate ? number : term;
}

// What keeps lines [from, to) from making one whole schedule of the loan,
// in words; empty when they make one.
std::string WholeScheduleProblem(const TFlexAmortRows& lines, size_t from, size_t to, const TAmortLoanRec& loan)
{
    // Requires from < to. Each line must be dated, the first must be number 0, numbers may not
    // jump by more than one, and dates may not go backward; equal numbers pass this test. The
    // first failure found is returned.
    for (size_t k = from; k < to; ++k) {
        const TFlexAmortRow& line = lines[k];
        if (!IsValidStDate(line.TransDate))
            return "schedule line " + LineName(line, k) + " has no date";
        if (k == from) {
            if (line.TransNo != 0)
                return "schedule does not begin with its first line: it begins with " + LineName(line, k);
            continue;
        }
        const TFlexAmortRow& above = lines[k - 1];
        if (line.TransNo > above.TransNo + 1)
            return "schedule has lines missing between " + LineName(above, k - 1) + " and " + LineName(line, k);
        if (line.TransDate < above.TransDate)
            return "schedule line " + LineName(line, k) + " is dated before the line above it";
    }
    const TFlexAmortRow& last = lines[to - 1];
    // A schedule stops where the balance is paid off (an overpaid last line
    // leaves it below zero) or at its last payment, whatever is left.
    if (last.PrinBal >= 0.005) {
        const int64_t term = LastLineOf(loan, last);
        if (term <= 0 || last.TransNo < term)
            return "schedule ends at " + LineName(last, to - 1) + " with " + FormatMoney(last.PrinBal, 2) +
                   " still owed, before its last payment" +
                   (term > 0 ? ", number " + std::to_string(term) : std::string());
    }
    // Lines that have their own figures (an older version's) show the
    // points the loan finances only where they carry them: the balance the
    // first line opens with.
    const TFlexAmortRow& first = lines[from];
    // Example: 1.5 points on 200000 gives 3000.00, so a first line with its own figures must open
    // with a balance 3000.00 above its advance, to within half a cent.
    const double points = double(RoundTo(2, double(loan.Points) / 100 * loan.Amount));
    if (HasOwnFigures(first) && loan.PointsPaidHow == 3 && points >= 0.005 &&
        std::fabs(first.PrinBal - first.Advance - points) >= 0.005)
        return "schedule does not carry the points it finances (" + FormatMoney(points, 2) + ") in its balance";
    return {};
}

// The edits of the lines that Calc does not make (EditsOf, against the
// loan's own figures: the lines make no schedule to calculate), by the
// grid's names of the lines; empty where there are none. Lines of several
// saves name each line once.
std::string EditsCalcDrops(const TFlexAmortRows& lines, const TAmortLoanRec& loan)
{
    // Describes the loan's terms to EditsOfLines, so it can tell which line values differ from
    // what the loan alone gives. Each edit's description is kept, and JoinAtMost limits the list
    // to 8.
    TLoanOfTheLines ofTheLoan;
    ofTheLoan.Method = loan.MethodCode;
    ofTheLoan.Acceleration = loan.Acceleration;
    ofTheLoan.InterestOnlyPeriods = loan.InterestOnlyPeriods;
    // PMT holds eleven digits.
    ofTheLoan.Payment = Currency::FromDouble(loan.Payment);
    std::vector<std::string> said;
    const auto name = [](const TFlexAmortRow& l, size_t k) { return LineName(l, k); };
    for (const TNamedEdit& e : EditsOfLines(lines, ofTheLoan, name))
        said.push_back(e.What);
    if (said.empty())
        return {};
    return " Calc does not bring back the edits of the lines: " + JoinAtMost(said, 8) +
           ". Make them again (Period Details) before you save the loan.";
}

// Words for 1 to 10; anything else, 0 included, becomes "number n".
std::string Ordinal(size_t n)
{
    static const char* const words[] = {"first", "second", "third", "fourth", "fifth",
                                        "sixth", "seventh", "eighth", "ninth", "tenth"};
    return n >= 1 && n <= 10 ? words[n - 1] : "number " + std::to_string(n);
}

// The same line stored twice: its number, date and figures.
bool SameLine(const TFlexAmortRow& a, const TFlexAmortRow& b)
{
    // Figures are compared exactly, so a row is a copy only if every compared value was stored
    // identically.
    return a.TransNo == b.TransNo && a.TransDate == b.TransDate && a.Pmt == b.Pmt && a.ExtraPmt == b.ExtraPmt &&
           a.Interest == b.Interest && a.Principal == b.Principal && a.PrinBal == b.PrinBal && a.Rate == b.Rate;
}

// Lines numbered one after the other.
bool OneSet(const TFlexAmortRows& lines)
{
    // Numbers must strictly rise; an empty or one-line list counts as one set.
    for (size_t k = 1; k < lines.size(); ++k)
        if (lines[k].TransNo <= lines[k - 1].TransNo)
            return false;
    return true;
}

// Rows another tool stored twice (a copy of a line after the line itself):
// lines the same as a line before them, where they are not a save's lines
// (which begin with the origination line) and the lines without them make
// one set. The words for them, and the lines kept once, or none.
std::optional<std::string> StoredTwice(TFlexAmortRows& lines, const TAmortLoanRec& loan, const std::string& lead)
{
    // Maps each line number to its first position. A later line with that number is a copy only if
    // SameLine finds it equal; one with different figures is not a copy, and OneSet then refuses
    // the result.
    std::map<int16_t, size_t> first;
    std::vector<size_t> copies;
    for (size_t k = 0; k < lines.size(); ++k) {
        const auto [at, added] = first.try_emplace(lines[k].TransNo, k);
        if (!added && SameLine(lines[at->second], lines[k]))
            copies.push_back(k);
    }
    // A repeated origination line (number 0) marks another save rather than a copy, so this case
    // is left to KeepOneSchedule.
    if (copies.empty() || std::any_of(copies.begin(), copies.end(), [&](size_t k) { return lines[k].TransNo == 0; }))
        return std::nullopt;
    TFlexAmortRows once;
    once.reserve(lines.size() - copies.size());
    std::vector<std::string> names;
    // copies is in rising order, so one index c walks it alongside k. Example: numbers 0,1,2,2,3,
    // with the second 2 a copy, leave 0,1,2,3.
    for (size_t k = 0, c = 0; k < lines.size(); ++k) {
        if (c < copies.size() && copies[c] == k) {
            names.push_back(LineName(lines[k], k));
            ++c;
            continue;
        }
        once.push_back(lines[k]);
    }
    if (!OneSet(once))
        return std::nullopt;
    const std::string which = JoinAtMost(names, 10);
    std::string said = lead + (copies.size() == 1 ? "schedule line " + which + " is" : "schedule lines " + which + " are each") +
                       " in the database twice";
    const std::string problem = WholeScheduleProblem(once, 0, once.size(), loan);
    // lines is replaced only when what remains is a whole schedule; otherwise all lines are
    // dropped and the message says why.
    if (problem.empty()) {
        lines = std::move(once);
        return said + (copies.size() == 1 ? ". It was got once" : ". They were got once each") +
               "; saving the loan again stores " + (copies.size() == 1 ? "it" : "them") + " once.";
    }
    said += ", and its " + problem + "." + kGotWithout + EditsCalcDrops(once, loan);
    lines.clear();
    return said;
}

} // namespace

// Reduces the lines got for a loan to one schedule and returns the words to show the user, empty
// when the lines are already one whole schedule. lines is changed in place: left as is, cleaned of
// duplicate rows, cut to one save's lines, or emptied when nothing whole remains.
std::string KeepOneSchedule(TFlexAmortRows& lines, const TAmortLoanRec& loan)
{
    if (lines.empty())
        return {};
    std::string loanNo = loan.LoanNumber;
    // Trailing spaces are trimmed, as in LineName.
    loanNo.erase(loanNo.find_last_not_of(' ') + 1);
    const std::string lead = "Loan " + loanNo + "'s ";
    // A schedule numbers its lines one after the other: a line numbered at
    // or below the one above begins the lines of another save, or is a row
    // stored twice.
    std::vector<size_t> starts{0};
    for (size_t k = 1; k < lines.size(); ++k)
        if (lines[k].TransNo <= lines[k - 1].TransNo)
            starts.push_back(k);
    // Example: numbers 0 to 5 followed by 0 to 120 give starts {0, 6}, so two sets.
    const size_t sets = starts.size();
    auto endOf = [&](size_t s) { return s + 1 < sets ? starts[s + 1] : lines.size(); };
    if (sets == 1) {
        const std::string problem = WholeScheduleProblem(lines, 0, lines.size(), loan);
        if (problem.empty())
            return {};
        std::string said = lead + problem + "." + kGotWithout + EditsCalcDrops(lines, loan);
        lines.clear();
        return said;
    }
    // Duplicated rows are tried before the breaks are treated as separate saves.
    if (std::optional<std::string> twice = StoredTwice(lines, loan, lead))
        return *twice;
    const std::string saves =
        "schedule lines are of " + (sets == 2 ? std::string("two") : std::to_string(sets)) + " saves, " +
        (sets == 2 ? "one of them" : "all but one of them") + " cut short";
    // Walks from the last set backward, so the latest whole save is kept and the earlier ones are
    // dropped.
    for (size_t s = sets; s-- > 0;) {
        if (!WholeScheduleProblem(lines, starts[s], endOf(s), loan).empty())
            continue;
        const std::string which = sets == 2   ? (s == 1 ? "the later save" : "the earlier save")
                                  : s + 1 == sets ? "the last save"
                                                  : "the " + Ordinal(s + 1) + " save";
        const size_t count = endOf(s) - starts[s];
        std::string said = lead + saves + ". It was got with the lines of " + which +
                           (s + 1 == sets ? ", which make" : ", the latest that make") + " its whole schedule (" +
                           std::to_string(count) + " lines, to " + LineName(lines[endOf(s) - 1], endOf(s) - 1) +
                           "); the other save" + (sets == 2 ? "'s" : "s'") +
                           " lines stay in the database until the loan is saved again, which replaces all of its "
                           "lines.";
        // Copies the set out before assigning, since the iterators point into lines.
        TFlexAmortRows kept(lines.begin() + long(starts[s]), lines.begin() + long(endOf(s)));
        lines = std::move(kept);
        return said;
    }
    std::string said = lead + saves + (sets == 2 ? ", and neither of them" : ", and none of them") +
                       " makes a whole schedule." + kGotWithout +
                       EditsCalcDrops(lines, loan);
    lines.clear();
    return said;
}

// The balloon payment the lines carry: payment plus extra payment of the line numbered at the
// balloon period, doubled for half-monthly loans. It is 0 without a balloon period, when
// PaymentSolvedIn(lines) is false, or when no line has that number.
double BalloonOfLines(const TFlexAmortRows& lines, const TAmortLoanRec& loan)
{
    if (loan.BalloonPeriod <= 0 || !PaymentSolvedIn(lines))
        return 0;
    const int64_t number = int64_t(loan.BalloonPeriod) * (loan.Acceleration == laHalfMonthly ? 2 : 1);
    // Lines of two saves: the later one's.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->TransNo == number)
            return line->Pmt + line->ExtraPmt;
    return 0;
}

// Builds a line from a Trans row and refuses integers too wide for the line's fields. Fields not
// read keep the values of a line decoded from all-zero bytes, built once; blank frequencies keep
// that value too. When wholeComment is given, it receives the full comment only if the column held
// more than the line keeps, and is emptied otherwise.
TFlexAmortRow RowLine(const TDbfRecord& row, const TransColumns& c, std::string* wholeComment)
{
    const char* t = TransTable;
    static const TFlexAmortRow zeroFilled = TFlexAmortRow::Decode(std::array<uint8_t, TFlexAmortRow::Size>{});
    TFlexAmortRow l = zeroFilled;
    l.NumYears = Checked<int16_t>(row, c[tNumYears], t);
    l.TransDate = row.GetDate(c[tTransDate]);
    l.TransNo = Checked<int16_t>(row, c[tTransNo], t);
    l.PmtNo = Checked<int16_t>(row, c[tPmtNo], t);
    l.PmtNoYr = CutUtf8(row.GetString(c[tPmtNoYr]), TFlexAmortRow::PmtNoYrCapacity);
    l.DueDate = row.GetDate(c[tDueDate]);
    l.CalcDueDt = row.GetBool(c[tCalcDueDt]);
    l.PenaltyDt = row.GetDate(c[tPenaltyDt]);
    l.CalcPenDt = row.GetBool(c[tCalcPenDt]);
    l.Pmt = row.GetNumber(c[tPmt]);
    l.CalcPmt = row.GetBool(c[tCalcPmt]);
    l.PmtTrans = row.GetBool(c[tPmtTrans]);
    l.ExtraPmt = row.GetNumber(c[tExtraPmt]);
    l.Advance = row.GetNumber(c[tAdvance]);
    l.Principal = row.GetNumber(c[tPrincipal]);
    l.Interest = row.GetNumber(c[tInterest]);
    l.AccruedInt = row.GetNumber(c[tAccruedInt]);
    l.IntTrans = row.GetBool(c[tIntTrans]);
    l.PrinBal = row.GetNumber(c[tPrinBal]);
    l.DaysLate = Checked<int32_t>(row, c[tDaysLate], t);
    l.DaysSince = Checked<int16_t>(row, c[tDaysSince], t);
    l.PerSince = row.GetNumber(c[tPerSince]);
    l.Rate = row.GetNumber(c[tRate]);
    l.RateChng = row.GetBool(c[tRateChng]);
    l.AccrualRt = row.GetNumber(c[tAccrualRt]);
    l.AccPerRt = row.GetNumber(c[tAccPerRt]);
    l.AccDlyRt = row.GetNumber(c[tAccDlyRt]);
    l.AccRtChng = row.GetBool(c[tAccRtChng]);
    l.MinPmtDue = row.GetNumber(c[tMinPmtDue]);
    l.Escrow = row.GetNumber(c[tEscrow]);
    l.LatePenal = row.GetNumber(c[tLatePenal]);
    l.CalcLatePn = row.GetBool(c[tCalcLatePn]);
    l.Other = row.GetNumber(c[tOther]);
    l.EscrowBal = row.GetNumber(c[tEscrowBal]);
    l.PenBal = row.GetNumber(c[tPenBal]);
    l.Actual = row.GetBool(c[tActual]) ? -1 : 0;  // a 16-bit boolean
    if (!row.IsBlank(c[tPmtFreq]))
        l.PmtFreq = Checked<uint8_t>(row, c[tPmtFreq], t);
    if (!row.IsBlank(c[tCmpFreq]))
        l.CmpFreq = Checked<uint8_t>(row, c[tCmpFreq], t);
    l.TransType = Checked<uint8_t>(row, c[tTransType], t);
    l.TransFlag = Checked<int32_t>(row, c[tTransFlag], t);
    l.UserID = CutUtf8(row.GetString(c[tUserId]), TFlexAmortRow::UserIDCapacity);
    l.ClientRef = CutUtf8(row.GetString(c[tClientRef]), TFlexAmortRow::ClientRefCapacity);
    // The comment as much as the line holds (the table's column is wider).
    std::string comment = row.GetString(c[tComment]);
    const std::string cut = CutUtf8(comment, TFlexAmortRow::CommentCapacity);
    l.Comment = cut;
    if (wholeComment) {
        wholeComment->clear();
        if (cut.size() < comment.size())
            *wholeComment = std::move(comment);
    }
    return l;
}

} // namespace kelro
