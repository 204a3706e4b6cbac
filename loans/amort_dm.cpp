#include "loans/amort_dm.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <filesystem>

#include "engine/core/binary_io.h"
#include "engine/core/round_to.h"
#include "engine/dates/clock.h"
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
T Checked(const TDbfRecord& row, const char* field, const char* table)
{
    const int64_t v = row.GetInteger(field);
    if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
        throw EDbfError(std::string(table) + ": " + field + " holds " + std::to_string(v) +
                        ", which is outside the range the schedule keeps");
    return T(v);
}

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
TDbfRecord LineRow(const std::shared_ptr<const TDbfStructure>& s, const TFlexAmortRow& l, const std::string& loanNo,
                   TStDate today, const std::string& time)
{
    TDbfRecord row(s);
    row.SetString("LOANNO", loanNo);
    row.SetDate("TRANSDATE", IsValidStDate(l.TransDate) ? l.TransDate : BadDate);
    row.SetInteger("TRANSNO", l.TransNo);
    row.SetInteger("NUMYEARS", std::abs(int(l.NumYears)));
    row.SetInteger("PMTNO", l.PmtNo);
    row.SetString("PMTNOYR", l.PmtNoYr.str());
    if (!IsValidStDate(l.DueDate))
        RaiseAmortDBError(302);
    row.SetDate("DUEDATE", l.DueDate);
    row.SetBool("CALCDUEDT", l.CalcDueDt);
    if (!IsValidStDate(l.PenaltyDt))
        RaiseAmortDBError(303);
    row.SetDate("PENALTYDT", l.PenaltyDt);
    row.SetBool("CALCPENDT", l.CalcPenDt);
    row.SetNumber("PMT", l.Pmt);
    row.SetBool("CALCPMT", l.CalcPmt);
    row.SetBool("PMTTRANS", l.PmtTrans);
    row.SetNumber("EXTRAPMT", l.ExtraPmt);
    row.SetNumber("ADVANCE", l.Advance);
    row.SetNumber("PRINCIPAL", l.Principal);
    row.SetBool("CALCPRIN", l.CalcPrin);
    row.SetNumber("INTEREST", l.Interest);
    row.SetNumber("ACCRUEDINT", l.AccruedInt);
    row.SetBool("INTTRANS", l.IntTrans);
    row.SetNumber("PRINBAL", l.PrinBal);
    row.SetInteger("DAYSLATE", l.DaysLate);
    row.SetInteger("DAYSSINCE", l.DaysSince);
    row.SetNumber("PERSINCE", l.PerSince);
    row.SetNumber("RATE", l.Rate);
    row.SetBool("RATECHNG", l.RateChng);
    row.SetNumber("ACCRUALRT", l.AccrualRt);
    row.SetNumber("ACCPERRT", l.AccPerRt);
    row.SetNumber("ACCDLYRT", l.AccDlyRt);
    row.SetBool("ACCRTCHNG", l.AccRtChng);
    row.SetNumber("MINPMTDUE", l.MinPmtDue);
    row.SetNumber("ESCROW", l.Escrow);
    row.SetNumber("LATEPENAL", l.LatePenal);
    row.SetBool("CALCLATEPN", l.CalcLatePn);
    row.SetNumber("OTHER", l.Other);
    row.SetNumber("ESCROWBAL", l.EscrowBal);
    row.SetNumber("PENBAL", l.PenBal);
    row.SetBool("ACTUAL", l.Actual != 0);
    row.SetInteger("PMTFREQ", l.PmtFreq);
    row.SetInteger("CMPFREQ", l.CmpFreq);
    row.SetInteger("TRANSTYPE", l.TransType);
    row.SetInteger("TRANSFLAG", l.TransFlag);
    row.SetString("USERID", CutUtf8(l.UserID, 2));
    row.SetDate("RECDATE", IsValidStDate(today) ? today : BadDate);
    row.SetString("RECTIME", time);
    row.SetString("CLIENTREF", l.ClientRef.str());
    row.SetString("COMMENT", l.Comment.str());
    return row;
}

// One Trans.dbf row as a schedule line: a zero-filled line with the fields
// the table holds. The running totals are not stored; the schedule window
// recalculates them.
TFlexAmortRow RowLine(const TDbfRecord& row)
{
    const char* t = TransTable;
    static const std::array<uint8_t, TFlexAmortRow::Size> zeros{};
    TFlexAmortRow l = TFlexAmortRow::Decode(zeros);
    l.NumYears = Checked<int16_t>(row, "NUMYEARS", t);
    l.TransDate = row.GetDate("TRANSDATE");
    l.TransNo = Checked<int16_t>(row, "TRANSNO", t);
    l.PmtNo = Checked<int16_t>(row, "PMTNO", t);
    l.PmtNoYr = CutUtf8(row.GetString("PMTNOYR"), TFlexAmortRow::PmtNoYrCapacity);
    l.DueDate = row.GetDate("DUEDATE");
    l.CalcDueDt = row.GetBool("CALCDUEDT");
    l.PenaltyDt = row.GetDate("PENALTYDT");
    l.CalcPenDt = row.GetBool("CALCPENDT");
    l.Pmt = row.GetNumber("PMT");
    l.CalcPmt = row.GetBool("CALCPMT");
    l.PmtTrans = row.GetBool("PMTTRANS");
    l.ExtraPmt = row.GetNumber("EXTRAPMT");
    l.Advance = row.GetNumber("ADVANCE");
    l.Principal = row.GetNumber("PRINCIPAL");
    l.Interest = row.GetNumber("INTEREST");
    l.AccruedInt = row.GetNumber("ACCRUEDINT");
    l.IntTrans = row.GetBool("INTTRANS");
    l.PrinBal = row.GetNumber("PRINBAL");
    l.DaysLate = Checked<int32_t>(row, "DAYSLATE", t);
    l.DaysSince = Checked<int16_t>(row, "DAYSSINCE", t);
    l.PerSince = row.GetNumber("PERSINCE");
    l.Rate = row.GetNumber("RATE");
    l.RateChng = row.GetBool("RATECHNG");
    l.AccrualRt = row.GetNumber("ACCRUALRT");
    l.AccPerRt = row.GetNumber("ACCPERRT");
    l.AccDlyRt = row.GetNumber("ACCDLYRT");
    l.AccRtChng = row.GetBool("ACCRTCHNG");
    l.MinPmtDue = row.GetNumber("MINPMTDUE");
    l.Escrow = row.GetNumber("ESCROW");
    l.LatePenal = row.GetNumber("LATEPENAL");
    l.CalcLatePn = row.GetBool("CALCLATEPN");
    l.Other = row.GetNumber("OTHER");
    l.Actual = row.GetBool("ACTUAL") ? -1 : 0;  // a 16-bit boolean
    if (!row.IsBlank("PMTFREQ"))
        l.PmtFreq = Checked<uint8_t>(row, "PMTFREQ", t);
    if (!row.IsBlank("CMPFREQ"))
        l.CmpFreq = Checked<uint8_t>(row, "CMPFREQ", t);
    l.TransType = Checked<uint8_t>(row, "TRANSTYPE", t);
    l.UserID = CutUtf8(row.GetString("USERID"), TFlexAmortRow::UserIDCapacity);
    l.ClientRef = CutUtf8(row.GetString("CLIENTREF"), TFlexAmortRow::ClientRefCapacity);
    // The whole comment the line holds (the table's column is wider).
    l.Comment = CutUtf8(row.GetString("COMMENT"), TFlexAmortRow::CommentCapacity);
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
    // The account number and the middle initial are the new account's own.
    t.SetString("FIRSTNAME", a.FirstName);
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
    const std::string prefixBytes = Utf8ToCp1252(prefix);
    tblAccntsList.SetQuery(tblAccntsList.Compile("LEFT(ACCOUNTNO, " + std::to_string(prefixBytes.size()) + ") = ?",
                                                 {TDbfValue::FromUtf8(prefix)}));
    uint64_t highest = 0;
    for (uint32_t recNo : tblAccntsList.VisibleRecords()) {
        const TDbfRecord row(tblAccntsList.File().Structure(), tblAccntsList.File().Record(recNo - 1));
        const std::string number = Utf8ToCp1252(TrimRight(row.GetString("ACCOUNTNO")));
        const std::string digits = number.substr(prefixBytes.size());
        if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        highest = std::max<uint64_t>(highest, std::stoull(digits));
    }
    tblAccntsList.ClearQuery();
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

std::string TdmAmort::NextLoanNumber()
{
    tblSysinfo.Open();
    tblSysinfo.First();
    if (tblSysinfo.Eof()) {
        tblSysinfo.Append();
        tblSysinfo.SetInteger("LASTLOANNO", 0);
        tblSysinfo.Post();
    }
    const int64_t next = tblSysinfo.GetInteger("LASTLOANNO") + 1;
    tblSysinfo.Edit();
    tblSysinfo.SetInteger("LASTLOANNO", next);
    tblSysinfo.Post();
    return std::to_string(next);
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
    tblLoans.Append();
    const std::string loanNo = NextLoanNumber();
    row.SetString("LOANNO", loanNo);
    tblLoans.Buffer() = row;
    tblLoans.Post();
    LinkLoan(accountNo, loanNo);
    // The new loan becomes the current one, so a save that follows writes it.
    tblAccntLoans.Locate(tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)}));
}

void TdmAmort::LinkLoan(const std::string& accountNo, const std::string& loanNo)
{
    const TDbfExpression pair = tblLoanAccnts.Compile(
        "ACCOUNTNO = ? AND LOANNO = ?", {TDbfValue::FromUtf8(accountNo), TDbfValue::FromUtf8(loanNo)});
    if (!tblLoanAccnts.Locate(pair)) {
        tblLoanAccnts.Append();
        tblLoanAccnts.SetString("ACCOUNTNO", accountNo);
        tblLoanAccnts.SetString("LOANNO", loanNo);
        tblLoanAccnts.SetDate("RECORDDATE", Today());
        tblLoanAccnts.SetString("RECORDTIME", Now());
        tblLoanAccnts.Post();
    }
    tblAccntLoans.Refresh();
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
    if (tblLoans.Eof())
        return;
    const std::string loanNo = TrimRight(tblLoans.GetString("LOANNO"));
    // Schedule rows first, then links, then the loan: a failure part way
    // leaves a loan that can still be found and deleted again.
    if (tblTrans.FindKey(TDbfValue::FromUtf8(loanNo)))
        while (!tblTrans.Eof() && tblTrans.GetString("LOANNO") == loanNo)
            tblTrans.Delete();
    if (tblLoanAccnts.FindKey(TDbfValue::FromUtf8(loanNo)))
        while (!tblLoanAccnts.Eof() && tblLoanAccnts.GetString("LOANNO") == loanNo)
            tblLoanAccnts.Delete();
    if (tblLoanList.Locate(tblLoanList.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)})))
        tblLoanList.Delete();
    tblLoans.Refresh();
    tblAccntLoans.First();
}

void TdmAmort::GetAccountAndLoan()
{
    if (!Account || !Loan || !Lines)
        RaiseAmortDBError(305);
    if (tblLoans.Eof())
        return;
    // Everything is read and checked before any record changes.
    TAmortAccountRec account;
    if (!tblAccnts.Eof())
        ReadAccount(tblAccnts.Current(), account);
    TAmortLoanRec loan = *Loan;
    ReadLoan(tblLoans.Current(), loan);
    const std::string loanNo = TrimRight(tblLoans.GetString("LOANNO"));
    TFlexAmortRows lines;
    if (tblTrans.Locate(tblTrans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)}))) {
        for (; !tblTrans.Eof(); tblTrans.Next()) {
            const TDbfRecord row = tblTrans.Current();
            if (TrimRight(row.GetString("LOANNO")) != loanNo)
                break;
            try {
                lines.push_back(RowLine(row));
            } catch (const EDbfError& e) {
                throw EDbfError(std::string(TransTable) + ", line " + std::to_string(lines.size() + 1) + ": " +
                                e.what());
            }
        }
    }
    if (!tblAccnts.Eof())
        *Account = std::move(account);
    *Loan = std::move(loan);
    *Lines = std::move(lines);
}

void TdmAmort::SaveAccountAndLoan()
{
    if (!Account || !Loan || !Lines)
        RaiseAmortDBError(305);
    if (CurrentText(tblAccnts, "ACCOUNTNO").empty())
        RaiseAmortDBError(300);
    if (CurrentText(tblLoans, "LOANNO").empty())
        RaiseAmortDBError(301);

    // Every value is converted and checked before anything is written: a
    // line that cannot be stored leaves the account, the loan and its old
    // rows as they were.
    TDbfRecord loanRow = tblLoans.Current();
    const TStDate today = Today();
    const std::string now = Now();
    WriteLoanFigures(loanRow, *Loan);
    loanRow.SetDate("RECORDDATE", IsValidStDate(today) ? today : BadDate);
    loanRow.SetString("RECORDTIME", now);
    const std::string loanNo = TrimRight(loanRow.GetString("LOANNO"));
    std::vector<TDbfRecord> rows;
    rows.reserve(Lines->size());
    const auto transStructure = tblTrans.File().Structure();
    for (size_t i = 0; i < Lines->size(); ++i) {
        try {
            rows.push_back(LineRow(transStructure, (*Lines)[i], loanNo, today, now));
        } catch (const EDbfError& e) {
            throw EDbfError("Schedule line " + std::to_string(i + 1) + " cannot be saved: " + e.what());
        }
    }

    if (tblAccnts.State() != TDbfState::Browse)
        tblAccnts.Post();
    if (tblLoans.State() != TDbfState::Browse)
        tblLoans.Post();
    // The window may have edited texts of the loan meanwhile: write the
    // figures over the row as it now stands.
    tblLoans.Edit();
    WriteLoanFigures(tblLoans.Buffer(), *Loan);
    tblLoans.Buffer().SetDate("RECORDDATE", IsValidStDate(today) ? today : BadDate);
    tblLoans.Buffer().SetString("RECORDTIME", now);
    tblLoans.Post();

    if (tblTrans.FindKey(TDbfValue::FromUtf8(loanNo)))
        while (!tblTrans.Eof() && tblTrans.GetString("LOANNO") == loanNo)
            tblTrans.Delete();
    tblTrans.AppendRecords(rows);
}

// ------------------------------------------------------------------ version and upgrade

double TdmAmort::DatabaseVersion()
{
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
