#include "amortization/loan_db/amort_dm.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>

#include "engine/core/binary_io.h"
#include "engine/core/round_to.h"
#include "engine/dates/clock.h"
#include "platform/atomic_file.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ errors

std::string AmortDBErrorText(int code)
{
    switch (code) {
    case 300: return "Account No MUST be given ";
    case 301: return "Loan No MUST be given ";
    case 302: return "Invalid Due date ";
    case 303: return "Invalid Penalty date ";
    case 304: return "Programming error -- data module not initialized.";
    case 305: return "Programming error -- data records not initialized.";
    case 306: return "Accounts.dbf not created.";
    case 307: return "Loans.dbf not created.";
    case 308: return "SysInfo.dbf not created.";
    case 309: return "Trans.dbf not created.";
    case 310: return "XRef.dbf not created.";
    case 311: return "Missing source table for copy operation.\n\rUpdate operation failed.";
    case 312: return "Source table is not a v1 table. Update operation failed.";
    default: return "Unknown Error ";
    }
}

void RaiseAmortDBError(int code)
{
    throw EAmortDB(code, AmortDBErrorText(code));
}

// ------------------------------------------------------------------ structures

TDbfStructure AccntsStructure()
{
    return TDbfStructure({CharField("ACCOUNTNO", 20), CharField("LASTNAME", 25), CharField("FIRSTNAME", 25),
                          CharField("MI", 1), CharField("ADDRESS1", 40), CharField("ADDRESS2", 40),
                          CharField("CITY", 40), CharField("STATE", 2), CharField("ZIP", 10), CharField("COUNTRY", 40),
                          CharField("PHONE1", 12), CharField("PHONE2", 12), CharField("PHONE2EXT", 4),
                          CharField("USERID", 6), DateField("RECORDDATE"), CharField("RECORDTIME", 8),
                          CharField("COMMENT", 254), CharField("BUSINESS", 40), CharField("SSNUMBER", 11)});
}

TDbfStructure LoansStructure()
{
    return TDbfStructure(
        {CharField("LOANNO", 9),      CharField("COLLATERIA", 25), CharField("PROPADDRES", 40),
         CharField("BLOCKNO", 8),     CharField("LOTNO", 8),       CharField("PROPCITY", 40),
         CharField("PROPSTATE", 2),   CharField("PROPZIP", 10),    CharField("PROPCNTRY", 40),
         CharField("OTHERCOLLA", 50), NumField("PV", 11, 2),       NumField("NUMPMTS", 5),
         NumField("RATE", 7, 5),      NumField("PMT", 11, 2),      DateField("ORGDATE"),
         DateField("FIRSTPMTDT"),     NumField("PYR", 2),          NumField("CMPPYR", 2),
         NumField("POINTS", 7, 5),    NumField("AMORTMETHD", 1),   NumField("RATEBASIS", 1),
         NumField("PMTMETHD", 1),     NumField("ACCELMETHD", 1),   NumField("PNTSPDMETH", 1),
         NumField("TWMONMETH", 2),    NumField("ADJWKMETHD", 1),   NumField("ADJLSTMETH", 1),
         LogicalField("USRULE"),      NumField("LSTDAYMONT", 1),   NumField("LINTPMTMET", 1),
         NumField("LINTCLCMET", 1),   NumField("SINTPMTMET", 1),   NumField("SINTCLCMET", 1),
         NumField("TOTALPMTS", 11, 2), NumField("LODDPERIOD", 11, 2), NumField("ODDDAYS", 5),
         NumField("INTONLYPER", 5),   NumField("BALLOONPER", 7),   NumField("ONETIMEFEE", 11, 2),
         NumField("PNTSINMON", 11, 2), NumField("TDYS2FSTPM", 5),  NumField("UPER2FSTPM", 5),
         NumField("FPER2FSTPM", 11, 2), NumField("TOTALDAYS", 5),  NumField("IPYR", 5),
         LogicalField("FRCEPMTCLC"),  LogicalField("RECALCPM"),    LogicalField("OPTIPMTS"),
         CharField("USERID", 6),      DateField("RECORDDATE"),     CharField("RECORDTIME", 8),
         CharField("COMMENTS", 254)});
}

TDbfStructure TransStructure()
{
    return TDbfStructure(
        {CharField("LOANNO", 9),       DateField("TRANSDATE"),      NumField("TRANSNO", 5),
         NumField("NUMYEARS", 3),      NumField("PMTNO", 5),        CharField("PMTNOYR", 8),
         DateField("DUEDATE"),         LogicalField("CALCDUEDT"),   DateField("PENALTYDT"),
         LogicalField("CALCPENDT"),    NumField("PMT", 15, 2),      LogicalField("CALCPMT"),
         LogicalField("PMTTRANS"),     NumField("EXTRAPMT", 15, 2), NumField("ADVANCE", 15, 2),
         NumField("PRINCIPAL", 15, 2), LogicalField("CALCPRIN"),    NumField("INTEREST", 15, 2),
         NumField("ACCRUEDINT", 15, 2), LogicalField("INTTRANS"),   NumField("PRINBAL", 15, 2),
         NumField("DAYSLATE", 8),      NumField("DAYSSINCE", 8),    NumField("PERSINCE", 8),
         NumField("RATE", 12, 8),      LogicalField("RATECHNG"),    NumField("ACCRUALRT", 12, 8),
         NumField("ACCPERRT", 12, 8),  NumField("ACCDLYRT", 12, 8), LogicalField("ACCRTCHNG"),
         NumField("MINPMTDUE", 12, 8), NumField("ESCROW", 12, 8),   NumField("LATEPENAL", 12, 8),
         LogicalField("CALCLATEPN"),   NumField("OTHER", 12, 8),    NumField("ESCROWBAL", 12, 8),
         NumField("PENBAL", 12, 8),    LogicalField("ACTUAL"),      NumField("PMTFREQ", 2),
         NumField("CMPFREQ", 2),       NumField("TRANSTYPE", 2),    NumField("TRANSFLAG", 2),
         CharField("USERID", 2),       DateField("RECDATE"),        CharField("RECTIME", 8),
         CharField("CLIENTREF", 8),    CharField("COMMENT", 127)});
}

TDbfStructure XrefStructure()
{
    return TDbfStructure({CharField("LOANNO", 9), CharField("ACCOUNTNO", 20), CharField("PRIMARY", 1),
                          CharField("USERID", 6), DateField("RECORDDATE"), CharField("RECORDTIME", 8)});
}

TDbfStructure SysinfoStructure()
{
    return TDbfStructure({NumField("LASTLOANNO", 9), CharField("LASTACCTNO", 20), DateField("INSTALDATE"),
                          NumField("RUNCNT", 6), DateField("LASTRUNDAT"), DateField("BAKUPDATE"),
                          NumField("BAKUPCNTS", 6), NumField("SAVECNTS", 6), CharField("USERLAST", 25),
                          CharField("USERFIRST", 25), CharField("USERID", 9), CharField("COMPANY", 40),
                          CharField("ADDRESS1", 40), CharField("ADDRESS2", 40), CharField("CITY", 40),
                          CharField("STATE", 2), CharField("ZIP", 10), CharField("COUNTRY", 25),
                          NumField("DBVER", 5, 2)});
}

namespace {

// Index tags of each table, in the order they are built.
const std::vector<TDbfTagDef>& AccntsTags()
{
    static const std::vector<TDbfTagDef> tags = {
        {"ACCOUNTNO", "UPPER(ACCOUNTNO)"}, {"LASTNAME", "UPPER(LASTNAME)"}, {"FIRSTNAME", "UPPER(FIRSTNAME)"},
        {"SSNUMBER", "UPPER(SSNUMBER)"},   {"CITY", "UPPER(CITY)"},         {"STATE", "UPPER(STATE)"}};
    return tags;
}
const std::vector<TDbfTagDef>& LoansTags()
{
    static const std::vector<TDbfTagDef> tags = {{"LOANNO", "LOANNO"}};
    return tags;
}
const std::vector<TDbfTagDef>& XrefTags()
{
    static const std::vector<TDbfTagDef> tags = {{"ACCOUNTNO", "UPPER(ACCOUNTNO)"}, {"LOANNO", "LOANNO"}};
    return tags;
}
const std::vector<TDbfTagDef>& TransTags()
{
    static const std::vector<TDbfTagDef> tags = {{"LOANNO", "LOANNO"}};
    return tags;
}

// A text without its trailing blanks: how the tables compare texts.
std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string LocalTimeOfDay()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Integers read from a column into a record field of a narrower type: a
// value outside the type is refused, never wrapped.
template <class T>
T Checked(const TDbfRecord& row, size_t field, const char* table)
{
    const int64_t v = row.GetInteger(field);
    if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
        throw EDbfError(std::string(table) + ": " + row.Structure().Field(field).Name + " holds " +
                        std::to_string(v) + ", which is outside the range the schedule keeps");
    return T(v);
}

template <class T>
T Checked(const TDbfRecord& row, const char* field, const char* table)
{
    return Checked<T>(row, row.Structure().FieldIndex(field), table);
}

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

// ------------------------------------------------------------------ mappings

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

void WriteLoanTexts(TDbfRecord& row, const TAmortLoanRec& r)
{
    row.SetString("COLLATERIA", r.Collateral);
    row.SetString("PROPADDRES", r.PropertyAddress);
    row.SetString("BLOCKNO", r.BlockNumber);
    row.SetString("LOTNO", r.LotNumber);
    row.SetString("PROPCITY", r.PropertyCity);
    row.SetString("PROPSTATE", r.PropertyState);
    row.SetString("PROPZIP", r.PropertyZip);
    row.SetString("PROPCNTRY", r.PropertyCountry);
    row.SetString("OTHERCOLLA", r.OtherCollateral);
}

// Every value is read and checked before the record changes.
void ReadLoan(const TDbfRecord& row, TAmortLoanRec& rec)
{
    const char* t = LoansTable;
    TAmortLoanRec r = rec;
    r.LoanNumber = CutUtf8(row.GetString("LOANNO"), TAmortLoanRec::LoanNumberChars);
    r.Amount = row.GetNumber("PV");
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
    r.Collateral = CutUtf8(row.GetString("COLLATERIA"), TAmortLoanRec::CollateralChars);
    r.PropertyAddress = CutUtf8(row.GetString("PROPADDRES"), TAmortLoanRec::PropertyAddressChars);
    r.BlockNumber = CutUtf8(row.GetString("BLOCKNO"), TAmortLoanRec::BlockNumberChars);
    r.LotNumber = CutUtf8(row.GetString("LOTNO"), TAmortLoanRec::LotNumberChars);
    r.PropertyCity = CutUtf8(row.GetString("PROPCITY"), TAmortLoanRec::PropertyCityChars);
    r.PropertyState = CutUtf8(row.GetString("PROPSTATE"), TAmortLoanRec::PropertyStateChars);
    r.PropertyZip = CutUtf8(row.GetString("PROPZIP"), TAmortLoanRec::PropertyZipChars);
    r.PropertyCountry = CutUtf8(row.GetString("PROPCNTRY"), TAmortLoanRec::PropertyCountryChars);
    r.OtherCollateral = CutUtf8(row.GetString("OTHERCOLLA"), TAmortLoanRec::OtherCollateralChars);
    rec = std::move(r);
}

void ReadAccount(const TDbfRecord& row, TAmortAccountRec& rec)
{
    using A = TAmortAccountRec;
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

// One schedule line as a Trans.dbf row. Raises 302 / 303 for due and
// penalty dates that are no calendar dates, EDbfError for a number whose
// integer part does not fit its column.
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

// One Trans.dbf row as a schedule line: a zero-filled line with the fields
// the table holds. The running totals are not stored; the schedule window
// recalculates them.
TFlexAmortRow RowLine(const TDbfRecord& row, const TransColumns& c)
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
    l.Actual = row.GetBool(c[tActual]) ? -1 : 0;  // a 16-bit boolean
    if (!row.IsBlank(c[tPmtFreq]))
        l.PmtFreq = Checked<uint8_t>(row, c[tPmtFreq], t);
    if (!row.IsBlank(c[tCmpFreq]))
        l.CmpFreq = Checked<uint8_t>(row, c[tCmpFreq], t);
    l.TransType = Checked<uint8_t>(row, c[tTransType], t);
    l.UserID = CutUtf8(row.GetString(c[tUserId]), TFlexAmortRow::UserIDCapacity);
    l.ClientRef = CutUtf8(row.GetString(c[tClientRef]), TFlexAmortRow::ClientRefCapacity);
    // The whole comment the line holds (the table's column is wider).
    l.Comment = CutUtf8(row.GetString(c[tComment]), TFlexAmortRow::CommentCapacity);
    return l;
}

std::string CurrentText(TDbfTable& t, const char* field)
{
    if (!t.Active() || t.Eof())
        return {};
    return TrimRight(t.GetString(field));
}

} // namespace

// ------------------------------------------------------------------ the module

TdmAmort::TdmAmort(std::string dataPath)
    : DataPath(std::move(dataPath)), TimeOfDay(LocalTimeOfDay), MoveFile(RenameNoReplace)
{
    tblAccnts.TableName = AccntsTable;
    tblAccnts.Tags = AccntsTags();
    tblAccnts.IndexTag = "ACCOUNTNO";
    tblAccnts.OnNewRecord = [this](TDbfTable& t) { tblAccntsNewRecord(t); };
    tblAccnts.BeforePost = [this](TDbfTable& t) { tblAccntsBeforePost(t); };
    // The window asks before it deletes an account; another copy may have
    // linked a loan to it since.
    tblAccnts.BeforeDelete = [this](TDbfTable&, const TDbfRecord& row) {
        const TDbfTag* links = tblLoanAccnts.Active() ? tblLoanAccnts.File().FindTag("ACCOUNTNO") : nullptr;
        if (links && links->Has(links->Expression.KeyOf(TDbfValue::FromUtf8(TrimRight(row.GetString("ACCOUNTNO"))))))
            throw EDbfError("A loan has been linked to this account meanwhile (by another user of the database); "
                            "the account was not deleted.");
    };

    tblAccntLoans.TableName = XrefTable;
    tblAccntLoans.Tags = XrefTags();
    tblAccntLoans.IndexTag = "ACCOUNTNO";
    tblAccntLoans.SetMaster(&tblAccnts, "ACCOUNTNO");

    tblLoans.TableName = LoansTable;
    tblLoans.Tags = LoansTags();
    tblLoans.IndexTag = "LOANNO";
    tblLoans.SetMaster(&tblAccntLoans, "LOANNO");
    tblLoans.BeforePost = [this](TDbfTable& t) { tblLoansBeforePost(t); };

    tblSysinfo.TableName = SysinfoTable;

    tblTrans.TableName = TransTable;
    tblTrans.Tags = TransTags();
    tblTrans.IndexTag = "LOANNO";

    tblAccntsList.TableName = AccntsTable;
    tblAccntsList.Tags = AccntsTags();

    tblLoanList.TableName = LoansTable;
    tblLoanList.Tags = LoansTags();

    tblLoanAccnts.TableName = "Xref.dbf";
    tblLoanAccnts.Tags = XrefTags();
    tblLoanAccnts.IndexTag = "LOANNO";
}

TdmAmort::~TdmAmort()
{
    CloseTables();
    tblSource.Close();
}

std::vector<TDbfTable*> TdmAmort::NamedTables()
{
    return {&tblAccnts, &tblAccntLoans, &tblLoans,      &tblSysinfo,
            &tblTrans,  &tblAccntsList, &tblLoanList, &tblLoanAccnts};
}

std::string TdmAmort::Now() const
{
    return TimeOfDay ? TimeOfDay() : LocalTimeOfDay();
}

namespace {

// The fields a table of the current layout holds, by the table's name.
TDbfStructure CurrentStructureOf(const std::string& tableName)
{
    const std::string name = AsciiUpper(tableName);
    if (name == AsciiUpper(AccntsTable))
        return AccntsStructure();
    if (name == AsciiUpper(LoansTable))
        return LoansStructure();
    if (name == AsciiUpper(TransTable))
        return TransStructure();
    if (name == AsciiUpper(XrefTable))
        return XrefStructure();
    return SysinfoStructure();
}

// A table that lacks a field the views and the windows read, or holds it as
// another type, is refused whole: otherwise every control bound to the field
// would fail on its own, or a loan would be read without it.
void CheckFields(const TDbfStructure& found, const std::string& tableName, const std::string& path)
{
    const TDbfStructure expected = CurrentStructureOf(tableName);
    for (const TDbfFieldDef& f : expected.Fields()) {
        const int at = found.FindField(f.Name);
        if (at < 0 || found.Field(size_t(at)).Type != f.Type)
            throw EDbfError(path + " is not a table of this loan database: it has no " +
                            (f.Type == TDbfFieldType::Character ? "character"
                             : f.Type == TDbfFieldType::Numeric ? "numeric"
                             : f.Type == TDbfFieldType::Date    ? "date"
                                                                : "logical") +
                            " field " + f.Name + ".");
    }
}

} // namespace

void TdmAmort::OpenTables()
{
    RemoveStaleTemporaries(DataPath);
    RepairTables();
    for (TDbfTable* t : NamedTables()) {
        if (t->Active())
            continue;
        t->DatabaseFolder = DataPath;
        t->Exclusive = false;
        try {
            try {
                t->Open();
            } catch (const EDbfError&) {
                // An index tag over a missing field fails first: say which
                // table lacks what.
                if (const auto file = TDbfFile::Open(t->FilePath(), TDbfShare::Shared))
                    CheckFields(*file->Structure(), t->TableName, t->FilePath());
                throw;
            }
            CheckFields(t->Structure(), t->TableName, t->FilePath());
        } catch (...) {
            CloseTables();  // all or none
            throw;
        }
    }
    RemoveOrphans();
}

void TdmAmort::CloseTables()
{
    // Details first, so no view outlives what it follows.
    std::vector<TDbfTable*> tables = NamedTables();
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        (*it)->Close();
}

bool TdmAmort::HasAnyTable(const std::string& folder)
{
    for (const char* name : {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable})
        if (FileExistsNoCase(folder, name))
            return true;
    return false;
}

namespace {

// The view's tag of that name (built when the view opened).
TDbfTag& TagOf(TDbfTable& t, const char* name)
{
    TDbfTag* tag = t.File().FindTag(name);
    if (!tag)
        throw EDbfError("the table " + t.File().Name() + " has no index tag " + name);
    return *tag;
}

// The rows (from 0) of the view's file whose key in the tag is that of text.
std::vector<uint32_t> RowsWithKey(TDbfTable& t, const char* tag, const std::string& text)
{
    TDbfTag& k = TagOf(t, tag);
    return k.RecordsOf(k.Expression.KeyOf(TDbfValue::FromUtf8(text)));
}

bool AnyRowWithKey(TDbfTable& t, const char* tag, const std::string& text)
{
    TDbfTag& k = TagOf(t, tag);
    return k.Has(k.Expression.KeyOf(TDbfValue::FromUtf8(text)));
}

// A loan number as a count: digits only, else none.
std::optional<uint64_t> LoanNumberValue(const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

} // namespace

int TdmAmort::RepairTables()
{
    const char* const order[] = {AccntsTable, LoansTable, SysinfoTable, TransTable, XrefTable};
    auto missing = [&] {
        std::vector<const char*> names;
        for (const char* name : order)
            if (!FileExistsNoCase(DataPath, name))
                names.push_back(name);
        return names;
    };
    if (missing().empty())
        return 0;
    // Two copies repairing at once make each table once.
    TDbfTransaction lock(DataPath);
    const std::vector<const char*> made = missing();
    if (made.empty())
        return 0;
    for (const char* name : made)
        TDbfFile::Create(JoinPath(DataPath, name), CurrentStructureOf(name));
    if (std::find(made.begin(), made.end(), SysinfoTable) != made.end()) {
        // Loan numbers carry on after the highest one the loans hold: a
        // number is never given twice.
        uint64_t highest = 0;
        if (std::find(made.begin(), made.end(), LoansTable) == made.end()) {
            const auto loans = TDbfFile::Open(ResolveTablePath(DataPath, LoansTable), TDbfShare::Shared);
            const size_t at = loans->Structure()->FieldIndex("LOANNO");
            TDbfRecord row(loans->Structure());
            for (uint32_t r = 0; r < loans->RecordCount(); ++r) {
                if (loans->Deleted(r))
                    continue;
                row.Assign(loans->Record(r));
                highest = std::max(highest, LoanNumberValue(TrimRight(row.GetString(at))).value_or(0));
            }
        }
        TDbfTable sys(SysinfoTable);
        sys.DatabaseFolder = DataPath;
        sys.Open();
        sys.Append();
        sys.SetInteger("LASTLOANNO", int64_t(highest));
        sys.SetNumber("DBVER", AmortDatabaseVersion);
        sys.Post();
    }
    if (Inform) {
        std::string text;
        if (made.size() == std::size(order)) {
            text = "No loan database was found in " + DataPath + ". An empty one has been made there.";
        } else {
            std::string names;
            for (size_t i = 0; i < made.size(); ++i)
                names += std::string(i == 0 ? "" : i + 1 == made.size() ? " and " : ", ") + made[i];
            text = "The loan database in " + DataPath + " was missing " + names + ". " +
                   (made.size() == 1 ? "It has" : "They have") +
                   " been made again, empty; the other tables were kept as they were.";
        }
        Inform(text);
    }
    return int(made.size());
}

void TdmAmort::RemoveOrphans()
{
    // Schedule lines and links of a loan that is gone: what a delete left
    // that was interrupted before this program deleted in one change.
    auto orphans = [this](TDbfTable& view) {
        std::vector<uint32_t> rows;
        const TDbfTag& loans = TagOf(tblLoans, "LOANNO");
        const TDbfTag& tag = TagOf(view, "LOANNO");
        for (auto it = tag.Items.begin(); it != tag.Items.end();) {
            const std::string key = it->Key;
            const bool owned = loans.Has(key);
            for (; it != tag.Items.end() && it->Key == key; ++it)
                if (!owned)
                    rows.push_back(it->RecNo);
        }
        return rows;
    };
    if (orphans(tblTrans).empty() && orphans(tblLoanAccnts).empty())
        return;
    try {
        TDbfTransaction lock(DataPath);
        TDbfChange change;
        for (uint32_t r : orphans(tblTrans))
            change.SetDeleted(tblTrans.File(), r, true);
        for (uint32_t r : orphans(tblLoanAccnts))
            change.SetDeleted(tblLoanAccnts.File(), r, true);
        change.Commit();
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // Another copy holds the tables, or they cannot be written: the
        // rows are left for the next open. No loan reads them meanwhile.
    }
}

void TdmAmort::CreateEmptyDatabase()
{
    CreateTables();
    TDbfTable sys(SysinfoTable);
    sys.DatabaseFolder = DataPath;
    sys.Open();
    sys.Append();
    sys.SetInteger("LASTLOANNO", 0);
    sys.SetNumber("DBVER", AmortDatabaseVersion);
    sys.Post();
}

// ------------------------------------------------------------------ maintenance

void TdmAmort::TakeDatabaseSetting()
{
    if (DatabaseSetting) {
        const std::string folder = DatabaseSetting();
        if (!folder.empty())
            DataPath = folder;
    }
}

void TdmAmort::Report(int stepPercent)
{
    if (ProgressWindow)
        ProgressWindow(ProgressBase + stepPercent / 6);
}

void TdmAmort::PackTables()
{
    TakeDatabaseSetting();
    CloseTables();
    tblSource.Close();
    const std::pair<const char*, int> steps[] = {{AccntsTable, 28}, {LoansTable, 42}, {XrefTable, 70}, {TransTable, 84}};
    for (const auto& [name, base] : steps) {
        TDbfTable t(name);
        t.DatabaseFolder = DataPath;
        t.Exclusive = true;
        t.Open();
        ProgressBase = base;
        t.Pack([this](int p) { Report(p); });
        t.Close();
    }
}

void TdmAmort::CreateIndexes()
{
    TakeDatabaseSetting();
    CloseTables();
    struct Step {
        const char* table;
        const std::vector<TDbfTagDef>& tags;
        std::vector<int> bases;
    };
    const Step steps[] = {{AccntsTable, AccntsTags(), {0, 14, 28, 28, 28, 28}},
                          {LoansTable, LoansTags(), {42}},
                          {XrefTable, XrefTags(), {56, 70}},
                          {TransTable, TransTags(), {84}}};
    for (const Step& s : steps) {
        TDbfTable t(s.table);
        t.DatabaseFolder = DataPath;
        t.Exclusive = true;
        t.Open();
        // An index another program left would no longer match the rows.
        DeleteFilesNoCase(FolderOf(t.FilePath()), fs::path(t.FilePath()).stem().string() + ".nsx");
        for (size_t i = 0; i < s.tags.size(); ++i) {
            ProgressBase = s.bases[i];
            t.BuildTag(s.tags[i], [this](int p) { Report(p); });
        }
        t.Close();
    }
}

// ------------------------------------------------------------------ window operations

void TdmAmort::Attach(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines)
{
    if (!account || !loan || !lines)
        RaiseAmortDBError(305);
    OpenTables();
    Account = account;
    Loan = loan;
    Lines = lines;
    Mode = mode;
}

void TdmAmort::Execute()
{
    if (tblAccnts.State() == TDbfState::Edit || tblAccnts.State() == TDbfState::Insert)
        tblAccnts.Post();
    if (Mode == amGet)
        GetAccountAndLoan();
    else if (Mode == amSave)
        SaveAccountAndLoan();
}

void TdmAmort::NewAccount()
{
    tblAccnts.Append();
}

void TdmAmort::tblAccntsNewRecord(TDbfTable& t)
{
    if (!Account)
        return;
    const TAmortAccountRec& a = *Account;
    if (a.FirstName.empty() && a.LastName.empty() && a.Business.empty())
        return;
    // The account number is the new account's own.
    t.SetString("FIRSTNAME", a.FirstName);
    t.SetString("MI", a.MiddleInitial);
    t.SetString("LASTNAME", a.LastName);
    t.SetString("BUSINESS", a.Business);
    t.SetString("ADDRESS1", a.Address1);
    t.SetString("ADDRESS2", a.Address2);
    t.SetString("CITY", a.City);
    t.SetString("ZIP", a.Zip);
    t.SetString("COUNTRY", a.Country);
    t.SetString("PHONE1", a.Phone1);
    t.SetString("PHONE2", a.Phone2);
    t.SetString("PHONE2EXT", a.Extension);
    t.SetString("STATE", a.State);
}

uint64_t TdmAmort::HighestNumberAfter(const std::string& prefix)
{
    // Found through the ACCOUNTNO tag, whose keys are the numbers in upper
    // case, without reading every account of the prefix: numbers of one
    // length sort as their values, and a longer one without a leading zero
    // is the larger. So from the longest length down, the last key of that
    // length is the highest. Numbers with a leading zero (the 001 to 099
    // made first, and typed ones) are read one by one; there are few.
    TDbfTag& tag = TagOf(tblAccnts, "ACCOUNTNO");
    const TDbfFile& file = tblAccnts.File();
    const size_t field = file.Structure()->FieldIndex("ACCOUNTNO");
    const size_t offset = file.Structure()->Offset(field);
    // The key's number after the prefix, when the account's number is
    // exactly the prefix (as stored, in its case) and digits.
    auto numberOf = [&](const TDbfTag::Entry& e) -> std::optional<uint64_t> {
        if (e.Key.size() <= prefix.size() || e.Key.size() - prefix.size() > 18 ||
            e.Key.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            return std::nullopt;
        const auto rec = file.Record(e.RecNo);
        if (std::memcmp(rec.data() + offset, prefix.data(), prefix.size()) != 0)
            return std::nullopt;
        return std::stoull(e.Key.substr(prefix.size()));
    };
    uint64_t highest = 0;
    const std::string zeroLed = prefix + "0";
    for (auto it = tag.Items.lower_bound({zeroLed, 0});
         it != tag.Items.end() && it->Key.compare(0, zeroLed.size(), zeroLed) == 0; ++it)
        highest = std::max(highest, numberOf(*it).value_or(0));
    for (size_t digits = 18; digits >= 1; --digits) {
        const std::string lowest = prefix + "1" + std::string(digits - 1, '0');
        const std::string top = prefix + std::string(digits, '9');
        for (auto it = tag.Items.upper_bound({top, 0xFFFFFFFFu}); it != tag.Items.begin();) {
            --it;
            if (it->Key < lowest)
                break;
            if (it->Key.size() != prefix.size() + digits)
                continue;  // shorter numbers and other texts sort among these
            if (const auto n = numberOf(*it))
                return std::max(highest, *n);
        }
    }
    return highest;
}

void TdmAmort::tblAccntsBeforePost(TDbfTable& t)
{
    if (t.State() != TDbfState::Insert || !TrimRight(t.GetString("ACCOUNTNO")).empty())
        return;
    const std::string prefix =
        Cp1252ToUtf8(DbfUpper(Utf8ToCp1252(CutUtf8(t.GetString("LASTNAME"), 3) + CutUtf8(t.GetString("FIRSTNAME"), 3))));
    if (prefix.empty())
        RaiseAmortDBError(300);
    // The highest number already given after exactly this prefix, plus one:
    // counting the accounts would repeat a number once one was deleted or
    // typed by hand.
    const uint64_t highest = HighestNumberAfter(Utf8ToCp1252(prefix));
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%03llu", static_cast<unsigned long long>(highest + 1));
    const std::string accountNo = prefix + suffix;
    if (Utf8ToCp1252(accountNo).size() > 20)
        throw EDbfError("No account number is left after " + prefix + ": type one instead.");
    t.SetString("ACCOUNTNO", accountNo);
    t.SetDate("RECORDDATE", Today());
    t.SetString("RECORDTIME", Now());
}

void TdmAmort::tblLoansBeforePost(TDbfTable& t)
{
    if (TrimRight(t.GetString("LOANNO")).empty())
        RaiseAmortDBError(301);
}

std::string TdmAmort::TakeLoanNumber(TDbfChange& change)
{
    // Read under the lock: the last number given, by any copy.
    tblSysinfo.DatabaseFolder = DataPath;
    tblSysinfo.Open();
    TDbfFile& sys = tblSysinfo.File();
    uint32_t at = 0;
    while (at < sys.RecordCount() && sys.Deleted(at))
        ++at;
    TDbfRecord row(sys.Structure());
    if (at == sys.RecordCount()) {
        // No row yet: one is added hidden and shown by the change.
        row.SetInteger("LASTLOANNO", 0);
        row.SetDeleted(true);
        at = sys.Append(std::span<const TDbfRecord>(&row, 1));
        row.SetDeleted(false);
    } else {
        row.Assign(sys.Record(at));
    }
    uint64_t next = uint64_t(std::max<int64_t>(row.GetInteger("LASTLOANNO"), 0)) + 1;
    // A number in use (a Sysinfo table made again, or written by another
    // program) is passed over: two loans never share one.
    if (tblLoans.Active())
        while (AnyRowWithKey(tblLoans, "LOANNO", std::to_string(next)))
            ++next;
    row.SetInteger("LASTLOANNO", int64_t(next));
    change.Put(sys, at, row.Bytes());
    return std::to_string(next);
}

std::string TdmAmort::NextLoanNumber()
{
    TDbfTransaction lock(DataPath);
    TDbfChange change;
    const std::string number = TakeLoanNumber(change);
    change.Commit();
    return number;
}

void TdmAmort::NewLoan()
{
    if (!Loan)
        RaiseAmortDBError(305);
    // A loan belongs to an account: without one it would be linked to
    // nobody and could not be found again.
    const std::string accountNo = CurrentText(tblAccnts, "ACCOUNTNO");
    if (accountNo.empty())
        RaiseAmortDBError(300);
    // Everything is converted before the number is taken.
    TDbfRecord row = tblLoans.NewRecord();
    WriteLoanFigures(row, *Loan);
    WriteLoanTexts(row, *Loan);
    TDbfRecord link = tblLoanAccnts.NewRecord();
    link.SetString("ACCOUNTNO", accountNo);
    link.SetDate("RECORDDATE", Today());
    link.SetString("RECORDTIME", Now());
    // Edits of the loan shown go with it before another becomes current.
    if (tblLoans.State() != TDbfState::Browse)
        tblLoans.Post();

    std::string loanNo;
    {
        TDbfTransaction lock(DataPath);
        if (!AnyRowWithKey(tblAccnts, "ACCOUNTNO", accountNo))
            throw EDbfError("The account " + accountNo +
                            " was deleted meanwhile (by another user of the database); no loan was made.");
        // The number, the loan and its link are one change: the loan is
        // never there without its link, nor the number given without the loan.
        TDbfChange change;
        loanNo = TakeLoanNumber(change);
        row.SetString("LOANNO", loanNo);
        link.SetString("LOANNO", loanNo);
        row.SetDeleted(true);
        link.SetDeleted(true);
        const uint32_t loanAt = tblLoans.File().Append(std::span<const TDbfRecord>(&row, 1));
        const uint32_t linkAt = tblLoanAccnts.File().Append(std::span<const TDbfRecord>(&link, 1));
        change.SetDeleted(tblLoans.File(), loanAt, false);
        change.SetDeleted(tblLoanAccnts.File(), linkAt, false);
        change.Commit();
    }
    tblAccntLoans.Refresh();
    // The new loan becomes the current one, so a save that follows writes it.
    tblAccntLoans.Locate(tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)}));
}

void TdmAmort::LinkLoan(const std::string& accountNo, const std::string& loanNo)
{
    {
        // The pair is looked for in the links as they are on the disk.
        TDbfTransaction lock(DataPath);
        bool linked = false;
        const TDbfFile& links = tblLoanAccnts.File();
        TDbfRecord row(links.Structure());
        for (uint32_t r : RowsWithKey(tblLoanAccnts, "LOANNO", loanNo)) {
            row.Assign(links.Record(r));
            linked = linked || row.GetString("ACCOUNTNO") == accountNo;
        }
        if (!linked) {
            TDbfRecord link = tblLoanAccnts.NewRecord();
            link.SetString("ACCOUNTNO", accountNo);
            link.SetString("LOANNO", loanNo);
            link.SetDate("RECORDDATE", Today());
            link.SetString("RECORDTIME", Now());
            tblLoanAccnts.File().Append(std::span<const TDbfRecord>(&link, 1));
        }
    }
    tblAccntLoans.Refresh();
}

bool TdmAmort::UnlinkLoan(const std::string& accountNo, const std::string& loanNo)
{
    {
        // Counted again under the lock: two copies each removing one of a
        // loan's two links would otherwise leave it linked to nobody.
        TDbfTransaction lock(DataPath);
        if (CountOtherLinks(accountNo, loanNo) == 0)
            return false;
        const TDbfFile& links = tblLoanAccnts.File();
        TDbfRecord row(links.Structure());
        TDbfChange change;
        for (uint32_t r : RowsWithKey(tblLoanAccnts, "LOANNO", TrimRight(loanNo))) {
            row.Assign(links.Record(r));
            if (row.GetString("ACCOUNTNO") == TrimRight(accountNo))
                change.SetDeleted(tblLoanAccnts.File(), r, true);
        }
        change.Commit();
    }
    tblAccntLoans.Refresh();
    return true;
}

int TdmAmort::CountOtherLinks(const std::string& accountNo, const std::string& loanNo)
{
    const std::string loan = TrimRight(loanNo);
    const std::string account = TrimRight(accountNo);
    int count = 0;
    for (tblLoanAccnts.FindKey(TDbfValue::FromUtf8(loan)); !tblLoanAccnts.Eof(); tblLoanAccnts.Next()) {
        const TDbfRecord row = tblLoanAccnts.Current();
        if (row.GetString("LOANNO") != loan)
            break;
        if (row.GetString("ACCOUNTNO") != account)
            ++count;
    }
    return count;
}

void TdmAmort::DeleteLoan()
{
    // The loan shown, also when another copy has changed the tables since.
    const uint32_t shown = tblLoans.ShownRecNo();
    if (shown == 0)
        return;
    TDbfFile& loans = tblLoans.File();
    const std::string loanNo = TrimRight(TDbfRecord(loans.Structure(), loans.Record(shown - 1)).GetString("LOANNO"));
    {
        // The loan, its links and its schedule rows go in one change: the
        // tables never hold a loan with part of its schedule.
        TDbfTransaction lock(DataPath);
        TDbfChange change;
        if (!loans.Deleted(shown - 1))
            change.SetDeleted(loans, shown - 1, true);
        // Rows of a number that another loan row still holds (a number
        // given twice by an older version) stay with that loan.
        std::vector<uint32_t> others = RowsWithKey(tblLoans, "LOANNO", loanNo);
        std::erase(others, shown - 1);
        if (others.empty()) {
            for (uint32_t r : RowsWithKey(tblLoanAccnts, "LOANNO", loanNo))
                change.SetDeleted(tblLoanAccnts.File(), r, true);
            for (uint32_t r : RowsWithKey(tblTrans, "LOANNO", loanNo))
                change.SetDeleted(tblTrans.File(), r, true);
        }
        change.Commit();
    }
    tblLoans.Refresh();
    tblAccntLoans.First();
}

void TdmAmort::GetAccountAndLoan()
{
    if (!Account || !Loan || !Lines)
        RaiseAmortDBError(305);
    // The loan shown, also when another copy has changed the tables since.
    const uint32_t shownLoan = tblLoans.ShownRecNo();
    const uint32_t shownAccount = tblAccnts.ShownRecNo();
    if (shownLoan == 0)
        return;
    // One state of the tables, no change half made, and every value read
    // and checked before any record changes.
    TDbfReadLock read(tblLoans.File().Folder());
    for (TDbfTable* t : {&tblAccnts, &tblLoans, &tblTrans})
        t->File().Refresh();
    const TDbfFile& loans = tblLoans.File();
    if (loans.Deleted(shownLoan - 1))
        throw EDbfError("This loan was deleted meanwhile (by another user of the database).");
    TAmortAccountRec account;
    if (shownAccount != 0)
        ReadAccount(TDbfRecord(tblAccnts.File().Structure(), tblAccnts.File().Record(shownAccount - 1)), account);
    TAmortLoanRec loan = *Loan;
    const TDbfRecord loanRow(loans.Structure(), loans.Record(shownLoan - 1));
    ReadLoan(loanRow, loan);
    const std::string loanNo = TrimRight(loanRow.GetString("LOANNO"));
    TFlexAmortRows lines;
    const TDbfFile& trans = tblTrans.File();
    const TransColumns columns(*trans.Structure());
    TDbfRecord row(trans.Structure());
    // The LOANNO tag keeps a loan's rows in the order they were written.
    const std::vector<uint32_t> rows = RowsWithKey(tblTrans, "LOANNO", loanNo);
    lines.reserve(rows.size());
    for (uint32_t r : rows) {
        row.Assign(trans.Record(r));
        try {
            lines.push_back(RowLine(row, columns));
        } catch (const EDbfError& e) {
            throw EDbfError(std::string(TransTable) + ", line " + std::to_string(lines.size() + 1) + ": " + e.what());
        }
    }
    if (shownAccount != 0)
        *Account = std::move(account);
    *Loan = std::move(loan);
    *Lines = std::move(lines);
}

void TdmAmort::SaveAccountAndLoan()
{
    // The loan shown, also when another copy has changed the tables since.
    const uint32_t shown = tblLoans.ShownRecNo();
    if (!Account || !Loan || !Lines)
        RaiseAmortDBError(305);
    if (CurrentText(tblAccnts, "ACCOUNTNO").empty())
        RaiseAmortDBError(300);
    const bool inserting = tblLoans.State() == TDbfState::Insert;
    TDbfFile& loans = tblLoans.File();
    const std::string loanNo =
        inserting ? TrimRight(tblLoans.Buffer().GetString("LOANNO"))
        : shown   ? TrimRight(TDbfRecord(loans.Structure(), loans.Record(shown - 1)).GetString("LOANNO"))
                  : std::string();
    if (loanNo.empty())
        RaiseAmortDBError(301);

    // Every value is converted and checked before anything is written: a
    // line that cannot be stored leaves the account, the loan and its old
    // rows as they were.
    const TStDate today = Today();
    const std::string now = Now();
    const TStDate stamp = IsValidStDate(today) ? today : BadDate;
    TDbfRecord figures = tblLoans.NewRecord();
    WriteLoanFigures(figures, *Loan);  // the check; written below
    std::vector<TDbfRecord> rows;
    rows.reserve(Lines->size());
    TDbfFile& trans = tblTrans.File();
    const TransColumns columns(*trans.Structure());
    for (size_t i = 0; i < Lines->size(); ++i) {
        try {
            rows.push_back(LineRow(trans.Structure(), columns, (*Lines)[i], loanNo, today, now));
        } catch (const EDbfError& e) {
            throw EDbfError("Schedule line " + std::to_string(i + 1) + " cannot be saved: " + e.what());
        }
        // Hidden until the loan row takes them as its schedule.
        rows.back().SetDeleted(true);
    }

    TDbfTransaction lock(DataPath);
    if (tblAccnts.State() != TDbfState::Browse)
        tblAccnts.Post();
    uint32_t at = shown - 1;
    if (inserting) {
        tblLoans.Post();
        at = tblLoans.ShownRecNo() - 1;
    } else if (loans.Deleted(at)) {
        throw EDbfError("Loan " + loanNo + " was deleted meanwhile (by another user of the database); it was not saved.");
    }
    // The texts the window may be editing go with the figures, as one row.
    TDbfRecord loanRow = tblLoans.State() == TDbfState::Edit ? tblLoans.Buffer()
                                                              : TDbfRecord(loans.Structure(), loans.Record(at));
    WriteLoanFigures(loanRow, *Loan);
    loanRow.SetDate("RECORDDATE", stamp);
    loanRow.SetString("RECORDTIME", now);
    loanRow.SetDeleted(false);

    const std::vector<uint32_t> old = RowsWithKey(tblTrans, "LOANNO", loanNo);
    const uint32_t first = rows.empty() ? 0 : trans.Append(rows);
    TDbfChange change;
    change.Put(loans, at, loanRow.Bytes());
    for (uint32_t i = 0; i < rows.size(); ++i)
        change.SetDeleted(trans, first + i, false);
    for (uint32_t r : old)
        change.SetDeleted(trans, r, true);
    change.Commit();
    if (tblLoans.State() == TDbfState::Edit)
        tblLoans.Cancel();
}

// ------------------------------------------------------------------ version and upgrade

double TdmAmort::DatabaseVersion()
{
    RepairTables();
    tblSysinfo.DatabaseFolder = DataPath;
    tblSysinfo.Open();
    const TDbfStructure& s = tblSysinfo.Structure();
    if (s.FieldCount() < 19 || s.Field(18).Name != "DBVER")
        return -1;
    tblSysinfo.First();
    if (tblSysinfo.Eof() || tblSysinfo.IsBlank("DBVER"))
        return -2;
    return tblSysinfo.GetNumber("DBVER");
}

namespace {

// The five tables in the order they are moved aside, with their slot in
// BackupNames.
struct BackupStep {
    const char* table;
    int slot;
};
constexpr BackupStep kBackupOrder[] = {{AccntsTable, 0}, {LoansTable, 1}, {XrefTable, 4}, {TransTable, 3},
                                       {SysinfoTable, 2}};

// "Accnts.dbf" -> "Accnts": the name without its first ".dbf" (any case).
std::string BaseName(const std::string& name)
{
    const std::string upper = AsciiUpper(name);
    const size_t at = upper.find(".DBF");
    return at == std::string::npos ? name : name.substr(0, at) + name.substr(at + 4);
}

} // namespace

bool TdmAmort::BackUpTables()
{
    CloseTables();
    tblSource.Close();
    BackupError.clear();
    struct Move {
        std::string from, to;
    };
    std::vector<Move> plan;
    std::array<std::string, 5> names;
    // Every move is planned before any is made.
    for (const BackupStep& step : kBackupOrder) {
        const auto actual = FindFileNoCase(DataPath, step.table);
        if (!actual) {
            BackupError = std::string("The table ") + step.table + " is not in the database folder.";
            return false;
        }
        const std::string base = BaseName(*actual);
        const auto index = FindFileNoCase(DataPath, fs::path(*actual).stem().string() + ".nsx");
        bool placed = false;
        for (int n = 1; n <= 10 && !placed; ++n) {
            const std::string target = base + std::to_string(n) + ".dbf";
            const std::string indexTarget = index ? base + std::to_string(n) + fs::path(*index).extension().string() : "";
            if (FileExistsNoCase(DataPath, target) || (index && FileExistsNoCase(DataPath, indexTarget)))
                continue;
            plan.push_back({JoinPath(DataPath, *actual), JoinPath(DataPath, target)});
            if (index)
                plan.push_back({JoinPath(DataPath, *index), JoinPath(DataPath, indexTarget)});
            names[size_t(step.slot)] = JoinPath(DataPath, target);
            placed = true;
        }
        if (!placed) {
            BackupError = std::string("No free backup name is left for ") + step.table + " (" + base + "1.dbf to " +
                          base + "10.dbf all exist).";
            return false;
        }
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        const std::string why = MoveFile(plan[i].from, plan[i].to);
        if (why.empty())
            continue;
        BackupError = "Could not move " + plan[i].from + " to " + plan[i].to + ": " + why + ".";
        // Put back what was moved, so every file is where it was.
        for (size_t j = i; j-- > 0;) {
            const std::string back = MoveFile(plan[j].to, plan[j].from);
            if (!back.empty())
                BackupError += " " + plan[j].to + " could not be moved back: " + back + ".";
        }
        return false;
    }
    BackupNames = names;
    return true;
}

void TdmAmort::CreateTables()
{
    const struct {
        TDbfTable* component;
        TDbfStructure (*structure)();
        int code;
    } steps[] = {{&tblAccnts, AccntsStructure, 306},
                 {&tblLoans, LoansStructure, 307},
                 {&tblSysinfo, SysinfoStructure, 308},
                 {&tblTrans, TransStructure, 309},
                 {&tblAccntLoans, XrefStructure, 310}};
    for (const auto& s : steps) {
        s.component->Close();
        try {
            TDbfFile::Create(JoinPath(DataPath, s.component->TableName), s.structure());
        } catch (const EDbfError&) {
            RaiseAmortDBError(s.code);
        }
    }
}

void TdmAmort::CopyTable(int slot, TDbfStructure (*structure)(), const char* target,
                         const std::function<bool(const TDbfStructure&)>& isV1,
                         const std::function<void(const TDbfRecord&, TDbfRecord&)>& map)
{
    const std::string& source = BackupNames[size_t(slot)];
    if (source.empty() || !FileExistsNoCase(FolderOf(source), FileNameOf(source)))
        RaiseAmortDBError(311);
    struct CloseSource {
        TDbfTable& t;
        ~CloseSource() { t.Close(); }
    } closer{tblSource};
    tblSource.DatabaseFolder = FolderOf(source);
    tblSource.TableName = FileNameOf(source);
    tblSource.Open();
    if (!isV1(tblSource.Structure()))
        RaiseAmortDBError(312);
    TDbfTable out(target);
    out.DatabaseFolder = DataPath;
    out.Open();
    if (!(out.Structure() == structure()))
        throw EDbfError(std::string("The table ") + target + " does not have the structure of this version.");
    std::vector<TDbfRecord> rows;
    // Every visible row, until the end of the table.
    for (tblSource.First(); !tblSource.Eof(); tblSource.Next()) {
        TDbfRecord row = out.NewRecord();
        map(tblSource.Current(), row);
        rows.push_back(std::move(row));
    }
    if (slot == 2 && rows.empty()) {
        // The version must be readable even when the old table had no row.
        TDbfRecord row = out.NewRecord();
        row.SetInteger("LASTLOANNO", 0);
        row.SetNumber("DBVER", AmortDatabaseVersion);
        rows.push_back(std::move(row));
    }
    out.AppendRecords(rows);
}

namespace {

void CopyTexts(const TDbfRecord& from, TDbfRecord& to, std::initializer_list<const char*> fields)
{
    for (const char* f : fields)
        to.SetString(f, from.GetString(f));
}

void CopyIfNotBlank(const TDbfRecord& from, TDbfRecord& to, std::initializer_list<const char*> fields)
{
    for (const char* f : fields)
        if (!from.GetString(f).empty())
            to.SetString(f, from.GetString(f));
}

int MapCode(const TDbfRecord& from, const char* field, std::initializer_list<int> map, int other)
{
    if (from.IsBlank(field))
        return other;
    const int64_t v = from.GetInteger(field);
    return v >= 0 && v < int64_t(map.size()) ? *(map.begin() + v) : other;
}

} // namespace

bool TdmAmort::CopyV1Tables()
{
    CloseTables();
    CopyTable(0, AccntsStructure, AccntsTable,
              [](const TDbfStructure& s) { return s.FieldCount() < 19; },
              [](const TDbfRecord& f, TDbfRecord& t) {
                  CopyTexts(f, t, {"ACCOUNTNO", "LASTNAME", "FIRSTNAME", "MI", "ADDRESS1", "ADDRESS2", "CITY",
                                   "STATE", "ZIP", "COUNTRY", "PHONE1", "PHONE2", "PHONE2EXT", "USERID",
                                   "RECORDDATE", "RECORDTIME", "COMMENT", "BUSINESS"});
              });
    CopyTable(1, LoansStructure, LoansTable,
              [](const TDbfStructure& s) { return s.FieldCount() >= 11 && s.Field(10).Name == "INITAMT"; },
              [](const TDbfRecord& f, TDbfRecord& t) {
                  CopyTexts(f, t, {"LOANNO", "COLLATERIA", "PROPADDRES", "BLOCKNO", "LOTNO", "PROPCITY",
                                   "PROPSTATE", "PROPZIP", "PROPCNTRY", "OTHERCOLLA"});
                  t.SetNumber("PV", f.GetNumber("INITAMT"));
                  t.SetNumber("NUMPMTS", f.GetNumber("INITTERM"));
                  t.SetNumber("PMT", f.GetNumber("REGPMT"));
                  t.SetNumber("RATE", f.GetNumber("INITRATE"));
                  if (!f.IsBlank("POINTS"))
                      t.SetNumber("POINTS", f.GetNumber("POINTS"));
                  t.SetString("ORGDATE", f.GetString("ORIGDATE"));
                  t.SetString("FIRSTPMTDT", f.GetString("FRSTPMTDT"));
                  t.SetInteger("PMTMETHD", f.GetString("FRSTPMTDT") == f.GetString("ORIGDATE") ? 1 : 0);
                  t.SetInteger("PNTSPDMETH", f.IsBlank("PNTSMTHD") ? 1 : f.GetInteger("PNTSMTHD") + 1);
                  t.SetInteger("PYR", MapCode(f, "PMTSPERYR", {2, 3, 6, 7, 8, 9, 10}, 6));
                  t.SetInteger("CMPPYR", MapCode(f, "CMPPERYR", {1, 2, 3, 6, 7, 8, 9, 10, 0}, 6));
                  t.SetInteger("AMORTMETHD", MapCode(f, "AMORTMTHD", {1, 3, 2, 0, 5, 0}, 0));
                  t.SetBool("USRULE", !f.IsBlank("AMORTMTHD") && f.GetInteger("AMORTMTHD") == 5);
                  t.SetInteger("RATEBASIS", MapCode(f, "RATEBASIS", {0, 3, 4}, 0));
                  for (const char* zero : {"ACCELMETHD", "TWMONMETH", "ADJWKMETHD", "TOTALPMTS", "LODDPERIOD",
                                           "ODDDAYS", "INTONLYPER", "BALLOONPER", "ONETIMEFEE", "PNTSINMON",
                                           "TDYS2FSTPM", "UPER2FSTPM", "FPER2FSTPM", "TOTALDAYS", "IPYR"})
                      t.SetInteger(zero, 0);
                  t.SetInteger("ADJLSTMETH", 1);
                  t.SetInteger("LSTDAYMONT", 1);
                  t.SetInteger("LINTPMTMET", 1);
                  t.SetInteger("LINTCLCMET", 2);
                  t.SetInteger("SINTPMTMET", 1);
                  t.SetInteger("SINTCLCMET", 2);
                  for (const char* no : {"FRCEPMTCLC", "RECALCPM", "OPTIPMTS"})
                      t.SetBool(no, false);
              });
    CopyTable(2, SysinfoStructure, SysinfoTable,
              [](const TDbfStructure& s) { return s.FieldCount() < 19; },
              [](const TDbfRecord& f, TDbfRecord& t) {
                  t.SetInteger("LASTLOANNO", f.GetInteger("LASTLOANNO"));
                  CopyTexts(f, t, {"LASTACCTNO", "USERLAST", "USERFIRST", "USERID", "COMPANY"});
                  CopyIfNotBlank(f, t, {"INSTALDATE", "LASTRUNDAT", "BAKUPDATE", "RUNCNT", "BAKUPCNTS", "SAVECNTS"});
                  t.SetNumber("DBVER", AmortDatabaseVersion);
              });
    CopyTable(3, TransStructure, TransTable,
              [](const TDbfStructure& s) { return s.FieldCount() < 35; },
              [](const TDbfRecord& f, TDbfRecord& t) {
                  CopyTexts(f, t, {"LOANNO", "PMTNOYR", "USERID", "COMMENT"});
                  CopyIfNotBlank(f, t, {"TRANSDATE", "DUEDATE", "DAYSLATE", "MINPMTDUE", "ADVANCE", "ESCROW", "OTHER"});
                  t.SetInteger("TRANSNO", f.GetInteger("TRANSNO"));
                  for (const char* n : {"RATE", "PMT", "PRINCIPAL", "INTEREST", "PRINBAL"})
                      t.SetNumber(n, f.GetNumber(n));
                  if (!f.GetString("RECORDDATE").empty())
                      t.SetString("RECDATE", f.GetString("RECORDDATE"));
                  t.SetString("RECTIME", f.GetString("RECORDTIME"));
                  t.SetString("CLIENTREF", f.GetString("CLIREFNO"));
                  for (const char* no : {"CALCPMT", "CALCDUEDT", "CALCPENDT", "PMTTRANS", "CALCPRIN", "INTTRANS",
                                         "RATECHNG", "ACCRTCHNG", "CALCLATEPN", "ACTUAL"})
                      t.SetBool(no, false);
              });
    CopyTable(4, XrefStructure, XrefTable, [](const TDbfStructure&) { return true; },
              [](const TDbfRecord& f, TDbfRecord& t) {
                  CopyTexts(f, t, {"LOANNO", "ACCOUNTNO", "PRIMARY", "USERID", "RECORDTIME"});
                  CopyIfNotBlank(f, t, {"RECORDDATE"});
              });
    return true;
}

TVersionCheck CheckDatabaseVersion(TdmAmort& dm, const std::function<bool(const std::string&)>& askYes,
                                   const std::function<void(const std::string&)>& inform)
{
    // 1.99 and 2.01 are current: their distance from 2 is 0.01 in decimal,
    // a hair above it in binary.
    if (std::abs(dm.DatabaseVersion() - AmortDatabaseVersion) <= 0.01 + 1e-9)
        return TVersionCheck::Current;
    if (!askYes(UpgradeQuestionText)) {
        inform(NotUpgradedText);
        return TVersionCheck::NotUpgraded;
    }
    // The old tables are not opened through the new structures' views: their
    // fields differ. BackUpTables closes whatever the version check opened.
    if (!dm.BackUpTables())
        throw EDbfError("The database was not upgraded and nothing was changed. " + dm.BackupError);
    dm.CreateTables();
    dm.CopyV1Tables();
    dm.CreateIndexes();
    dm.CloseTables();
    inform(UpgradedText);
    return TVersionCheck::Upgraded;
}

} // namespace kelro
